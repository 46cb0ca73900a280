#pragma once

// The outcome of a comparison and its printed report.

#include <cstdint>
#include <string>
#include <vector>

namespace anari::velcomp {

// What a comparison found. Each value is the exit status velcomp gives it.
enum class Outcome : int32_t
{
  Match = 0,
  Differ = 1,
  Error = 2
};

// The exit status of an outcome: 0, 1 or 2.
constexpr int exitStatus(Outcome outcome)
{
  return static_cast<int>(outcome);
}

// Why a comparison ended in Outcome::Error.
enum class ErrorKind : uint8_t
{
  None,       // no error
  BadCapture, // a capture or one of its blobs is unreadable, malformed or
              // inconsistent (such as a reference to an undefined object)
  ToolLimit,  // a limit of this tool was exceeded (size of a capture,
              // nesting, work of unordered matching, memory); the captures
              // may be fine
  Usage       // a program on top of the library was called wrongly
};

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
  Outcome status{Outcome::Match};
  ErrorKind errorKind{ErrorKind::None}; // set with Outcome::Error
  std::vector<Difference> differences;  // the first ones found
  uint64_t total{0};                    // all differences found, kept or not
  std::string error;                    // the message with Outcome::Error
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
  // differed or the outcome is not Outcome::Differ.
  std::string deviationReport() const;
};

} // namespace anari::velcomp
