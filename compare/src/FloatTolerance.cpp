/*
 * Decides whether two floats match by running the cheap tests first: NaN, equality, infinities,
 * the absolute and relative bounds, then the distance in representable values. That distance, and
 * the stepping in ulpStep, work on integer keys that sort like the floats, so counting becomes
 * subtraction. For single precision, the doubles first pass through roundToSingle.
 */
#include "FloatTolerance.h"

#include "capture_text/ValueCodec.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace anari::velcomp {

namespace {

// Negative values have all bits flipped and the others get the top bit set, so unsigned order
// follows numeric order. -0 becomes 2^63 - 1 and +0 becomes 2^63, which makes them neighbours.
uint64_t orderedKey(double v)
{
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
}

} // namespace

float roundToSingle(double v)
{
  constexpr double kMax = std::numeric_limits<float>::max();
  // Halfway between the largest float and 2^128: from here on, rounding to
  // nearest gives infinity.
  const double overflow = std::ldexp(2.0 - std::ldexp(1.0, -24), 127);
  if (std::fabs(v) >= overflow)
    return v < 0 ? -std::numeric_limits<float>::infinity()
                 : std::numeric_limits<float>::infinity();
  // Still short of the halfway point, so the nearest float is the largest one. NaN fails both
  // range tests and reaches the cast.
  if (std::fabs(v) > kMax)
    return v < 0 ? -std::numeric_limits<float>::max()
                 : std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

namespace {

uint64_t orderedKey(float f)
{
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  return (bits >> 31) ? uint32_t(~bits) : bits | (uint32_t(1) << 31);
}

} // namespace

bool parseFloat(std::string_view text, double &out, uint64_t componentBytes)
{
  return capture_text::readFloatText(text, componentBytes, out);
}

uint64_t ulpDistance(double a, double b, bool isDouble)
{
  uint64_t ka, kb;
  if (isDouble) {
    ka = orderedKey(a);
    kb = orderedKey(b);
  } else {
    ka = orderedKey(roundToSingle(a));
    kb = orderedKey(roundToSingle(b));
  }
  return ka > kb ? ka - kb : kb - ka;
}

double ulpStep(double x, uint64_t steps, bool up, bool isDouble)
{
  constexpr double kInf = std::numeric_limits<double>::infinity();
  if (isDouble) {
    const uint64_t key = orderedKey(x);
    const uint64_t limit = orderedKey(up ? kInf : -kInf);
    // The room left before infinity is compared with steps, because key + steps could wrap around
    // for a huge count.
    const uint64_t moved = up ? (limit - key <= steps ? limit : key + steps)
                              : (key - limit <= steps ? limit : key - steps);
    const uint64_t bits = (moved >> 63) ? moved & ~(uint64_t(1) << 63) : ~moved;
    double result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
  }
  constexpr float kInfF = std::numeric_limits<float>::infinity();
  const uint64_t key = orderedKey(roundToSingle(x));
  const uint64_t limit = orderedKey(up ? kInfF : -kInfF);
  const uint64_t moved = up ? (limit - key <= steps ? limit : key + steps)
                            : (key - limit <= steps ? limit : key - steps);
  const uint32_t bits =
      (moved >> 31) ? uint32_t(moved) & ~(uint32_t(1) << 31) : ~uint32_t(moved);
  float result;
  std::memcpy(&result, &bits, sizeof(result));
  return result;
}

bool floatsMatch(double x, double y, bool isDouble, const DiffOptions &options)
{
  if (std::isnan(x) || std::isnan(y))
    return std::isnan(x) && std::isnan(y);
  if (x == y)
    return true;
  if (std::isinf(x) || std::isinf(y))
    return false;
  double d = std::fabs(x - y);
  double larger = std::max(std::fabs(x), std::fabs(y));
  double absTol = options.absTol;
  if (std::isinf(d)) {
    // Finite values of opposite signs can lie further apart than the
    // largest double; their halves are compared against half the bounds, so
    // that an overflowing difference never passes as inf <= inf.
    d = std::fabs(x / 2 - y / 2);
    // With x = 1.5e308, y = -1.5e308, d becomes 1.5e308 and larger 0.75e308, so a relTol of 2
    // still matches.
    larger /= 2;
    absTol /= 2;
  }
  if (d <= absTol)
    return true;
  if (d <= larger * options.relTol)
    return true;
  // Without this exit, two different doubles that round to the same float would be at distance 0
  // and match with ulps switched off.
  if (options.ulps == 0)
    return false;
  return ulpDistance(x, y, isDouble) <= options.ulps;
}

} // namespace anari::velcomp
