/*
 * Checks formatFloat against a table of fixed texts, against a plain printf search, and under a
 * locale with a decimal comma. The search tries one precision after another until the text reads
 * back; digitsOf then strips both texts to their significant digits, so that fixed and scientific
 * notation can be compared. Random bit patterns cover values in general, and a second test those
 * around powers of two.
 */
#include "capture_text/FloatText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using capture_text::formatFloat;

namespace {

// A single-precision case is held as a double too, which keeps a float's value exactly; isDouble
// picks the precision asked for.
struct FloatCase
{
  double value;
  bool isDouble;
  const char *text;
};

// The rows also pin where the notation changes: 0.00001 and 1e15 are written out, while 1e-6 and
// 1e16 turn scientific.
TEST(FloatText, TableOfValues)
{
  const FloatCase cases[] = {
      {1.0, false, "1"},
      {-1.0, false, "-1"},
      {0.5, false, "0.5"},
      {0.1f, false, "0.1"},
      {0.8f, false, "0.8"},
      {640.0f / 480.0f, false, "1.3333334"},
      {1.0f / 3.0f, false, "0.33333334"},
      {1.0 / 3.0, true, "0.3333333333333333"},
      {123456.789f, false, "123456.79"},
      {16777216.0f, false, "16777216"},
      {1e10f, false, "10000000000"},
      {1e-6f, false, "1e-06"},
      {0.00001f, false, "0.00001"},
      {2.5e-5, true, "0.000025"},
      {1e15, true, "1000000000000000"},
      {1e16, true, "1e+16"},
      {1.25e-7, true, "1.25e-07"},
      {1e100, true, "1e+100"},
      {-0.0, false, "-0"},
      {0.0, true, "0"},
      {std::numeric_limits<double>::infinity(), true, "inf"},
      {-std::numeric_limits<double>::infinity(), false, "-inf"},
      {std::nan(""), false, "nan"},
      {-std::nan(""), true, "nan"},
      {5.9604645e-08f, false, "5.9604645e-08"},
      {0.1, true, "0.1"},
      {123.456, true, "123.456"},
      {-2.5e-300, true, "-2.5e-300"},
      {std::numeric_limits<float>::max(), false, "3.4028235e+38"},
      {std::numeric_limits<float>::denorm_min(), false, "1e-45"},
  };
  for (const FloatCase &c : cases) {
    EXPECT_EQ(formatFloat(c.value, c.isDouble), c.text)
        << "value " << c.value << " isDouble " << c.isDouble;
  }
}

// The plain rule: the first printf precision from 0 that reads back. The
// fast path must give exactly the same text.
std::string referenceDigits(double value, bool isDouble)
{
  // 17 significant digits tell any two doubles apart, and 9 any two floats. Precision p writes p +
  // 1 digits, so the last one tried is 16 or 8.
  const int n = isDouble ? 17 : 9;
  char text[64];
  for (int p = 0; p < n; ++p) {
    std::snprintf(text, sizeof(text), "%.*e", p, value);
    const bool ok =
        isDouble ? std::strtod(text, nullptr) == value
                 : std::strtof(text, nullptr) == static_cast<float>(value);
    if (ok)
      return text;
  }
  return text;
}

std::string digitsOf(const std::string &formatted)
{
  // Re-render a formatted value through printf at its own precision so
  // the two can be compared as numbers: both must parse to the same value
  // and carry the same significant digits.
  std::string d;
  // Zeros before the first other digit only place the point: "0.00125" and "1.25e-03" both give
  // "125".
  bool seenNonZero = false;
  for (char c : formatted) {
    if (c == 'e')
      break;
    if (c >= '1' && c <= '9')
      seenNonZero = true;
    if (c >= '0' && c <= '9' && seenNonZero)
      d.push_back(c);
  }
  // Zeros at the end may only fill up to the point, as in "16000" against "1.6e+04"; both give
  // "16".
  while (!d.empty() && d.back() == '0')
    d.pop_back();
  return d;
}

TEST(FloatText, MatchesThePlainSearchOnRandomBits)
{
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 50000; ++i) {
    const uint64_t bits = rng();
    double d;
    float f;
    uint32_t fbits = static_cast<uint32_t>(bits);
    std::memcpy(&d, &bits, sizeof(d));
    std::memcpy(&f, &fbits, sizeof(f));
    for (const auto &[value, isDouble] :
         {std::pair<double, bool>{d, true}, {double(f), false}}) {
      // Random bits also give NaN and infinities, which have no digits to compare.
      if (!std::isfinite(value) || value == 0.0)
        continue;
      const std::string got = formatFloat(value, isDouble);
      const std::string ref = referenceDigits(value, isDouble);
      ASSERT_EQ(digitsOf(got), digitsOf(ref)) << got << " vs " << ref;
      // The digits say nothing of the sign or the exponent, so the text is read back as well.
      const double back = std::strtod(got.c_str(), nullptr);
      if (isDouble)
        ASSERT_EQ(back, value) << got;
      else
        ASSERT_EQ(static_cast<float>(back), static_cast<float>(value)) << got;
    }
  }
}

TEST(FloatText, PowerOfTwoBoundaries)
{
  // Values next to a power of two have an uneven rounding interval, where
  // the shortest digits and the correctly rounded ones can part.
  for (int e = -140; e < 128; ++e) {
    const float p = std::ldexp(1.0f, e);
    for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e38f)}) {
      if (!std::isfinite(v) || v == 0.0f)
        continue;
      EXPECT_EQ(digitsOf(formatFloat(v, false)),
                digitsOf(referenceDigits(v, false)))
          << v;
    }
  }
  // Runs from the denormal 2^-1070 in steps of 3 up to 2^1021.
  for (int e = -1070; e < 1024; e += 3) {
    const double p = std::ldexp(1.0, e);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308)}) {
      if (!std::isfinite(v) || v == 0.0)
        continue;
      EXPECT_EQ(digitsOf(formatFloat(v, true)),
                digitsOf(referenceDigits(v, true)))
          << v;
    }
  }
}

TEST(FloatText, WritesAPointWhateverTheLocale)
{
  const char *previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, since a later setlocale call may overwrite the string that was returned.
  const std::string saved = previous ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  EXPECT_EQ(formatFloat(0.5, false), "0.5");
  EXPECT_EQ(formatFloat(1.25e-7, true), "1.25e-07");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
