#pragma once

// When two floats are equal enough, and how float texts are read.

#include "velcomp/Compare.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace anari::velcomp {

// Reads one whole float text of a capture, by the value codec's strict rule,
// as the value of a component of componentBytes bytes: a FLOAT32 text is the
// float it names (widened), as its bytes in a blob would be. False for any
// other text.
bool parseFloat(std::string_view text, double &out,
                uint64_t componentBytes = 8);

// Rounds to single precision as IEEE conversion does, also beyond the float
// range (to infinity), where a plain cast would be undefined.
float roundToSingle(double value);

// How many representable values lie between a and b, at double precision or,
// after rounding both to single precision, at single precision. -0 and +0 are
// one apart.
uint64_t ulpDistance(double a, double b, bool isDouble);

// The value `steps` representable values above (up) or below x, counted
// like ulpDistance and stopping at the infinity of that direction.
double ulpStep(double x, uint64_t steps, bool up, bool isDouble);

// The tolerance rule, and the one definition of when two floats match: NaN
// matches only NaN, an infinity only the same infinity, -0 matches +0, any
// other pair matches within absTol, within relTol of the larger magnitude or
// within ulps representable values (when ulps is not 0). Every quicker check
// of floats accepts only pairs this accepts.
bool floatsMatch(double expected, double actual, bool isDouble,
                 const DiffOptions &options);

} // namespace anari::velcomp
