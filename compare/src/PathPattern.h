#pragma once

// Path patterns that select object arrays, such as world.surface or
// world.instance[*].group.surface.

#include <cstdint>
#include <string>
#include <vector>

namespace anari::velcomp {

// One dot-separated part of a path or pattern: "instance[2]" has the name
// instance and the index 2; "instance" and "instance[*]" have no index.
struct Segment
{
  std::string name;
  bool hasIndex{false};
  int64_t index{0};
};

std::vector<Segment> segments(const std::string &text);

// Same number of segments, equal names, and at every position the pattern
// has no index or both have the same one.
bool patternMatches(const std::vector<Segment> &pattern,
                    const std::vector<Segment> &path);

// Whether the pattern matches the first segments of the path: the path is
// the pattern's place or lies below it.
bool patternMatchesPrefix(const std::vector<Segment> &pattern,
                          const std::vector<Segment> &path);

} // namespace anari::velcomp
