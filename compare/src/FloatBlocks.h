#pragma once

// A quick check of a run of float components under the absolute and
// relative tolerances, in a loop the compiler turns into vector code.

#include <cstddef>
#include <cstdint>

namespace anari::velcomp {

// True when every pair of the n components (4-byte floats when width is 4,
// 8-byte doubles when it is 8, as raw little-endian bytes) is equal, within
// absTol of each other, or within relTol of the larger magnitude. False says
// only that some pair needs the full tolerance rule (NaNs, infinities, ulps).
// Each pair this accepts matches by floatsMatch.
bool floatsWithin(const uint8_t *expected, const uint8_t *actual, size_t n,
                  uint64_t width, double absTol, double relTol);

// The same check without the AVX2 copies floatsWithin picks on processors
// that have AVX2, so that tests hold both copies to the tolerance rule.
bool floatsWithinPlain(const uint8_t *expected, const uint8_t *actual,
                       size_t n, uint64_t width, double absTol, double relTol);

} // namespace anari::velcomp
