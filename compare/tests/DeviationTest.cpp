// The largest float deviations a comparison finds, to help pick a tolerance.

#include "CaptureFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace velcomp_test;

// A world with a float parameter and a float array of the given elements.
std::string scene(const std::string &scale,
                  const std::vector<std::string> &positions)
{
  // The array is reached through the world's position parameter, so its elements get paths such as
  // world.position[11], while the scale vector gives a deviation outside any array.
  std::string text = "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
                     "world@0 {\n  scale ANARI_FLOAT32_VEC3 " +
                     scale +
                     "\n  position ANARI_ARRAY1D array1d@0\n}\n"
                     "array1d@0 {\n  elementType ANARI_FLOAT32_VEC2\n"
                     "  dimensions (" +
                     std::to_string(positions.size()) + ")\n  data [\n";
  for (const std::string &p : positions)
    text += "    " + p + "\n";
  return text + "  ]\n}\n";
}

TEST(Deviation, LargestAbsoluteAndRelativeWithTheirPlaces)
{
  // Twelve equal elements leave room for one change near the start and one at the very end, which
  // must still count towards the largest deviation.
  std::vector<std::string> e(12, "(1, 100)"), a = e;
  a[2] = "(1.5, 100)"; // 0.5 absolute, 1/3 relative
  a[11] = "(1, 102)";  // beyond the listed elements: 2 absolute
  // The scale goes from 1 to 0.5. Relative deviation divides by the larger magnitude, so this is
  // 0.5 / 1 = 0.5, ahead of 0.5 / 1.5 for element 2 and 2 / 102 for element 11.
  const DiffResult result =
      diffTexts(scene("(1, 1, 1)", e), scene("(1, 0.5, 1)", a));
  ASSERT_EQ(result.status, Outcome::Differ);
  EXPECT_EQ(result.largestAbsolute.path, "world.position[11]");
  EXPECT_EQ(result.largestAbsolute.value, 2);
  // Components count from zero: the 102 is the second of two, so its index is 1.
  EXPECT_EQ(result.largestAbsolute.component, 1u);
  EXPECT_EQ(result.largestAbsolute.components, 2u);
  EXPECT_EQ(result.largestRelative.path, "world.scale");
  EXPECT_EQ(result.largestRelative.value, 0.5);
  EXPECT_EQ(result.deviationReport(),
            "largest deviation: 2 absolute at world.position[11] (component 1 "
            "of 2)\n"
            "largest deviation: 0.5 relative at world.scale (component 1 of "
            "3)\n");
}

TEST(Deviation, OnlyDifferencesBeyondTheTolerancesCount)
{
  std::vector<std::string> e{"(1, 1)", "(2, 2)"};
  // With an absolute tolerance of 0.01, the 0.001 here and the 0.005 in the scale are accepted.
  // Only 2 against 2.5 is left, giving 0.5 absolute and 0.5 / 2.5 = 0.2 relative.
  std::vector<std::string> a{"(1.001, 1)", "(2, 2.5)"};
  DiffOptions options;
  options.absTol = 0.01;
  const DiffResult result =
      diffTexts(scene("(1, 1, 1)", e), scene("(1, 1, 1.005)", a), options);
  EXPECT_EQ(result.deviationReport(),
            "largest deviation: 0.5 absolute at world.position[1] (component 1 "
            "of 2)\n"
            "largest deviation: 0.2 relative at world.position[1] (component 1 "
            "of 2)\n");
}

TEST(Deviation, NoneWithoutFloatDifferences)
{
  const std::string e = scene("(1, 1, 1)", {"(1, 1)"});
  EXPECT_EQ(diffTexts(e, e).deviationReport(), "");
  // A NaN or an infinity has no deviation to give.
  const DiffResult nan = diffTexts(e, scene("(1, nan, inf)", {"(1, 1)"}));
  // The captures still count as different; only the deviation report stays empty.
  EXPECT_EQ(nan.status, Outcome::Differ);
  EXPECT_EQ(nan.deviationReport(), "");
}

} // namespace
