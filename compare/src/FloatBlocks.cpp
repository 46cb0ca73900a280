#include "FloatBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace anari::velcomp {

namespace {

// The loops below get an AVX2 copy, picked when the program loads. Under
// ThreadSanitizer they do not: the loader runs the picking code before the
// sanitizer's runtime is ready for it.
#if defined(__SANITIZE_THREAD__)
#define AVX2_CLONE
#else
#define AVX2_CLONE [[gnu::target_clones("avx2", "default")]]
#endif

// Runs of a few thousand components, so that a miss is found early while
// the loops stay long enough to vectorise.
constexpr size_t kRun = 4096;

constexpr double kMaxDouble = std::numeric_limits<double>::max();

// The largest float t whose float differences d <= t are certain to be
// within absTol as doubles: a float difference is rounded by at most one
// part in 2^24, so t (1 + 2^-23) <= absTol suffices.
float singleBound(double absTol)
{
  constexpr double kSlack = 1 + 1.0 / (1 << 23);
  // At most the largest float: a difference that overflows to infinity, or
  // one with an infinity in it, is never within the bound.
  constexpr float kMax = std::numeric_limits<float>::max();
  if (absTol / kSlack >= double(kMax))
    return kMax;
  float t = float(absTol / kSlack);
  while (t > 0 && double(t) * kSlack > absTol)
    t = std::nextafter(t, 0.0f);
  return t;
}

// Singles under absTol alone, in single precision: twice as many per
// instruction as in double.
[[gnu::always_inline]] inline bool singlesLoop(const uint8_t *expected,
                                               const uint8_t *actual, size_t n,
                                               float bound)
{
  for (size_t begin = 0; begin < n; begin += kRun) {
    const size_t end = std::min(n, begin + kRun);
    int ok = 1;
    for (size_t j = begin; j < end; ++j) {
      float x, y;
      std::memcpy(&x, expected + j * 4, 4);
      std::memcpy(&y, actual + j * 4, 4);
      ok &= int(std::fabs(x - y) <= bound);
    }
    if (!ok)
      return false;
  }
  return true;
}

template <typename T>
[[gnu::always_inline]] inline bool withinLoop(const uint8_t *expected,
                                              const uint8_t *actual, size_t n,
                                              double absTol, double relTol)
{
  for (size_t begin = 0; begin < n; begin += kRun) {
    const size_t end = std::min(n, begin + kRun);
    int ok = 1;
    for (size_t j = begin; j < end; ++j) {
      T x, y;
      std::memcpy(&x, expected + j * sizeof(T), sizeof(T));
      std::memcpy(&y, actual + j * sizeof(T), sizeof(T));
      const double a = x, b = y;
      const double d = std::fabs(a - b);
      const double larger = std::max(std::fabs(a), std::fabs(b));
      // An infinite d (an infinity against another value, or finite
      // doubles too far apart to subtract) passes no bound here, not even
      // inf <= inf: such pairs are left to the full rule.
      ok &= int(a == b) | (int(d <= kMaxDouble) &
                           (int(d <= absTol) | int(d <= larger * relTol)));
    }
    if (!ok)
      return false;
  }
  return true;
}

// The loops as the program runs them, with their AVX2 copies.
AVX2_CLONE bool clonedSingles(const uint8_t *expected, const uint8_t *actual,
                              size_t n, float bound)
{
  return singlesLoop(expected, actual, n, bound);
}

AVX2_CLONE bool clonedDoubles(const uint8_t *expected, const uint8_t *actual,
                              size_t n, double absTol, double relTol)
{
  return withinLoop<double>(expected, actual, n, absTol, relTol);
}

AVX2_CLONE bool clonedSinglesEither(const uint8_t *expected,
                                    const uint8_t *actual, size_t n,
                                    double absTol, double relTol)
{
  return withinLoop<float>(expected, actual, n, absTol, relTol);
}

struct Cloned
{
  static constexpr auto singles = clonedSingles;
  static constexpr auto doubles = clonedDoubles;
  static constexpr auto singlesEither = clonedSinglesEither;
};

// The same loops for the common instruction set only.
struct Plain
{
  static bool singles(const uint8_t *expected, const uint8_t *actual, size_t n,
                      float bound)
  {
    return singlesLoop(expected, actual, n, bound);
  }
  static bool doubles(const uint8_t *expected, const uint8_t *actual, size_t n,
                      double absTol, double relTol)
  {
    return withinLoop<double>(expected, actual, n, absTol, relTol);
  }
  static bool singlesEither(const uint8_t *expected, const uint8_t *actual,
                            size_t n, double absTol, double relTol)
  {
    return withinLoop<float>(expected, actual, n, absTol, relTol);
  }
};

template <typename Loops>
bool within(const uint8_t *expected, const uint8_t *actual, size_t n,
            uint64_t width, double absTol, double relTol)
{
  if (width == 8)
    return Loops::doubles(expected, actual, n, absTol, relTol);
  if (width != 4)
    return false;
  if (relTol == 0 && absTol > 0 &&
      Loops::singles(expected, actual, n, singleBound(absTol)))
    return true;
  return Loops::singlesEither(expected, actual, n, absTol, relTol);
}

} // namespace

bool floatsWithin(const uint8_t *expected, const uint8_t *actual, size_t n,
                  uint64_t width, double absTol, double relTol)
{
  return within<Cloned>(expected, actual, n, width, absTol, relTol);
}

bool floatsWithinPlain(const uint8_t *expected, const uint8_t *actual, size_t n,
                       uint64_t width, double absTol, double relTol)
{
  return within<Plain>(expected, actual, n, width, absTol, relTol);
}

} // namespace anari::velcomp
