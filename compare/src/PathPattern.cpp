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
    const size_t bracket = part.find('[');
    if (bracket == std::string::npos) {
      segment.name = part;
    } else {
      segment.name = part.substr(0, bracket);
      // The index text runs to the part's last character (its closing ']').
      const size_t indexEnd = part.size() - 1;
      const std::string index =
          indexEnd > bracket ? part.substr(bracket + 1, indexEnd - bracket - 1)
                             : std::string();
      if (index != "*") {
        segment.hasIndex = true;
        segment.index = std::strtoll(index.c_str(), nullptr, 10);
      }
    }
    result.push_back(std::move(segment));
    if (dot == std::string::npos)
      return result;
    begin = dot + 1;
  }
}

bool patternMatches(const std::vector<Segment> &pattern,
                    const std::vector<Segment> &path)
{
  return pattern.size() == path.size() && patternMatchesPrefix(pattern, path);
}

bool patternMatchesPrefix(const std::vector<Segment> &pattern,
                          const std::vector<Segment> &path)
{
  if (pattern.size() > path.size())
    return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i].name != path[i].name)
      return false;
    if (pattern[i].hasIndex &&
        (!path[i].hasIndex || path[i].index != pattern[i].index))
      return false;
  }
  return true;
}

bool isPathPattern(const std::string &text)
{
  size_t begin = 0;
  for (;;) {
    const size_t dot = text.find('.', begin);
    const std::string part = text.substr(
        begin, dot == std::string::npos ? std::string::npos : dot - begin);
    const size_t open = part.find('[');
    const std::string name = part.substr(0, open);
    if (name.empty() || name.find(']') != std::string::npos)
      return false;
    if (open != std::string::npos) {
      if (part.back() != ']' || part.size() < open + 3)
        return false;
      const std::string index = part.substr(open + 1, part.size() - open - 2);
      if (index != "*" &&
          index.find_first_not_of("0123456789") != std::string::npos)
        return false;
      if (index.size() > 18)
        return false; // beyond what an index of 64 bits holds
    }
    if (dot == std::string::npos)
      return true;
    begin = dot + 1;
  }
}

} // namespace anari::velcomp
