#include "capture_text/HalfFloat.h"

#include <cmath>
#include <cstring>

namespace capture_text {

uint16_t halfBits(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  if (std::isnan(value))
    return static_cast<uint16_t>(sign | 0x7e00u);
  const float magnitude = std::fabs(value);
  if (magnitude == 0.0f)
    return sign;
  if (std::isinf(magnitude) || magnitude >= 65520.0f)
    return static_cast<uint16_t>(sign | 0x7c00u);
  int exponent = 0;
  std::frexp(magnitude, &exponent); // magnitude = m * 2^exponent, m in [0.5, 1)
  // Below the smallest normal half the step is 2^-24.
  const int shift = exponent - 1 < -14 ? 24 : 10 - (exponent - 1);
  const float scaled = std::nearbyint(std::ldexp(magnitude, shift));
  uint32_t mantissa = static_cast<uint32_t>(scaled);
  if (exponent - 1 < -14)
    return static_cast<uint16_t>(sign | mantissa);
  uint32_t biased = static_cast<uint32_t>(exponent - 1 + 15);
  if (mantissa >= 2048u) { // rounding carried into the next power of two
    mantissa >>= 1;
    ++biased;
  }
  if (biased >= 31)
    return static_cast<uint16_t>(sign | 0x7c00u);
  return static_cast<uint16_t>(sign | (biased << 10) | (mantissa & 0x3ffu));
}

} // namespace capture_text
