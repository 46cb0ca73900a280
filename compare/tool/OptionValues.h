#pragma once

// Strict readers of option values: the whole text must be one number of the
// kind asked for, so that a typo fails instead of reading as 0 or wrapping.

#include <cstdint>
#include <string>

namespace anari::velcomp::cli {

// A finite decimal number >= 0 ("1e-6", "0.25", "3"); nothing before or
// after it.
bool readTolerance(const std::string &text, double &out);

// A decimal integer of digits only that fits the given maximum.
bool readCount(const std::string &text, uint64_t maximum, uint64_t &out);

} // namespace anari::velcomp::cli
