#pragma once

// Path patterns such as world.surface, world.instance[*].group.surface or
// world.geometry.vertex.position[17], and the paths they are matched with.

#include <cstdint>
#include <string>
#include <vector>

namespace anari::velcomp {

// An index of a pattern that stands for every element: "[*]".
constexpr int64_t kAnyIndex = -1;

// One dot-separated part of a path or pattern: "instance[2]" has the name
// instance and the index 2, "data[1][*]" the indexes 1 and kAnyIndex.
struct Segment
{
  std::string name;
  std::vector<int64_t> indexes;
};

// Splits a pattern or path text. An index "i~k" (an element pair of an
// unordered array) reads as its expected index i.
std::vector<Segment> segments(const std::string &text);

// Whether a pattern segment holds for a path segment: equal names, and each
// index of the pattern is "*" or equal to the path's index at its place;
// indexes the pattern leaves out stand for every element.
bool segmentMatches(const Segment &pattern, const Segment &path);

// Same number of segments, each holding.
bool patternMatches(const std::vector<Segment> &pattern,
                    const std::vector<Segment> &path);

// Whether the pattern matches the first segments of the path: the path is
// the pattern's place or lies below it.
bool patternMatchesPrefix(const std::vector<Segment> &pattern,
                          const std::vector<Segment> &path);

// The indexes of a segment that are not "*".
size_t numberedIndexes(const std::vector<Segment> &pattern);

} // namespace anari::velcomp
