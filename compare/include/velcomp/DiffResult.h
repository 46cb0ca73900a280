#pragma once

// The outcome of a comparison and its printed report.

#include <cstdint>
#include <string>
#include <vector>

namespace anari::velcomp {

// One difference: either two texts (expected, actual) or a note.
struct Difference
{
  std::string path; // "world.surface[2].geometry", "calls.anariNewArray1D"
  std::string expected;
  std::string actual;
  std::string note;
  // For the note that sums up the unlisted differing elements of an array:
  // how many elements it stands for; 0 for every other difference.
  uint64_t summarizedElements{0};

  // One line without a line end: "<path>: <note>" or
  // "<path>: expected <expected>, got <actual>".
  std::string message() const;
};

// The largest deviation of one kind among the float differences found.
struct FloatDeviation
{
  double value{0};      // |expected - actual|, or that over the larger of
                        // their magnitudes
  std::string path;     // the parameter or array element
  size_t component{0};  // the component of the value it was found in
  size_t components{0}; // of the value; 0 when nothing was found
};

struct DiffResult
{
  int32_t status{0};                   // 0 match, 1 differ, 2 error
  std::vector<Difference> differences; // the first ones found
  uint64_t total{0};                   // all differences found, kept or not
  std::string error;                   // the message when status is 2
  // The patterns of DiffOptions::unorderedArrays that matched no object
  // array the comparison reached, in the order given.
  std::vector<std::string> unusedUnorderedPatterns;
  // The patterns of DiffOptions::ignorePaths and of pathTolerances that
  // matched no place the comparison reached, in the order given.
  std::vector<std::string> unusedIgnorePatterns;
  std::vector<std::string> unusedTolerancePatterns;
  // Among the float values that differ beyond their tolerances.
  FloatDeviation largestAbsolute;
  FloatDeviation largestRelative;

  // The whole report, ending in a line feed: for differing captures the
  // message of each kept difference on a line of its own, then countLine.
  std::string report() const;
  // The last line of the report of differing captures, with its line feed:
  // "3 differences", or "... and 1 more difference (51 differences in
  // total)" when not all of them are kept.
  std::string countLine() const;
  // Lines naming the largest absolute and relative float deviations and
  // where they were found, such as "largest deviation: 3.2e-05 absolute at
  // world.surface[0].geometry.vertex.position[17]"; empty when no float
  // differed or the status is not 1.
  std::string deviationReport() const;
};

} // namespace anari::velcomp
