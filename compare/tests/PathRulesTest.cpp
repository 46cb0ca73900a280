// Path rules: what --ignore leaves out and which tolerances --tol sets where,
// unused --unordered-array patterns, and call counts compared by name only.

#include "CaptureFixtures.h"
#include "PathPattern.h"

#include <gtest/gtest.h>

namespace {

using namespace velcomp_test;
using anari::velcomp::PathTolerance;

// Two instances of one group, each with a transform as a spinning scene sets
// it from the clock; the group's surface has a float radius geometry.
std::string spinningScene(const std::string &angle0, const std::string &angle1,
                          const std::string &radius = "0.5",
                          const std::string &color = "(1, 0, 0)")
{
  return "calls {\n  total 3\n  anariCommitParameters 2\n"
         "  anariRenderFrame 1\n}\n"
         "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
         "world@0 {\n  instance ANARI_ARRAY1D array1d@0\n}\n"
         "array1d@0 {\n  elementType ANARI_INSTANCE\n  dimensions (2)\n"
         "  data [\n    instance@0\n    instance@1\n  ]\n}\n"
         "instance@0 \"transform\" {\n  group ANARI_GROUP group@0\n"
         "  transform ANARI_FLOAT32_MAT4 (" +
         angle0 +
         ", 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)\n}\n"
         "instance@1 \"transform\" {\n  group ANARI_GROUP group@0\n"
         "  transform ANARI_FLOAT32_MAT4 (" +
         angle1 +
         ", 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)\n}\n"
         "group@0 {\n  surface ANARI_ARRAY1D array1d@1\n}\n"
         "array1d@1 {\n  elementType ANARI_SURFACE\n  dimensions (1)\n"
         "  data [\n    surface@0\n  ]\n}\n"
         "surface@0 {\n  geometry ANARI_GEOMETRY geometry@0\n"
         "  material ANARI_MATERIAL material@0\n}\n"
         "geometry@0 \"sphere\" {\n  radius ANARI_FLOAT32 " +
         radius +
         "\n}\n"
         "material@0 \"matte\" {\n  color ANARI_FLOAT32_VEC3 " +
         color + "\n}\n";
}

DiffOptions ignoring(std::vector<std::string> patterns)
{
  DiffOptions options;
  options.ignorePaths = std::move(patterns);
  return options;
}

TEST(Ignore, ClockDrivenTransformsCompareEqual)
{
  const std::string run1 = spinningScene("0.8775826", "0.5403023");
  const std::string run2 = spinningScene("0.7316889", "0.0707372");
  EXPECT_EQ(messages(diffTexts(run1, run2)),
            (std::vector<std::string>{
                "world.instance[0].transform: expected (0.8775826, 0, 0, 0, 0, "
                "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), got (0.7316889, 0, 0, 0, 0, "
                "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)",
                "world.instance[1].transform: expected (0.5403023, 0, 0, 0, 0, "
                "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), got (0.0707372, 0, 0, 0, 0, "
                "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)"}));
  for (const char *pattern :
       {"world.instance[*].transform", "world.instance.transform"}) {
    const DiffResult result = diffTexts(run1, run2, ignoring({pattern}));
    EXPECT_EQ(result.status, 0) << pattern << "\n" << result.report();
  }
  // Only the instance named by its index is left out.
  EXPECT_EQ(messages(diffTexts(run1, run2,
                               ignoring({"world.instance[0].transform"}))),
            (std::vector<std::string>{
                "world.instance[1].transform: expected (0.5403023, 0, 0, 0, 0, "
                "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), got (0.0707372, 0, 0, 0, 0, "
                "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)"}));
}

TEST(Ignore, LeavesOutOnlyWhatItNames)
{
  const std::string expected = spinningScene("1", "1");
  const std::string changed = spinningScene("1", "1", "0.75", "(0, 1, 0)");
  struct
  {
    std::vector<std::string> ignored;
    std::vector<std::string> messages;
  } cases[] = {
      {{"world.instance[*].transform"},
       {"world.instance[0].group.surface[0].geometry.radius: expected 0.5, "
        "got 0.75",
        "world.instance[0].group.surface[0].material.color: expected (1, 0, "
        "0), got (0, 1, 0)"}},
      // An object left out is not walked into.
      {{"world.instance.group.surface.geometry"},
       {"world.instance[0].group.surface[0].material.color: expected (1, 0, "
        "0), got (0, 1, 0)"}},
      // So is an element of an ordered object array.
      {{"world.instance[0].group.surface[0]"}, {}},
      // A pattern that is no path of the scene leaves everything in.
      {{"world.instance.radius"},
       {"world.instance[0].group.surface[0].geometry.radius: expected 0.5, "
        "got 0.75",
        "world.instance[0].group.surface[0].material.color: expected (1, 0, "
        "0), got (0, 1, 0)"}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(messages(diffTexts(expected, changed, ignoring(c.ignored))),
              c.messages)
        << c.ignored[0];
  }
}

TEST(Ignore, FixedPathsToo)
{
  const std::string e = spinningScene("1", "1") + "warnings {\n  one\n}\n";
  std::string a = spinningScene("1", "1") + "warnings {\n  two\n}\n";
  a.replace(a.find("anariCommitParameters 2"), 23, "anariCommitParameters 5");
  EXPECT_EQ(messages(diffTexts(e, a)),
            (std::vector<std::string>{
                "warnings[0]: expected one, got two",
                "calls.anariCommitParameters: expected 2, got 5"}));
  EXPECT_EQ(messages(diffTexts(e, a, ignoring({"warnings[*]"}))),
            (std::vector<std::string>{
                "calls.anariCommitParameters: expected 2, got 5"}));
  EXPECT_EQ(diffTexts(e, a, ignoring({"warnings", "calls"})).status, 0);
}

DiffOptions tolerating(std::vector<PathTolerance> rules, double absTol = 0)
{
  DiffOptions options;
  options.absTol = absTol;
  options.pathTolerances = std::move(rules);
  return options;
}

TEST(PathTolerances, TheMostSpecificPatternWins)
{
  const std::string expected = spinningScene("1", "1", "0.5", "(1, 0, 0)");
  const std::string actual = spinningScene("1", "1", "0.51", "(1, 0.05, 0)");
  const std::string radius = "world.instance[0].group.surface[0].geometry."
                             "radius: expected 0.5, got 0.51";
  const std::string color = "world.instance[0].group.surface[0].material."
                            "color: expected (1, 0, 0), got (1, 0.05, 0)";
  struct
  {
    std::vector<PathTolerance> rules;
    double absTol;
    std::vector<std::string> messages;
  } cases[] = {
      {{}, 0, {radius, color}},
      {{}, 0.1, {}},
      // Below a pattern's path.
      {{{"world.instance.group.surface", 0.1, 0, 0}}, 0, {}},
      {{{"world.instance.group.surface.geometry", 0.1, 0, 0}}, 0, {color}},
      // A rule's tolerances replace the global ones where it holds.
      {{{"world.instance.group.surface.material", 0, 0, 0}}, 0.1, {color}},
      // More segments win, whatever the order.
      {{{"world.instance.group.surface.material.color", 0.1, 0, 0},
        {"world.instance.group.surface", 0, 0, 0}},
       0,
       {radius}},
      {{{"world.instance.group.surface", 0, 0, 0},
        {"world.instance.group.surface.material.color", 0.1, 0, 0}},
       0,
       {radius}},
      // At equal length an index beats a wildcard.
      {{{"world.instance[0].group.surface", 0.1, 0, 0},
        {"world.instance[*].group.surface", 0, 0, 0}},
       0,
       {}},
      // Then the later rule wins.
      {{{"world.instance.group.surface", 0.1, 0, 0},
        {"world.instance.group.surface", 0, 0, 0}},
       0,
       {radius, color}},
      // Relative tolerance: 0.01 of 0.51 covers 0.5 but 0.01 of 1 not 0.05.
      {{{"world", 0, 0.02, 0}}, 0, {color}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(
        messages(diffTexts(expected, actual, tolerating(c.rules, c.absTol))),
        c.messages);
}

TEST(PathTolerances, HoldForArrayElements)
{
  const std::string head =
      "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
      "world@0 {\n  geometry ANARI_ARRAY1D array1d@0\n}\n"
      "array1d@0 {\n  elementType ANARI_FLOAT32_VEC3\n  dimensions (2)\n"
      "  data [\n    (0, 0, 0)\n";
  const std::string e = head + "    (1, 1, 1)\n  ]\n}\n";
  const std::string a = head + "    (1, 1.001, 1)\n  ]\n}\n";
  EXPECT_EQ(diffTexts(e, a).status, 1);
  EXPECT_EQ(
      diffTexts(e, a, tolerating({{"world.geometry", 0.01, 0, 0}})).status, 0);
  EXPECT_EQ(diffTexts(e, a, tolerating({{"world.light", 0.01, 0, 0}})).status,
            1);
}

TEST(UnorderedPatterns, ThoseThatMatchNothingAreTold)
{
  const std::string scene = spinningScene("1", "1");
  DiffOptions options;
  options.unorderedArrays = {"world.surface", "world.instance",
                             "world.instance.group.surface", "world.instanc"};
  const DiffResult result = diffTexts(scene, scene, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.unusedUnorderedPatterns,
            (std::vector<std::string>{"world.surface", "world.instanc"}));
  options.allArraysUnordered = true;
  EXPECT_EQ(diffTexts(scene, scene, options).unusedUnorderedPatterns,
            (std::vector<std::string>{"world.surface", "world.instanc"}));
}

TEST(CallNames, OnlyCallsMadeOnOneSideDiffer)
{
  const std::string e = spinningScene("1", "1");
  std::string a = e;
  a.replace(a.find("total 3"), 7, "total 9");
  a.replace(a.find("anariCommitParameters 2"), 23,
            "anariCommitParameters 7\n  anariNewSampler 1");
  a.replace(a.find("anariRenderFrame 1"), 18, "anariRenderFrame 0");
  DiffOptions options;
  EXPECT_EQ(messages(diffTexts(e, a, options)),
            (std::vector<std::string>{
                "calls.total: expected 3, got 9",
                "calls.anariCommitParameters: expected 2, got 7",
                "calls.anariNewSampler: expected 0, got 1",
                "calls.anariRenderFrame: expected 1, got 0"}));
  options.callNamesOnly = true;
  EXPECT_EQ(
      messages(diffTexts(e, a, options)),
      (std::vector<std::string>{"calls.anariNewSampler: expected 0, got 1",
                                "calls.anariRenderFrame: expected 1, got 0"}));
}

TEST(PathPattern, WellFormedPatterns)
{
  using anari::velcomp::isPathPattern;
  for (const char *good :
       {"world", "world.instance[*].transform", "world.surface[12]",
        "world.surface[0].geometry.vertex.position", "calls.total",
        "warnings[3]", "x.@subtype", "world.surface[1][*]"})
    EXPECT_TRUE(isPathPattern(good)) << good;
  for (const char *bad :
       {"", ".", "world.", ".world", "world..surface", "world[", "world[]",
        "world[x]", "world[1]x", "world[1]x[2]", "world[1][", "world]", "[1]",
        "world[-1]", "world[1234567890123456789]",
        // A wildcard stands only for an index.
        "world.*", "**.color", "*", "world.surf*", "world[*]*"})
    EXPECT_FALSE(isPathPattern(bad)) << bad;
}

} // namespace
