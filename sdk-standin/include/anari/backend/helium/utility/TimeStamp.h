#pragma once

#include <cstdint>

namespace helium {

// Event order across all objects: every newTimeStamp() is larger than all
// earlier ones, so "changed after committed" is a plain comparison.
using TimeStamp = uint64_t;
TimeStamp newTimeStamp();

} // namespace helium
