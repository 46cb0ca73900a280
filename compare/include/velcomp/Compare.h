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
};

// Reads both files and compares them. Unreadable or malformed captures give
// status 2; nothing is thrown for them.
DiffResult diffCaptureFiles(const std::string &expectedPath,
                            const std::string &actualPath,
                            const DiffOptions &options);

// Compares two loaded captures. Problems of capture content end in status 2.
DiffResult diffCaptures(const Capture &expected, const Capture &actual,
                        const DiffOptions &options);

} // namespace anari::velcomp
