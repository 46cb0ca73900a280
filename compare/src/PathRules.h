#pragma once

// The path rules of a comparison: which paths are left out, and which
// tolerances hold for the floats at a path.

#include "PathPattern.h"

#include "velcomp/Compare.h"

#include <string>
#include <vector>

namespace anari::velcomp {

class PathRules
{
public:
  explicit PathRules(const DiffOptions &options);

  // Whether the comparison leaves out what lies at path.
  bool ignores(const std::string &path) const
  {
    return !m_ignored.empty() && matchesIgnored(path);
  }

  // The options whose absTol, relTol and ulps hold for floats at path: the
  // comparison's own, or those of the most specific tolerance pattern that
  // matches path or a path above it. Lives as long as the rules.
  const DiffOptions &tolerancesAt(const std::string &path) const
  {
    return m_tolerances.empty() ? m_options : mostSpecific(path);
  }

private:
  struct ToleranceRule
  {
    std::vector<Segment> pattern;
    size_t indexes{0}; // segments with an index
    DiffOptions options;
  };

  bool matchesIgnored(const std::string &path) const;
  const DiffOptions &mostSpecific(const std::string &path) const;

  const DiffOptions &m_options;
  std::vector<std::vector<Segment>> m_ignored;
  std::vector<ToleranceRule> m_tolerances;
};

} // namespace anari::velcomp
