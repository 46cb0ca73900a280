/*
 * Turns the text of a path or pattern into segments, each a name with its indexes, and compares
 * such lists segment by segment. segments refuses no text; whether a text has the form of a
 * pattern is what isPathPattern tells, scanning by the same dots and brackets without keeping a
 * result. The match functions build on each other, from one segment to a prefix to the whole path.
 */
#include "PathPattern.h"

#include "velcomp/Compare.h"

#include <cstdlib>

namespace anari::velcomp {

std::vector<Segment> segments(const std::string &text)
{
  std::vector<Segment> result;
  size_t begin = 0;
  for (;;) {
    const size_t dot = text.find('.', begin);
    const std::string part = text.substr(
        begin, dot == std::string::npos ? std::string::npos : dot - begin);
    Segment segment;
    size_t open = part.find('[');
    segment.name = part.substr(0, open);
    while (open != std::string::npos) {
      const size_t close = part.find(']', open);
      const std::string index =
          part.substr(open + 1, close == std::string::npos ? std::string::npos
                                                           : close - open - 1);
      // strtoll stops at the first character that is no digit, so "1~3" gives 1.
      segment.indexes.push_back(
          index == "*" ? kAnyIndex : std::strtoll(index.c_str(), nullptr, 10));
      // Without a closing bracket the rest of the part was the index, and the loop ends.
      open = close == std::string::npos ? close : part.find('[', close);
    }
    result.push_back(std::move(segment));
    if (dot == std::string::npos)
      return result;
    begin = dot + 1;
  }
}

bool segmentMatches(const Segment &pattern, const Segment &path)
{
  if (pattern.name != path.name)
    return false;
  for (size_t k = 0; k < pattern.indexes.size(); ++k) {
    // A numbered index needs its equal in the path: data[1] matches data[1][5] but not data, while
    // data[*] matches both.
    if (pattern.indexes[k] != kAnyIndex &&
        (k >= path.indexes.size() || path.indexes[k] != pattern.indexes[k]))
      return false;
  }
  return true;
}

bool patternMatches(const std::vector<Segment> &pattern,
                    const std::vector<Segment> &path)
{
  // With equal lengths, matching the prefix is matching the whole.
  return pattern.size() == path.size() && patternMatchesPrefix(pattern, path);
}

bool patternMatchesPrefix(const std::vector<Segment> &pattern,
                          const std::vector<Segment> &path)
{
  if (pattern.size() > path.size())
    return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (!segmentMatches(pattern[i], path[i]))
      return false;
  }
  return true;
}

size_t numberedIndexes(const std::vector<Segment> &pattern)
{
  size_t n = 0;
  for (const Segment &segment : pattern) {
    // Each comparison adds 0 or 1, summed over all segments: a[1].b[*][2] gives 2.
    for (const int64_t index : segment.indexes)
      n += index != kAnyIndex;
  }
  return n;
}

bool isPathPattern(const std::string &text)
{
  size_t begin = 0;
  for (;;) {
    const size_t dot = text.find('.', begin);
    const std::string part = text.substr(
        begin, dot == std::string::npos ? std::string::npos : dot - begin);
    size_t open = part.find('[');
    const std::string name = part.substr(0, open);
    // A wildcard stands only for an index: names are matched as they are.
    if (name.empty() || name.find_first_of("]*") != std::string::npos)
      return false;
    while (open != std::string::npos) {
      const size_t close = part.find(']', open);
      if (close == std::string::npos)
        return false;
      std::string index = part.substr(open + 1, close - open - 1);
      // A pair of an unordered array, "1~3", is known by its expected index.
      const size_t tilde = index.find('~');
      if (tilde != std::string::npos) {
        const std::string actual = index.substr(tilde + 1);
        // Eighteen digits stay below the largest int64_t, about 9.2e18; nineteen may not.
        if (actual.empty() || actual.size() > 18 ||
            actual.find_first_not_of("0123456789") != std::string::npos)
          return false;
        // Only the expected index is left for the tests below, and "*~3" is refused because a pair
        // needs a number.
        index.resize(tilde);
        if (index == "*")
          return false;
      }
      if (index.empty() ||
          (index != "*" &&
           index.find_first_not_of("0123456789") != std::string::npos))
        return false;
      if (index.size() > 18)
        return false; // beyond what an index of 64 bits holds
      open = close + 1;
      if (open == part.size())
        break;
      // After a bracket closes, only another index or the end of the part may follow: a[1][2]
      // passes, a[1]b does not.
      if (part[open] != '[')
        return false;
    }
    if (dot == std::string::npos)
      return true;
    begin = dot + 1;
  }
}

} // namespace anari::velcomp
