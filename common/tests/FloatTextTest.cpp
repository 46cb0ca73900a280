/*
 * Checks the fast float text in two ways: against a table of expected texts, and byte for byte
 * against the plain search of PlainFloatText.h on random bits and around powers of two. Further
 * tests hold the appending and buffer-writing forms to the same text and keep a locale's decimal
 * comma out of it.
 */
#include "capture_text/FloatText.h"

#include "PlainFloatText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using capture_text::formatFloat;
using capture_text_testing::plainFormatFloat;

namespace {

// isDouble is the precision at which the text must read back, not the type of value: a third takes
// sixteen digits as a double and eight as a float.
struct FloatCase
{
  double value;
  bool isDouble;
  const char *text;
};

TEST(FloatText, TableOfValues)
{
  // Decimal exponents from -5 to 15 are written out, so 0.00001 and 1e15 have no exponent while
  // 1e-6 and 1e16 do. Zero keeps its sign; NaN loses it.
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

// Random bit patterns of both widths, and doubles asked at single precision
// (as the comparison may do), must give exactly the text of the plain rule.
TEST(FloatText, MatchesThePlainSearchOnRandomBits)
{
  // The fixed seed repeats the same patterns on every run, so a failure can be reproduced.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 50000; ++i) {
    const uint64_t bits = rng();
    double d;
    float f;
    uint32_t fbits = static_cast<uint32_t>(bits);
    std::memcpy(&d, &bits, sizeof(d));
    std::memcpy(&f, &fbits, sizeof(f));
    // In the third pair the double is usually outside the range of float and narrows to infinity
    // or zero; the plain rule then stops at one digit.
    for (const auto &[value, isDouble] :
         {std::pair<double, bool>{d, true}, {double(f), false}, {d, false}}) {
      ASSERT_EQ(formatFloat(value, isDouble), plainFormatFloat(value, isDouble))
          << "bits " << bits << " isDouble " << isDouble;
    }
  }
}

TEST(FloatText, PowerOfTwoBoundaries)
{
  // Values next to a power of two have an uneven rounding interval, where
  // the shortest digits and the correctly rounded ones can part.
  for (int e = -149; e < 128; ++e) {
    // The exponents run from the smallest subnormal, 2^-149, to 2^127; the doubles below go from
    // 2^-1074 to 2^1023. Below the smallest power lies zero, so both signed zeros are covered.
    const float p = std::ldexp(1.0f, e);
    for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e38f)}) {
      for (float s : {v, -v})
        EXPECT_EQ(formatFloat(s, false), plainFormatFloat(s, false)) << s;
    }
  }
  for (int e = -1074; e < 1024; ++e) {
    const double p = std::ldexp(1.0, e);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308)}) {
      for (double s : {v, -v}) {
        EXPECT_EQ(formatFloat(s, true), plainFormatFloat(s, true)) << s;
        EXPECT_EQ(formatFloat(s, false), plainFormatFloat(s, false)) << s;
      }
    }
  }
}

TEST(FloatText, AppendsAndWritesTheSameText)
{
  std::string out = "x=";
  capture_text::appendFloat(out, 1.0 / 3.0, true);
  EXPECT_EQ(out, "x=0.3333333333333333");
  char buffer[capture_text::floatTextCapacity];
  // A sign, a point, up to seventeen digits and a three-digit exponent make at most 24 characters.
  const double longest = -1.2345678901234567e-300;
  const size_t n = capture_text::formatFloatTo(buffer, longest, true);
  // The text is bounded by the returned length, without relying on a closing zero.
  EXPECT_EQ(std::string(buffer, n), plainFormatFloat(longest, true));
}

TEST(FloatText, WritesAPointWhateverTheLocale)
{
  const char *previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied, because a later setlocale may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  // A failed setlocale changes nothing, so the skip has no locale to restore.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  EXPECT_EQ(formatFloat(0.5, false), "0.5");
  EXPECT_EQ(formatFloat(1.25e-7, true), "1.25e-07");
  EXPECT_EQ(formatFloat(640.0f / 480.0f, false),
            plainFormatFloat(640.0f / 480.0f, false));
  // The locale belongs to the whole process and would carry over into later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

} // namespace
