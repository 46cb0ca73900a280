#pragma once

// Compares two captures structurally: objects are paired by their place in
// the object graph, parameters by name, array elements with float
// tolerances, object arrays optionally as unordered sets.

#include "velcomp/Capture.h"
#include "velcomp/DiffResult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace anari::velcomp {

// Tolerances for the floats at the paths a pattern matches (see
// DiffOptions::pathTolerances).
struct PathTolerance
{
  std::string pattern; // "world.surface[*].geometry", "world.light.direction"
  double absTol{0};
  double relTol{0};
  uint32_t ulps{0};
};

struct DiffOptions
{
  double absTol{0}; // floats match when within absTol of each other
  double relTol{0}; // ... or within relTol times the larger magnitude
  uint32_t ulps{0}; // ... or at most ulps representable values apart; 0: off
  // Path patterns ("world.surface", "world.instance[*].group.surface") of
  // object arrays compared as unordered sets.
  std::vector<std::string> unorderedArrays;
  bool allArraysUnordered{false};
  bool compareCalls{true};         // compare the API call counts
  size_t maxDifferences{50};       // most differences kept in the result
  size_t maxElementDifferences{8}; // most element differences per array
  // Patterns of the parameters, objects and array elements left out of the
  // comparison, in the language of unorderedArrays
  // ("world.instance[*].transform"), and likewise of the fixed paths
  // ("calls.anariCommitParameters", "warnings[0]", "device.extensions").
  std::vector<std::string> ignorePaths;
  // Tolerances that replace absTol, relTol and ulps for the floats at or
  // below the paths a pattern matches; the most specific pattern wins (the
  // most segments, then the most indexes, then the one given last).
  std::vector<PathTolerance> pathTolerances;
  // Compare only which API calls were made, not how often: a name counted
  // on one side and absent (or 0) on the other differs.
  bool callNamesOnly{false};
  // The work that the trial comparisons of unordered arrays may do in all,
  // in units: each object and each parameter entry a trial compares costs
  // 64, each inline array element 32, each blob element and each float the
  // search for trial candidates compares 1, roughly a nanosecond per unit. The
  // second pass of unordered matching is quadratic, so without this bound a few
  // kilobytes of capture could keep a comparison busy for hours. Exceeding it
  // is a limit of this tool, not a fault of the captures: Outcome::Error
  // with ErrorKind::ToolLimit and an error that says so.
  uint64_t maxTrialWork{uint64_t(1) << 31};
  // The most bytes read of each capture file; a larger one (or a pipe that
  // gives more) is a limit of this tool, found before the memory runs out.
  uint64_t maxCaptureBytes{kDefaultMaxCaptureBytes};
  // Every blob either capture names is always checked to exist with the
  // size its array needs; equal blob names are taken as equal contents and
  // their bytes are not read. This also reads every such blob and checks
  // that its bytes hash to its name, so that a damaged blob is found too.
  bool verifyBlobs{false};
};

// Whether text is a path pattern as ignorePaths and pathTolerances take
// them: dot-separated names, none empty nor holding "*", each followed by
// bracketed indexes (one per level of nested arrays) that are "*", decimal
// numbers, or the pair "i~k" of an unordered array (its expected index i).
bool isPathPattern(const std::string &text);

// Reads both files and compares them. Unreadable or malformed captures give
// Outcome::Error; nothing is thrown for them.
DiffResult diffCaptureFiles(const std::string &expectedPath,
                            const std::string &actualPath,
                            const DiffOptions &options);

// Compares two loaded captures. Problems of capture content end in
// Outcome::Error.
DiffResult diffCaptures(const Capture &expected, const Capture &actual,
                        const DiffOptions &options);

} // namespace anari::velcomp
