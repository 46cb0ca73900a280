#pragma once

// The path rules of a comparison: which paths are left out (ignorePaths),
// which tolerances hold for the floats at a path (pathTolerances) and which
// object arrays are unordered (unorderedArrays).
//
// The rules are matched segment by segment as the walk descends: a place of
// the walk carries the patterns that still match the path so far, so that
// each step costs what the patterns alive there cost, whatever the depth.

#include "PathPattern.h"

#include "velcomp/Compare.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace anari::velcomp {

class PathRules
{
public:
  explicit PathRules(const DiffOptions &options);

  // What the rules know of one place: the patterns that match its path as
  // far as it goes (a range of the rules' store, made after the ranges of
  // the places above it), and what holds there.
  struct At
  {
    uint32_t begin{0}, end{0};
    uint32_t segments{0};  // of the path
    uint32_t indexes{0};   // of its last segment
    int32_t tolerance{-1}; // the rule in force; -1: the comparison's own
    bool ignored{false};
  };

  // The frame, whose path is empty.
  At root() const { return m_root; }
  // The place of a parameter or pseudo name below at; a name with dots
  // adds a segment per part.
  At name(const At &at, std::string_view name)
  {
    if (at.begin == at.end)
      return dead(at);
    return nameSlow(at, name);
  }
  // Element i of the array at `at`.
  At index(const At &at, uint64_t i)
  {
    if (at.begin == at.end)
      return dead(at);
    return indexSlow(at, i);
  }
  // The place of a fixed path outside the object graph ("calls.total").
  At path(std::string_view text);
  // Whether a pattern could match a place below at.
  static bool alive(const At &at) { return at.begin != at.end; }

  // Places are made on a stack: release gives back all made after mark.
  size_t mark() const { return m_live.size(); }
  void release(size_t mark) { m_live.resize(mark); }

  bool ignores(const At &at) const { return at.ignored; }
  // The options whose absTol, relTol and ulps hold for floats at `at`.
  const DiffOptions &tolerances(const At &at) const
  {
    return at.tolerance < 0 ? m_options : m_patterns[at.tolerance].options;
  }
  // Whether an unordered-array pattern matches the object array at `at`.
  bool unordered(const At &at);

  // The elements of a value array that a rule treats otherwise than the
  // array as a whole: ignored, or under tolerances of their own. Only rules
  // that name an element by its number can; those that name one below count
  // are not met.
  struct ElementRule
  {
    uint64_t index{0};
    bool ignored{false};
    int32_t tolerance{-1};
  };
  void elementRules(const At &array, uint64_t count,
                    std::vector<ElementRule> &out);
  // The tolerances of an element rule.
  const DiffOptions &tolerances(const ElementRule &rule) const
  {
    return rule.tolerance < 0 ? m_options : m_patterns[rule.tolerance].options;
  }

  // The patterns of each kind that matched no place met, in the order given.
  std::vector<std::string> unusedIgnored() const;
  std::vector<std::string> unusedTolerances() const;
  std::vector<std::string> unusedUnordered() const;

private:
  enum class Kind : uint8_t
  {
    Ignore,
    Tolerance,
    Unordered
  };
  struct Pattern
  {
    Kind kind;
    std::vector<Segment> segments;
    size_t numbered{0};  // indexes that are not "*"
    DiffOptions options; // of a tolerance rule
    std::string text;
  };

  At dead(const At &at) const
  {
    At next = at;
    next.begin = next.end = uint32_t(m_live.size());
    next.ignored = false;
    return next;
  }
  At nameSlow(const At &at, std::string_view name);
  At indexSlow(const At &at, uint64_t i);
  // Adds one segment of name part.
  At segment(const At &at, std::string_view part);
  // Whether pattern p matches all of the path at `at`: the segments it has
  // and the indexes left at the last one are all "*".
  bool matchesHere(size_t p, const At &at) const;
  // Notes the ignore and tolerance patterns that match all of at's path;
  // the ignore patterns only where it is a place (not the first parts of a
  // dotted name).
  void settle(At &at, bool place);
  // Whether tolerance rule p wins over rule q (-1: none).
  bool wins(int32_t p, int32_t q) const;
  std::vector<std::string> unused(Kind kind) const;

  const DiffOptions &m_options;
  std::vector<Pattern> m_patterns;
  std::vector<bool> m_used;
  // The patterns alive at the places made, each place a range.
  std::vector<uint32_t> m_live;
  At m_root;
};

} // namespace anari::velcomp
