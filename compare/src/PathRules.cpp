/*
 * Matches the rules step by step along the walk. The constructor numbers all patterns in
 * m_patterns; each place then appends to m_live the numbers of those from its parent's range that
 * still fit, so the parent's range must not be released before its children are made. settle reads
 * from the new range what holds at the place, and m_used gathers over the whole walk which
 * patterns ever matched.
 */
#include "PathRules.h"

#include <algorithm>

namespace anari::velcomp {

// The options are kept by reference and must outlive the rules.
PathRules::PathRules(const DiffOptions &options) : m_options(options)
{
  const auto add = [&](Kind kind, const std::string &text) {
    Pattern pattern;
    pattern.kind = kind;
    pattern.segments = segments(text);
    pattern.numbered = numberedIndexes(pattern.segments);
    pattern.text = text;
    m_patterns.push_back(std::move(pattern));
  };
  for (const std::string &text : options.ignorePaths)
    add(Kind::Ignore, text);
  for (const PathTolerance &tolerance : options.pathTolerances) {
    add(Kind::Tolerance, tolerance.pattern);
    DiffOptions &o = m_patterns.back().options;
    // The copy carries over every other option; only the three tolerances are the rule's own.
    o = options;
    o.absTol = tolerance.absTol;
    o.relTol = tolerance.relTol;
    o.ulps = tolerance.ulps;
  }
  for (const std::string &text : options.unorderedArrays)
    add(Kind::Unordered, text);
  m_used.assign(m_patterns.size(), false);
  // At the frame every pattern is alive.
  for (size_t p = 0; p < m_patterns.size(); ++p)
    m_live.push_back(uint32_t(p));
  // The root's range lies at the bottom of m_live, so a release must never go below this length.
  m_root.end = uint32_t(m_live.size());
}

// Pattern p must be alive at this place: its names and the indexes met so far were compared on the
// way down, so only the indexes left over need a look. At surface, the pattern surface[*] matches,
// but surface[2] does not until index 2 is entered.
bool PathRules::matchesHere(size_t p, const At &at) const
{
  const std::vector<Segment> &s = m_patterns[p].segments;
  if (s.size() != at.segments || at.segments == 0)
    return false;
  const std::vector<int64_t> &indexes = s.back().indexes;
  for (size_t k = at.indexes; k < indexes.size(); ++k) {
    if (indexes[k] != kAnyIndex)
      return false;
  }
  return true;
}

bool PathRules::wins(int32_t p, int32_t q) const
{
  if (q < 0)
    return true;
  const Pattern &x = m_patterns[p], &y = m_patterns[q];
  // More segments win, then more numbered indexes: instance[2] beats instance[*], and a.b beats
  // a[2].
  if (x.segments.size() != y.segments.size())
    return x.segments.size() > y.segments.size();
  if (x.numbered != y.numbered)
    return x.numbered > y.numbered;
  return p >= q; // the one given later
}

// at.tolerance still holds the rule inherited from the place above, so a match here replaces it
// only if it wins.
void PathRules::settle(At &at, bool place)
{
  for (uint32_t i = at.begin; i < at.end; ++i) {
    const uint32_t p = m_live[i];
    const Kind kind = m_patterns[p].kind;
    if (kind == Kind::Unordered || (kind == Kind::Ignore && !place) ||
        !matchesHere(p, at))
      continue;
    // Marked before the contest, so a tolerance pattern that matches but loses still counts as
    // used.
    m_used[p] = true;
    if (kind == Kind::Ignore)
      at.ignored = true;
    else if (wins(int32_t(p), at.tolerance))
      at.tolerance = int32_t(p);
  }
}

// The new place inherits the tolerance but not the ignored flag.
PathRules::At PathRules::segment(const At &at, std::string_view part)
{
  At next = at;
  next.begin = uint32_t(m_live.size());
  next.segments = at.segments + 1;
  next.indexes = 0;
  next.ignored = false;
  // Positions are used rather than iterators because push_back may reallocate m_live while the
  // parent's range is being read.
  for (uint32_t i = at.begin; i < at.end; ++i) {
    const uint32_t p = m_live[i];
    const std::vector<Segment> &s = m_patterns[p].segments;
    // The segment at hand is complete: indexes the pattern has beyond the
    // path's must be "*".
    if (at.segments > 0) {
      // Going below instance without an index drops instance[2].group but keeps instance[*].group.
      const std::vector<int64_t> &indexes = s[at.segments - 1].indexes;
      bool complete = true;
      for (size_t k = at.indexes; k < indexes.size() && complete; ++k)
        complete = indexes[k] == kAnyIndex;
      if (!complete)
        continue;
    }
    // A pattern that ends at the parent has no further segment and drops out here.
    if (s.size() > at.segments && s[at.segments].name == part)
      m_live.push_back(p);
  }
  next.end = uint32_t(m_live.size());
  return next;
}

PathRules::At PathRules::nameSlow(const At &at, std::string_view name)
{
  At next = at;
  size_t begin = 0;
  for (;;) {
    const size_t dot = name.find('.', begin);
    next = segment(next, name.substr(begin, dot == std::string_view::npos
                                                ? std::string_view::npos
                                                : dot - begin));
    // A tolerance holds below its place, so the parts of a dotted name
    // count; only the whole name is a place an ignore pattern names.
    if (dot == std::string_view::npos)
      break;
    settle(next, false);
    begin = dot + 1;
  }
  settle(next, true);
  return next;
}

PathRules::At PathRules::indexSlow(const At &at, uint64_t i)
{
  At next = at;
  next.begin = uint32_t(m_live.size());
  next.indexes = at.indexes + 1;
  next.ignored = false;
  for (uint32_t n = at.begin; n < at.end; ++n) {
    const uint32_t p = m_live[n];
    // The frame has no segment that could take an index, so no pattern survives.
    if (at.segments == 0)
      continue;
    const std::vector<int64_t> &indexes =
        m_patterns[p].segments[at.segments - 1].indexes;
    // A pattern with fewer indexes than the path stays alive, as data does at data[4]. kAnyIndex
    // is tested first, so the cast meets no negative value.
    if (at.indexes < indexes.size() && indexes[at.indexes] != kAnyIndex &&
        uint64_t(indexes[at.indexes]) != i)
      continue;
    m_live.push_back(p);
  }
  next.end = uint32_t(m_live.size());
  settle(next, true);
  return next;
}

// Descends from the root with the same steps as the walk, so patterns that match here count as
// used too.
PathRules::At PathRules::path(std::string_view text)
{
  At at = m_root;
  for (const Segment &s : segments(std::string(text))) {
    at = name(at, s.name);
    for (const int64_t index : s.indexes)
      at = this->index(at, uint64_t(index));
  }
  return at;
}

// Marks every matching pattern as used, without stopping at the first.
bool PathRules::unordered(const At &at)
{
  bool matched = false;
  for (uint32_t i = at.begin; i < at.end; ++i) {
    const uint32_t p = m_live[i];
    if (m_patterns[p].kind == Kind::Unordered && matchesHere(p, at)) {
      m_used[p] = true;
      matched = true;
    }
  }
  return matched;
}

void PathRules::elementRules(const At &array, uint64_t count,
                             std::vector<ElementRule> &out)
{
  out.clear();
  for (uint32_t n = array.begin; n < array.end; ++n) {
    const uint32_t p = m_live[n];
    const Pattern &pattern = m_patterns[p];
    if (pattern.kind == Kind::Unordered || array.segments == 0 ||
        pattern.segments.size() != array.segments)
      continue;
    const std::vector<int64_t> &indexes = pattern.segments.back().indexes;
    // The place in the index list that an element of this array would fill: 0 at data, 1 at
    // data[3].
    const size_t k = array.indexes;
    // A "*" here or a missing index holds for all elements alike. With a count of 10, data[17] is
    // passed over and not marked as used.
    if (k >= indexes.size() || indexes[k] == kAnyIndex ||
        uint64_t(indexes[k]) >= count)
      continue;
    // Further indexes must be "*": at data, the pattern data[1][2] names something within element
    // 1, not the element.
    bool rest = true;
    for (size_t j = k + 1; j < indexes.size() && rest; ++j)
      rest = indexes[j] == kAnyIndex;
    if (!rest)
      continue;
    m_used[p] = true;
    const uint64_t index = uint64_t(indexes[k]);
    ElementRule *rule = nullptr;
    for (ElementRule &r : out) {
      if (r.index == index)
        rule = &r;
    }
    if (!rule) {
      // Starts from the array's tolerance, which a rule must beat: instance[3].data, if given
      // later, keeps its hold over instance[*].data[17], as both have one number.
      out.push_back(ElementRule{index, false, array.tolerance});
      rule = &out.back();
    }
    if (pattern.kind == Kind::Ignore)
      rule->ignored = true;
    else if (wins(int32_t(p), rule->tolerance))
      rule->tolerance = int32_t(p);
  }
  // Rules were added in pattern order; each index occurs once, so there are no ties.
  std::sort(out.begin(), out.end(),
            [](const ElementRule &x, const ElementRule &y) {
              return x.index < y.index;
            });
}

std::vector<std::string> PathRules::unused(Kind kind) const
{
  std::vector<std::string> texts;
  for (size_t p = 0; p < m_patterns.size(); ++p) {
    // m_patterns keeps the order given, and so does the result.
    if (m_patterns[p].kind == kind && !m_used[p])
      texts.push_back(m_patterns[p].text);
  }
  return texts;
}

std::vector<std::string> PathRules::unusedIgnored() const
{
  return unused(Kind::Ignore);
}

std::vector<std::string> PathRules::unusedTolerances() const
{
  return unused(Kind::Tolerance);
}

std::vector<std::string> PathRules::unusedUnordered() const
{
  return unused(Kind::Unordered);
}

} // namespace anari::velcomp
