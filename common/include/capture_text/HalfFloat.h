#pragma once

// IEEE half-precision floats, the components of ANARI_FLOAT16 types, both
// ways: the device and the comparison library read them from memory, the
// replay writes them from their text.

#include <cmath>
#include <cstdint>

namespace capture_text {

// The value of half-precision bits; exact. Inline: a blob comparison reads
// every component of its arrays with it.
inline double halfToDouble(uint16_t bits)
{
  const int exponent = (bits >> 10) & 0x1f;
  const int fraction = bits & 0x3ff;
  double value;
  if (exponent == 31)
    value = fraction == 0 ? INFINITY : NAN;
  else if (exponent == 0)
    value = std::ldexp(double(fraction), -24);
  else
    value = std::ldexp(double(fraction + 1024), exponent - 25);
  return (bits & 0x8000) ? -value : value;
}

// The half-precision bits of a float; exact for every value a half holds,
// rounded to nearest even otherwise.
uint16_t halfBits(float value);

} // namespace capture_text
