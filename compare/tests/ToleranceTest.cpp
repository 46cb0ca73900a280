/*
 * Checks the number rules that a capture comparison rests on: when two floating-point values count
 * as equal, how many representable steps lie between them, and which texts are read as numbers.
 * The match and parse rules are tables, and each row runs as a test of its own. The step counts
 * use neighbouring values whose distance is known exactly.
 */
#include "FloatTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using anari::velcomp::DiffOptions;
using anari::velcomp::floatsMatch;
using anari::velcomp::parseFloat;
using anari::velcomp::ulpDistance;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMax = std::numeric_limits<double>::max();
const double kNaN = std::nan("");
const double kNextAfterOne = double(std::nextafter(1.0f, 2.0f));

// The two closing booleans of a row are isDouble and then match, and swapping them still compiles.
struct MatchCase
{
  const char *label;
  double x, y;
  double absTol, relTol;
  uint32_t ulps;
  bool isDouble;
  bool match;
};

class ToleranceRule : public testing::TestWithParam<MatchCase>
{
};

TEST_P(ToleranceRule, Decides)
{
  const MatchCase &c = GetParam();
  DiffOptions options;
  options.absTol = c.absTol;
  options.relTol = c.relTol;
  options.ulps = c.ulps;
  EXPECT_EQ(floatsMatch(c.x, c.y, c.isDouble, options), c.match);
  // A relative tolerance scaled by the first value alone would make the answer depend on the order
  // of the arguments.
  EXPECT_EQ(floatsMatch(c.y, c.x, c.isDouble, options), c.match) << "swapped";
}

// An infinity matches only the same infinity, even under an infinite tolerance. The overflow rows
// need care because kMax - -kMax is infinite in double arithmetic: the true distance is 2 * kMax,
// so a relative tolerance of 1.5 must fail and one of 2 must pass.
INSTANTIATE_TEST_SUITE_P(
    Tolerance, ToleranceRule,
    testing::Values(
        MatchCase{"withinAbs", 1, 1 + 1e-7, 1e-6, 0, 0, false, true},
        MatchCase{"noTolerance", 1, 1 + 1e-7, 0, 0, 0, false, false},
        MatchCase{"withinRel", 100, 101, 0, 0.01, 0, false, true},
        MatchCase{"beyondRel", 100, 101, 0, 0.005, 0, false, false},
        MatchCase{"oneSingleUlp", 1, kNextAfterOne, 0, 0, 1, false, true},
        MatchCase{"manyDoubleUlps", 1, kNextAfterOne, 0, 0, 1, true, false},
        MatchCase{"nanNan", kNaN, kNaN, 0, 0, 0, false, true},
        MatchCase{"nanNumber", kNaN, 1, 1e300, 1e300, 4000000000u, true, false},
        MatchCase{"sameInfinity", kInf, kInf, 0, 0, 0, true, true},
        MatchCase{"oppositeInfinities", kInf, -kInf, kInf, kInf, 4000000000u,
                  true, false},
        MatchCase{"infinityNumber", kInf, 1e308, kInf, 1e300, 4000000000u, true,
                  false},
        MatchCase{"signedZeros", -0.0, 0.0, 0, 0, 0, true, true},
        MatchCase{"negativeTolerances", 1, 1.5, -1, -1, 0, true, false},
        // Finite doubles whose difference overflows: 2 max apart.
        MatchCase{"overflowBeyondRel", kMax, -kMax, 0, 1.5, 0, true, false},
        MatchCase{"overflowWithinRel", kMax, -kMax, 0, 2, 0, true, true},
        MatchCase{"overflowBeyondAbs", kMax, -kMax, kMax, 0, 0, true, false},
        MatchCase{"overflowWithinAbs", kMax, -kMax, kInf, 0, 0, true, true},
        MatchCase{"infinityUnderHugeRel", kInf, 1, 0, 10, 0, false, false},
        MatchCase{"infinityUnderHugeAbs", -kInf, -kMax, kInf, 0, 0, true,
                  false},
        MatchCase{"denormals", 5e-324, 1e-323, 5e-324, 0, 0, true, true}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Tolerance, UlpDistanceCountsRepresentableSteps)
{
  EXPECT_EQ(ulpDistance(1, kNextAfterOne, false), 1u);
  // A double has 52 fraction bits and a float 23, so one float step spans 2^(52-23) double steps.
  EXPECT_EQ(ulpDistance(1, kNextAfterOne, true), uint64_t(1) << 29);
  // The zeros are one step apart here, yet the signedZeros row matches with zero ulps, so the
  // match cannot rest on the step count alone.
  EXPECT_EQ(ulpDistance(-0.0, 0.0, true), 1u);
  EXPECT_EQ(ulpDistance(-0.0, 0.0, false), 1u);
  // 0x3f800000 is the bit pattern of 1.0f and so its number of steps from +0. Both sides count
  // that many, plus one step between the zeros.
  EXPECT_EQ(ulpDistance(-1, 1, false), 2u * 0x3f800000u + 1u);
  // Doubles that round to the same float are no steps apart.
  EXPECT_EQ(ulpDistance(0.1, double(0.1f), false), 0u);
  // Beyond the float range both round to infinity.
  EXPECT_EQ(ulpDistance(1e300, 1e301, false), 0u);
  // 1e300 becomes infinity as a float, the direct neighbour of the largest finite float.
  EXPECT_EQ(
      ulpDistance(1e300, double(std::numeric_limits<float>::max()), false), 1u);
}

struct ParseCase
{
  const char *text;
  bool ok;
  double value;
};

class ParseFloat : public testing::TestWithParam<ParseCase>
{
};

// Exactly the float text of a capture, nothing before or after it.
TEST_P(ParseFloat, ReadsTheFloatTextOfACaptureOnly)
{
  // No row expects 12345, so a parse that reports success without storing a number is noticed.
  double value = 12345;
  EXPECT_EQ(parseFloat(GetParam().text, value), GetParam().ok)
      << GetParam().text;
  // NaN is unequal to itself, so the "nan" row checks the return value alone.
  if (GetParam().ok && !std::isnan(GetParam().value)) {
    EXPECT_EQ(value, GetParam().value) << GetParam().text;
    // -0.0 == 0.0 holds, so only the sign bit shows that "-0" kept its sign.
    EXPECT_EQ(std::signbit(value), std::signbit(GetParam().value));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tolerance, ParseFloat,
    testing::Values(ParseCase{"0.5", true, 0.5}, ParseCase{"-0", true, -0.0},
                    ParseCase{"1.25e-07", true, 1.25e-07},
                    ParseCase{"1e+16", true, 1e16},
                    ParseCase{"inf", true, kInf},
                    ParseCase{"-inf", true, -kInf},
                    ParseCase{"nan", true, kNaN}, ParseCase{" 2", false, 0},
                    ParseCase{"+3", false, 0}, ParseCase{".5", false, 0},
                    ParseCase{"1.5x", false, 0}, ParseCase{"0.1", true, 0.1},
                    ParseCase{"0x1.8p0", false, 0}, ParseCase{"abc", false, 0},
                    ParseCase{"", false, 0}, ParseCase{"Inf", false, 0},
                    ParseCase{"1e999", false, 0}));

} // namespace
