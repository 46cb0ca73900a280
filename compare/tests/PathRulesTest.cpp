// Path rules: what --ignore leaves out and which tolerances --tol sets where,
// unused --unordered-array patterns, and call counts compared by name only.

#include "CaptureFixtures.h"
#include "PathPattern.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace velcomp_test;
using anari::velcomp::PathTolerance;

// Two instances of one group, each with a transform as a spinning scene sets
// it from the clock; the group's surface has a float radius geometry.
std::string spinningScene(const std::string &angle0, const std::string &angle1,
                          const std::string &radius = "0.5",
                          const std::string &color = "(1, 0, 0)")
{
  // Both instances refer to group@0, and the tests expect a difference inside the group once,
  // under instance[0]. Other tests edit this text by searching for literal pieces such as
  // "anariCommitParameters 2" or "total 3", so a count or spelling changed here must be changed
  // there too.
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
    EXPECT_EQ(result.status, Outcome::Match) << pattern << "\n"
                                             << result.report();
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
  // The angles are equal in both scenes, so the transform pattern below is a valid path that hides
  // nothing, and the two differences come from the shared group: the radius, 0.5 to 0.75, and the
  // color.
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
  // The length 23 is that of "anariCommitParameters 2": 21 letters, a space and a digit. If the
  // scene stopped holding that text, find would return npos and replace would throw
  // std::out_of_range.
  a.replace(a.find("anariCommitParameters 2"), 23, "anariCommitParameters 5");
  EXPECT_EQ(messages(diffTexts(e, a)),
            (std::vector<std::string>{
                "warnings[0]: expected one, got two",
                "calls.anariCommitParameters: expected 2, got 5"}));
  EXPECT_EQ(messages(diffTexts(e, a, ignoring({"warnings[*]"}))),
            (std::vector<std::string>{
                "calls.anariCommitParameters: expected 2, got 5"}));
  EXPECT_EQ(diffTexts(e, a, ignoring({"warnings", "calls"})).status,
            Outcome::Match);
}

DiffOptions tolerating(std::vector<PathTolerance> rules, double absTol = 0)
{
  // Each rule is a pattern, an absolute tolerance, a relative one and a further number that the
  // cases here leave at 0. The global absolute tolerance is set as well, so that a case can show a
  // rule overriding it.
  DiffOptions options;
  options.absTol = absTol;
  options.pathTolerances = std::move(rules);
  return options;
}

TEST(PathTolerances, TheMostSpecificPatternWins)
{
  // The radius is off by 0.01 and one color component by 0.05, so an absolute tolerance of 0.1
  // covers both and 0 covers neither. The relative case uses 0.02: 0.02 of 0.51 is 0.0102 and
  // covers the radius, while 0.02 of even the largest color component, 1, is less than 0.05.
  const std::string expected = spinningScene("1", "1", "0.5", "(1, 0, 0)");
  const std::string actual = spinningScene("1", "1", "0.51", "(1, 0.05, 0)");
  const std::string radius = "world.instance[0].group.surface[0].geometry."
                             "radius: expected 0.5, got 0.51";
  const std::string color = "world.instance[0].group.surface[0].material."
                            "color: expected (1, 0, 0), got (1, 0.05, 0)";
  struct
  {
    // The position in this list matters when two patterns are equally specific, as the case with
    // the same pattern twice shows: its later rule of 0 wins over 0.1, and both messages come
    // back.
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
  // The text stops inside the data list, after element 0, so each side adds its own element 1 and
  // closes the blocks. The elements differ by 0.001 in one component, well inside the 0.01 given
  // to the whole array.
  const std::string head =
      "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
      "world@0 {\n  geometry ANARI_ARRAY1D array1d@0\n}\n"
      "array1d@0 {\n  elementType ANARI_FLOAT32_VEC3\n  dimensions (2)\n"
      "  data [\n    (0, 0, 0)\n";
  const std::string e = head + "    (1, 1, 1)\n  ]\n}\n";
  const std::string a = head + "    (1, 1.001, 1)\n  ]\n}\n";
  EXPECT_EQ(diffTexts(e, a).status, Outcome::Differ);
  EXPECT_EQ(
      diffTexts(e, a, tolerating({{"world.geometry", 0.01, 0, 0}})).status,
      Outcome::Match);
  EXPECT_EQ(
      exitStatus(
          diffTexts(e, a, tolerating({{"world.light", 0.01, 0, 0}})).status),
      1);
}

// A float array a of three elements whose element 1 differs by 0.5, inline
// or in a blob.
struct FloatArray
{
  Capture expected, actual;
};

FloatArray floatArray(bool blob)
{
  // Builds one side. The name is used for the blob form alone, where the text refers to the bytes
  // by it, so the key in blobs and the name in the text have to agree.
  const auto capture = [&](float middle, const char *name) {
    const std::string head = "frame@0 {\n  a ANARI_ARRAY1D array1d@0\n}\n"
                             "array1d@0 {\n  elementType ANARI_FLOAT32\n"
                             "  dimensions (3)\n";
    Capture c;
    if (blob) {
      const float values[] = {1, middle, 3};
      std::vector<uint8_t> bytes(sizeof(values));
      std::memcpy(bytes.data(), values, sizeof(values));
      c.blobs[name] = bytes;
      c.text = captureText(head + "  count 3\n  blob " + name + "\n}\n");
    } else {
      // std::to_string(2.5f) gives "2.500000", and the first three characters keep "2.5"; for 2
      // they keep "2.0". This suits values with one digit before the point and at most one after
      // it.
      c.text = captureText(head + "  data [\n    1\n    " +
                           std::to_string(middle).substr(0, 3) +
                           "\n    3\n  ]\n}\n");
    }
    return c;
  };
  return {capture(2, "00000000000000a1"), capture(2.5f, "00000000000000b2")};
}

TEST(PathRules, HoldForTheElementsOfValueArrays)
{
  struct
  {
    const char *name;
    double absTol;
    std::vector<PathTolerance> tolerances;
    std::vector<std::string> ignored;
    // The exit status: 0 when the captures match, 1 when they differ. Element 1 is 2 against 2.5,
    // so a tolerance of 1 covers the gap of 0.5 and one of 0 does not.
    int status;
  } cases[] = {
      {"the array's own tolerance", 0, {{"a", 1, 0, 0}}, {}, 0},
      {"an element's rule beats the global tolerance",
       1,
       {{"a[1]", 0, 0, 0}},
       {},
       1},
      {"an element's rule beats the array's",
       0,
       {{"a", 1, 0, 0}, {"a[1]", 0, 0, 0}},
       {},
       1},
      {"whatever the order", 0, {{"a[1]", 0, 0, 0}, {"a", 1, 0, 0}}, {}, 1},
      {"another element's rule leaves it alone",
       0,
       {{"a", 1, 0, 0}, {"a[0]", 0, 0, 0}},
       {},
       0},
      {"an element's tolerance alone", 0, {{"a[1]", 1, 0, 0}}, {}, 0},
      {"an element's tolerance, another element",
       0,
       {{"a[2]", 1, 0, 0}},
       {},
       1},
      {"the element left out", 0, {}, {"a[1]"}, 0},
      {"another element left out", 0, {}, {"a[0]", "a[2]"}, 1},
      {"every element left out", 0, {}, {"a[*]"}, 0},
  };
  for (const bool blob : {false, true}) {
    const FloatArray pair = floatArray(blob);
    for (const auto &c : cases) {
      DiffOptions options;
      options.absTol = c.absTol;
      options.pathTolerances = c.tolerances;
      options.ignorePaths = c.ignored;
      const DiffResult result =
          anari::velcomp::diffCaptures(pair.expected, pair.actual, options);
      EXPECT_EQ(exitStatus(result.status), c.status)
          << c.name << (blob ? " (blob)" : " (inline)") << "\n"
          << result.report();
      // Guarded because at(0) throws on an empty list. Elements 0 and 2 are equal on both sides,
      // so the reported path has to be a[1], even when a rule names the whole array.
      if (result.status == Outcome::Differ) {
        EXPECT_EQ(result.differences.at(0).path, "a[1]") << c.name;
      }
    }
  }
}

// Surfaces 0 and 1 of an unordered array, listed the other way round in the
// actual capture, where surface 1 has another color.
std::string twoSurfaces(bool swapped, const std::string &color1)
{
  // Just the order of the references changes; the two surface blocks stay where they are. In the
  // expected capture both surfaces have color 0.5, so the id is what sets them apart.
  return worldWithSurfaces(
             swapped ? std::vector<std::string>{"surface@1", "surface@0"}
                     : std::vector<std::string>{"surface@0", "surface@1"}) +
         "surface@0 {\n  id ANARI_UINT32 0\n  color ANARI_FLOAT32 0.5\n}\n"
         "surface@1 {\n  id ANARI_UINT32 1\n  color ANARI_FLOAT32 " +
         color1 + "\n}\n";
}

TEST(PathRules, HoldInUnorderedArraysByTheExpectedIndex)
{
  // Expected lists surfaces 0 and 1, actual lists 1 and 0. Surface 0 finds its equal at actual
  // index 1, which leaves expected index 1 with actual index 0, written 1~0 in the path. Plain
  // indexes in a pattern mean the expected side, so [1] reaches this pair and [0] does not.
  const std::string e = twoSurfaces(false, "0.5");
  const std::string a = twoSurfaces(true, "0.75");
  struct
  {
    std::vector<std::string> ignored;
    std::vector<PathTolerance> tolerances;
    std::vector<std::string> messages;
  } cases[] = {
      {{}, {}, {"world.surface[1~0].color: expected 0.5, got 0.75"}},
      {{"world.surface[1].color"}, {}, {}},
      {{"world.surface[0].color"},
       {},
       {"world.surface[1~0].color: expected 0.5, got 0.75"}},
      {{}, {{"world.surface[1]", 0.5, 0, 0}}, {}},
      {{},
       {{"world.surface[0]", 0.5, 0, 0}},
       {"world.surface[1~0].color: expected 0.5, got 0.75"}},
      // An element left out takes the place of the one left over.
      {{"world.surface[1]"}, {}, {}},
      {{"world.surface[0]"},
       {},
       {"world.surface[1~0].color: expected 0.5, got 0.75"}},
      // The path of a pair, pasted back.
      {{"world.surface[1~0].color"}, {}, {}},
      {{}, {{"world.surface[1~0].color", 0.5, 0, 0}}, {}},
  };
  for (const auto &c : cases) {
    DiffOptions options;
    options.unorderedArrays = {"world.surface"};
    options.ignorePaths = c.ignored;
    options.pathTolerances = c.tolerances;
    const DiffResult result = diffTexts(e, a, options);
    EXPECT_EQ(messages(result), c.messages)
        << (c.ignored.empty() ? c.tolerances.at(0).pattern : c.ignored[0]);
    // A pattern counts as used once its place is reached, even if it hides nothing:
    // world.surface[0].color is not listed here although surface 0 has the same color on both
    // sides.
    EXPECT_TRUE(result.unusedIgnorePatterns.empty());
    EXPECT_TRUE(result.unusedTolerancePatterns.empty());
  }
}

TEST(PathRules, PatternsThatMatchNothingAreTold)
{
  // The scene is compared with itself and with one whose second transform differs. The lists of
  // unused patterns must be the same both times, so they tell what was reached, not what differed.
  const std::string scene = spinningScene("1", "1");
  std::string moved = spinningScene("1", "2");
  DiffOptions options;
  // Leaving out world.instance.group makes the longer patterns through the group unused, including
  // the color path that does exist in the scene. world.instance[2] is past the two instances, and
  // anariNewSampler is not among the calls. device.extensions counts as used although the scene
  // text has no such section, while warnings does not.
  options.ignorePaths = {
      "world.instance[*].group.surface.material.colour",
      "world.instance.group.surface[0].material.color",
      "world.instance[2]",
      "world.instance[1].transform",
      "world.instance.group.surface.geometry.@subtype",
      "world.instance.@elementType",
      "world.instance.group",
      "calls.anariCommitParameters",
      "calls.anariNewSampler",
      "warnings",
      "device.extensions",
  };
  options.pathTolerances = {{"camera.aspectt", 1, 0, 0},
                            {"world", 1, 0, 0},
                            {"world.instance[5]", 1, 0, 0}};
  for (const std::string &actual : {scene, moved}) {
    const DiffResult result = diffTexts(scene, actual, options);
    EXPECT_EQ(result.status, Outcome::Match) << result.report();
    // Below a place left out nothing is reached.
    EXPECT_EQ(result.unusedIgnorePatterns,
              (std::vector<std::string>{
                  "world.instance[*].group.surface.material.colour",
                  "world.instance.group.surface[0].material.color",
                  "world.instance[2]",
                  "world.instance.group.surface.geometry.@subtype",
                  "calls.anariNewSampler", "warnings"}));
    EXPECT_EQ(
        result.unusedTolerancePatterns,
        (std::vector<std::string>{"camera.aspectt", "world.instance[5]"}));
  }
}

// A chain of objects, each referring to the next; the last one's value
// is given.
std::string chain(size_t depth, const std::string &last)
{
  // With depth 2 and last "5", geometry@0 has a next and the value 1, and geometry@1 has the value
  // 5 and no next. A depth of 0 would leave the frame referring to an object that is not there.
  std::string text = "frame@0 {\n  next ANARI_GEOMETRY geometry@0\n}\n";
  for (size_t i = 0; i < depth; ++i) {
    text += "geometry@" + std::to_string(i) + " {\n";
    if (i + 1 < depth)
      text += "  next ANARI_GEOMETRY geometry@" + std::to_string(i + 1) + "\n";
    text += "  value ANARI_FLOAT32 " + (i + 1 < depth ? "1" : last) + "\n}\n";
  }
  return text;
}

TEST(PathRules, HoldAtTheEndOfADeepChain)
{
  const size_t depth = 20000;
  std::string last;
  // One "next." leads from the frame to geometry@0, and each further one leads one object on, so
  // 20000 of them end at geometry@19999, whose value differs. The path starts at the frame's
  // parameters, without a name for the frame.
  for (size_t i = 0; i < depth; ++i)
    last += "next.";
  last += "value";
  DiffOptions options;
  options.ignorePaths = {"next.next.colour"};
  // The values are 1 and 2, so the gap equals the tolerance of 1, and a match requires the limit
  // itself to be allowed.
  options.pathTolerances = {{last, 1, 0, 0}};
  const DiffResult result =
      diffTexts(chain(depth, "1"), chain(depth, "2"), options);
  EXPECT_EQ(result.status, Outcome::Match) << result.report();
  EXPECT_EQ(result.unusedIgnorePatterns,
            std::vector<std::string>{"next.next.colour"});
  EXPECT_TRUE(result.unusedTolerancePatterns.empty());
  // With the rule gone exactly one difference must remain, which shows that the walk does get to
  // the last object.
  options.pathTolerances.clear();
  EXPECT_EQ(diffTexts(chain(depth, "1"), chain(depth, "2"), options).total, 1u);
}

TEST(UnorderedPatterns, ThoseThatMatchNothingAreTold)
{
  const std::string scene = spinningScene("1", "1");
  DiffOptions options;
  // The world has no surface array of its own, and "world.instanc" is just the start of a name; a
  // name has to match in full. The other two reach arrays of the scene.
  options.unorderedArrays = {"world.surface", "world.instance",
                             "world.instance.group.surface", "world.instanc"};
  const DiffResult result = diffTexts(scene, scene, options);
  EXPECT_EQ(result.status, Outcome::Match);
  EXPECT_EQ(result.unusedUnorderedPatterns,
            (std::vector<std::string>{"world.surface", "world.instanc"}));
  // Treating all arrays as unordered makes the patterns needless, but those that match nothing
  // must still be told.
  options.allArraysUnordered = true;
  EXPECT_EQ(diffTexts(scene, scene, options).unusedUnorderedPatterns,
            (std::vector<std::string>{"world.surface", "world.instanc"}));
}

TEST(CallNames, OnlyCallsMadeOnOneSideDiffer)
{
  const std::string e = spinningScene("1", "1");
  std::string a = e;
  // The lengths 7, 23 and 18 are those of the texts searched for. The second replacement also adds
  // a line, indented like its neighbors, for a call that the expected side lacks.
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
  // By name, only whether a call was made counts: 2 against 7 and the total no longer differ,
  // while 0 against 1 and 1 against 0 still do. A listed count of 0 is the same as no call.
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
        "warnings[3]", "x.@subtype", "world.surface[1][*]",
        "world.surface[1~3].color"})
    EXPECT_TRUE(isPathPattern(good)) << good;
  // Brackets have to follow a name, be closed and hold something, and after them comes the end, a
  // dot or another bracket. That refuses "[1]", "world[" and "world[1]x". A negative index and one
  // of 19 digits are refused too.
  for (const char *bad :
       {"", ".", "world.", ".world", "world..surface", "world[", "world[]",
        "world[x]", "world[1]x", "world[1]x[2]", "world[1][", "world]", "[1]",
        "world[-1]", "world[1234567890123456789]",
        // A wildcard stands only for an index.
        "world.*", "**.color", "*", "world.surf*", "world[*]*",
        // A pair names its expected element by number.
        "world[*~3]", "world[1~]", "world[~3]", "world[1~*]", "world[1~3~4]"})
    EXPECT_FALSE(isPathPattern(bad)) << bad;
}

} // namespace
