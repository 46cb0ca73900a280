#pragma once

#include <stdexcept>

namespace anari::velcomp {

// A capture that parsed but cannot be compared: a reference to an undefined
// object, a missing or wrongly sized blob, a graph nested too deeply. Raised
// inside the engine and turned into an error result by diffCaptures; it
// never leaves the library.
class InvalidCapture : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

} // namespace anari::velcomp
