#include "PathRules.h"

namespace anari::velcomp {

PathRules::PathRules(const DiffOptions &options) : m_options(options)
{
  for (const std::string &pattern : options.ignorePaths)
    m_ignored.push_back(segments(pattern));
  for (const PathTolerance &tolerance : options.pathTolerances) {
    ToleranceRule rule;
    rule.pattern = segments(tolerance.pattern);
    for (const Segment &segment : rule.pattern)
      rule.indexes += segment.hasIndex;
    rule.options = options;
    rule.options.absTol = tolerance.absTol;
    rule.options.relTol = tolerance.relTol;
    rule.options.ulps = tolerance.ulps;
    m_tolerances.push_back(std::move(rule));
  }
}

bool PathRules::matchesIgnored(const std::string &path) const
{
  const std::vector<Segment> parts = segments(path);
  for (const std::vector<Segment> &pattern : m_ignored) {
    if (patternMatches(pattern, parts))
      return true;
  }
  return false;
}

const DiffOptions &PathRules::mostSpecific(const std::string &path) const
{
  const std::vector<Segment> parts = segments(path);
  const ToleranceRule *best = nullptr;
  for (const ToleranceRule &rule : m_tolerances) {
    if (!patternMatchesPrefix(rule.pattern, parts))
      continue;
    // Later rules win ties, so a rule given again overrides.
    if (!best || rule.pattern.size() > best->pattern.size() ||
        (rule.pattern.size() == best->pattern.size() &&
         rule.indexes >= best->indexes))
      best = &rule;
  }
  return best ? best->options : m_options;
}

} // namespace anari::velcomp
