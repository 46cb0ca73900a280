/*
 * Runs the capture diff on small captures held in memory and pins its exact results: status,
 * total, error text and the wording and path of each difference. Most tests start from one scene
 * text, change a fragment of it on one or both sides, and hand the two texts to diffTexts. A few
 * build Capture values themselves and call diffCaptures, where the header line of the capture
 * matters. The expected strings are literal, so a change of wording or of walk order in the engine
 * shows up here. The shared texts are constants, and no test depends on another having run.
 */
#include "CaptureFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
using Lines = std::vector<std::string>;

// The edits below search this text for fragments, so its spacing and the order of its blocks are
// part of the tests. It has 37 lines, a number that the duplicate ID test relies on. Both surfaces
// use material@0 but have geometries of their own, which differ only in their radius.
const std::string kScene = R"(frame@0 {
  camera ANARI_CAMERA camera@0
  size ANARI_UINT32_VEC2 (640, 480)
  world ANARI_WORLD world@0
}
camera@0 "perspective" {
  position ANARI_FLOAT32_VEC3 (0, 0, 5)
  name ANARI_STRING "main"
}
world@0 {
  surface ANARI_ARRAY1D array1d@0
}
array1d@0 {
  elementType ANARI_SURFACE
  dimensions (2)
  data [
    surface@0
    surface@1
  ]
}
surface@0 {
  geometry ANARI_GEOMETRY geometry@0
  material ANARI_MATERIAL material@0
}
surface@1 {
  geometry ANARI_GEOMETRY geometry@1
  material ANARI_MATERIAL material@0
}
geometry@0 "sphere" {
  radius ANARI_FLOAT32 1
}
geometry@1 "sphere" {
  radius ANARI_FLOAT32 2
}
material@0 "matte" {
  color ANARI_FLOAT32_VEC3 (0.8, 0.8, 0.8)
}
)";

// The scene with one text replaced; the text must be there.
std::string replaced(const std::string &text, const std::string &from,
                     const std::string &to)
{
  // Only the first occurrence is replaced, so a fragment that appears more than once has to be
  // made longer until its first hit is the intended one.
  const size_t at = text.find(from);
  // An ASSERT macro returns void and can't be used in a function that returns a string. The
  // failure is therefore recorded here and the text returned unchanged below, because replace() at
  // npos would throw.
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos)
    return text;
  std::string result = text;
  result.replace(at, from.size(), to);
  return result;
}

TEST(Engine, IdenticalCapturesMatch)
{
  const DiffResult result = diffTexts(kScene, kScene);
  EXPECT_EQ(result.status, Outcome::Match);
  EXPECT_EQ(result.total, 0u);
  EXPECT_TRUE(result.differences.empty());
}

// Objects are paired by where they are reached, not by ID. Position 0 of the surface array holds
// surface@0 in one text and surface@1 in the other, but both lead to a sphere of radius 1. The ID
// surface@0 exists on both sides and means a different surface on each.
TEST(Engine, RenumberedObjectsMatch)
{
  // Same graph, every ID different, blocks in another order.
  const std::string renumbered = R"(material@4 "matte" {
  color ANARI_FLOAT32_VEC3 (0.8, 0.8, 0.8)
}
frame@3 {
  camera ANARI_CAMERA camera@2
  size ANARI_UINT32_VEC2 (640, 480)
  world ANARI_WORLD world@8
}
geometry@7 "sphere" {
  radius ANARI_FLOAT32 1
}
camera@2 "perspective" {
  position ANARI_FLOAT32_VEC3 (0, 0, 5)
  name ANARI_STRING "main"
}
world@8 {
  surface ANARI_ARRAY1D array1d@5
}
array1d@5 {
  elementType ANARI_SURFACE
  dimensions (2)
  data [
    surface@1
    surface@0
  ]
}
surface@1 {
  geometry ANARI_GEOMETRY geometry@7
  material ANARI_MATERIAL material@4
}
surface@0 {
  material ANARI_MATERIAL material@4
  geometry ANARI_GEOMETRY geometry@2
}
geometry@2 "sphere" {
  radius ANARI_FLOAT32 2
}
)";
  const DiffResult result = diffTexts(kScene, renumbered);
  EXPECT_EQ(result.status, Outcome::Match) << result.report();
}

struct ChangeCase
{
  // Becomes part of the test's name, so it must be unique in the suite and made of letters, digits
  // and underscores.
  const char *label;
  std::string expected;
  std::string actual;
  // All messages in the order reported; empty when the two captures must match.
  Lines lines;
};

class SceneChanges : public testing::TestWithParam<ChangeCase>
{
};

// Checks the kept messages, the total and the exit status together, so each case must also stay
// within the default limit on kept differences.
TEST_P(SceneChanges, AreReportedAtTheirPath)
{
  const DiffResult result = diffTexts(GetParam().expected, GetParam().actual);
  EXPECT_EQ(messages(result), GetParam().lines);
  EXPECT_EQ(result.total, GetParam().lines.size());
  EXPECT_EQ(exitStatus(result.status), GetParam().lines.empty() ? 0 : 1);
}

// Reaches from the block header into the next line. A plain geometry@0 would first hit the
// reference inside surface@0 instead of the block that carries the subtype.
const std::string kSphereOne = "geometry@0 \"sphere\" {\n  radius";

// Some cases change more than they report. In typeChanged the width also goes from 640 to 64, yet
// only the type is named. In sharedAgainstDistinct both sides have radius 1 at surface[1], so
// sharing is the sole difference, and the expected side's geometry@1, now referred to by nothing,
// gives no message. The frameReachedAgain case makes a cycle from the camera back to the frame,
// which the walk must end; the root has no path and is called "the frame".
INSTANTIATE_TEST_SUITE_P(
    Engine, SceneChanges,
    testing::Values(
        ChangeCase{"floatValue",
                   kScene,
                   replaced(kScene, "(0, 0, 5)", "(0, 0, 6)"),
                   {"camera.position: expected (0, 0, 5), got (0, 0, 6)"}},
        ChangeCase{"stringValue",
                   kScene,
                   replaced(kScene, "\"main\"", "\"side\""),
                   {"camera.name: expected \"main\", got \"side\""}},
        ChangeCase{
            "objectAgainstNull",
            kScene,
            replaced(kScene, "ANARI_CAMERA camera@0", "ANARI_CAMERA null"),
            {"camera: expected a camera \"perspective\", got null"}},
        ChangeCase{
            "nullAgainstObject",
            replaced(kScene, "ANARI_CAMERA camera@0", "ANARI_CAMERA null"),
            kScene,
            {"camera: expected null, got a camera \"perspective\""}},
        ChangeCase{"nullAgainstNull",
                   replaced(kScene, "ANARI_WORLD world@0", "ANARI_WORLD null"),
                   replaced(kScene, "ANARI_WORLD world@0", "ANARI_WORLD null"),
                   {}},
        ChangeCase{
            "parameterOnlyInActual",
            kScene,
            replaced(kScene, "  name", "  fovy ANARI_FLOAT32 0.5\n  name"),
            {"camera.fovy: expected <absent>, got ANARI_FLOAT32 0.5"}},
        ChangeCase{
            "parameterOnlyInExpected",
            kScene,
            replaced(kScene, "  name ANARI_STRING \"main\"\n", ""),
            {"camera.name: expected ANARI_STRING \"main\", got <absent>"}},
        ChangeCase{
            "typeChanged",
            kScene,
            replaced(kScene, "ANARI_UINT32_VEC2 (640", "ANARI_INT32_VEC2 (64"),
            {"size: expected type ANARI_UINT32_VEC2, got ANARI_INT32_VEC2"}},
        ChangeCase{
            "subtypeChanged",
            kScene,
            replaced(kScene, kSphereOne, "geometry@0 \"cone\" {\n  radius"),
            {"world.surface[0].geometry.@subtype: expected \"sphere\", got "
             "\"cone\""}},
        ChangeCase{
            "subtypeDropped",
            kScene,
            replaced(kScene, kSphereOne, "geometry@0 {\n  radius"),
            {"world.surface[0].geometry.@subtype: expected \"sphere\", got "
             "<none>"}},
        ChangeCase{"listOrder",
                   replaced(kScene, "  name",
                            "  tags ANARI_STRING_LIST [\n \"a\"\n \"b\"\n ]\n"
                            "  name"),
                   replaced(kScene, "  name",
                            "  tags ANARI_STRING_LIST [\n \"b\"\n \"a\"\n ]\n"
                            "  name"),
                   {"camera.tags: expected ANARI_STRING_LIST [\"a\", \"b\"], "
                    "got ANARI_STRING_LIST [\"b\", \"a\"]"}},
        ChangeCase{"sharedAgainstDistinct",
                   replaced(kScene, "geometry ANARI_GEOMETRY geometry@1",
                            "geometry ANARI_GEOMETRY geometry@0"),
                   replaced(kScene, "radius ANARI_FLOAT32 2",
                            "radius ANARI_FLOAT32 1"),
                   {"world.surface[1].geometry: expected the object also at "
                    "world.surface[0].geometry, got another object"}},
        ChangeCase{
            "distinctAgainstShared",
            replaced(kScene, "radius ANARI_FLOAT32 2",
                     "radius ANARI_FLOAT32 1"),
            replaced(kScene, "geometry ANARI_GEOMETRY geometry@1",
                     "geometry ANARI_GEOMETRY geometry@0"),
            {"world.surface[1].geometry: expected another object, got the "
             "object also at world.surface[0].geometry"}},
        ChangeCase{
            "frameReachedAgain",
            replaced(kScene, "  name", "  owner ANARI_FRAME frame@0\n  name"),
            replaced(kScene, "  name", "  owner ANARI_FRAME camera@0\n  name"),
            {"camera.owner: expected the object also at the frame, got "
             "another object"}}),
    [](const auto &info) { return std::string(info.param.label); });

struct PhraseCase
{
  // The block header up to its brace: the ID and, if there is one, the quoted subtype.
  const char *header;
  const char *phrase;
};

class DescribePhrase : public testing::TestWithParam<PhraseCase>
{
};

TEST_P(DescribePhrase, NamesKindAndSubtype)
{
  // With null on the expected side, the message has to describe the whole object on the other side
  // by its phrase.
  const std::string expected = "frame@0 {\n  x ANARI_OBJECT null\n}\n";
  const std::string object = std::string(GetParam().header);
  // An array block has its fields; the others may be empty.
  const std::string body =
      object.compare(0, 5, "array") == 0
          ? "  elementType ANARI_INT32\n  dimensions (0)\n  data [\n  ]\n"
          : "";
  // The word "thing" holds the place of the reference until the ID is known. It stands in the
  // frame block, ahead of the object's own block, so the first hit is the right one.
  const std::string actual =
      "frame@0 {\n  x ANARI_OBJECT thing\n}\n" + object + " {\n" + body + "}\n";
  // Without a subtype there is no space; find() then gives npos and substr() returns the whole
  // header, as for "world@1".
  const std::string id = object.substr(0, object.find(' '));
  const DiffResult result = diffTexts(expected, replaced(actual, "thing", id));
  EXPECT_EQ(messages(result),
            Lines{"x: expected null, got " + std::string(GetParam().phrase)});
}

// The article follows the first letter of the kind: "an" for instance and array1d, "a" for
// geometry and world. The ID "@5" has nothing before the @, so its phrase is "a " with the space
// left at the end.
INSTANTIATE_TEST_SUITE_P(
    Engine, DescribePhrase,
    testing::Values(
        PhraseCase{"instance@0 \"transform\"", "an instance \"transform\""},
        PhraseCase{"geometry@2 \"sphere\"", "a geometry \"sphere\""},
        PhraseCase{"world@1", "a world"}, PhraseCase{"array1d@0", "an array1d"},
        PhraseCase{"@5", "a "}));

TEST(Engine, KeepsTheFirstDifferencesInWalkOrderAndCountsAll)
{
  std::string actual = replaced(kScene, "(640, 480)", "(1, 1)");
  actual = replaced(actual, "(0, 0, 5)", "(0, 0, 6)");
  actual = replaced(actual, "\"main\"", "\"side\"");
  actual = replaced(actual, "radius ANARI_FLOAT32 2", "radius ANARI_FLOAT32 3");
  // Both surfaces use this material, but its change counts once: size, position, name, radius and
  // colour make the five expected below.
  actual = replaced(actual, "(0.8, 0.8, 0.8)", "(1, 0.8, 0.8)");
  DiffOptions options;
  options.maxDifferences = 2;
  const DiffResult result = diffTexts(kScene, actual, options);
  EXPECT_EQ(result.status, Outcome::Differ);
  EXPECT_EQ(result.total, 5u);
  // The name comes before the position although the scene lists the position first, and both come
  // before the frame's size.
  EXPECT_EQ(messages(result),
            (Lines{"camera.name: expected \"main\", got \"side\"",
                   "camera.position: expected (0, 0, 5), got (0, 0, 6)"}));

  // Zero means keep none, not no limit; status and total are still worked out in full.
  options.maxDifferences = 0;
  const DiffResult none = diffTexts(kScene, actual, options);
  EXPECT_EQ(none.status, Outcome::Differ);
  EXPECT_EQ(none.total, 5u);
  EXPECT_TRUE(none.differences.empty());
}

TEST(Engine, UndefinedReferenceIsAnErrorWithoutDifferences)
{
  // A real difference next to the bad reference, to show that an error leaves no partial result
  // behind.
  std::string actual = replaced(kScene, "(0, 0, 5)", "(0, 0, 6)");
  actual = replaced(actual, "geometry ANARI_GEOMETRY geometry@1",
                    "geometry ANARI_GEOMETRY geometry@9");
  const DiffResult result = diffTexts(kScene, actual);
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(
      result.error,
      "the actual capture refers to 'geometry@9', which it does not define");
  EXPECT_EQ(result.total, 0u);
  EXPECT_TRUE(result.differences.empty());

  // The same texts with the sides swapped: the message must now blame the expected capture.
  const DiffResult expectedSide = diffTexts(actual, kScene);
  EXPECT_EQ(expectedSide.errorKind, anari::velcomp::ErrorKind::BadCapture);
  EXPECT_EQ(expectedSide.error,
            "the expected capture refers to 'geometry@9', which it does not "
            "define");
}

TEST(Engine, ParseErrorsNameTheirSide)
{
  // Calls diffCaptures directly, since a Capture with empty text lacks the header line that the
  // text helpers supply.
  const DiffResult expectedBad =
      anari::velcomp::diffCaptures(Capture{}, inMemory(kScene), {});
  EXPECT_EQ(expectedBad.status, Outcome::Error);
  EXPECT_EQ(expectedBad.error,
            "the expected capture: not a capture: the first line is not "
            "'anari-capture <version>'");

  const DiffResult actualBad = diffTexts(kScene, kScene + "geometry@0 {\n}\n");
  EXPECT_EQ(actualBad.status, Outcome::Error);
  EXPECT_EQ(actualBad.errorKind, anari::velcomp::ErrorKind::BadCapture);
  EXPECT_EQ(actualBad.error,
            "the actual capture: line 39: the ID 'geometry@0' is used twice");
}

// Puts a device block before the scene. The names are inserted as they are, so callers pass them
// with their quotes.
std::string withDevice(const std::vector<std::string> &extensions)
{
  std::string text = "device {\n  extensions ANARI_STRING_LIST [\n";
  for (const auto &name : extensions)
    text += "    " + name + "\n";
  return text + "  ]\n}\n" + kScene;
}

TEST(Engine, ExtensionsAreComparedAsSortedMultisets)
{
  // Sorted, the sides are A A B D and A B C. One A and the B pair up, leaving A and D on the
  // expected side and C on the actual side. The expected leftovers come first, so D is reported
  // before C.
  const DiffResult result =
      diffTexts(withDevice({"\"B\"", "\"A\"", "\"A\"", "\"D\""}),
                withDevice({"\"C\"", "\"A\"", "\"B\""}));
  EXPECT_EQ(messages(result),
            (Lines{"device.extensions: expected \"A\", got <absent>",
                   "device.extensions: expected \"D\", got <absent>",
                   "device.extensions: expected <absent>, got \"C\""}));
  EXPECT_EQ(exitStatus(diffTexts(withDevice({"\"B\"", "\"A\""}),
                                 withDevice({"\"A\"", "\"B\""}))
                           .status),
            0);
}

TEST(Engine, WarningsAreComparedByPosition)
{
  // Both sides contain "two", but at different positions, so it isn't matched up: index 0 compares
  // "one" with "two", and index 1 has no partner.
  const DiffResult result =
      diffTexts(kScene + "warnings {\n  \"one\"\n  \"two\"\n}\n",
                kScene + "warnings {\n  \"two\"\n}\n");
  EXPECT_EQ(messages(result),
            (Lines{"warnings[0]: expected \"one\", got \"two\"",
                   "warnings[1]: expected \"two\", got <absent>"}));
}

const std::string kCallsA =
    "calls {\n  total 5\n  anariNewFrame 1\n  anariRenderFrame 4\n}\n";
// The named counts add up to 5 while the total says 6: the total is compared as written, not
// summed from the names. The line for anariRenderFrame has moved but is equal, so it gives no
// message.
const std::string kCallsB =
    "calls {\n  anariRenderFrame 4\n  total 6\n  anariNewWorld 1\n}\n";

TEST(Engine, CallCountsCompareTotalFirstThenNamesWithZeroForAbsent)
{
  const DiffResult result = diffTexts(kCallsA + kScene, kCallsB + kScene);
  EXPECT_EQ(messages(result),
            (Lines{"calls.total: expected 5, got 6",
                   "calls.anariNewFrame: expected 1, got 0",
                   "calls.anariNewWorld: expected 0, got 1"}));

  DiffOptions ignore;
  ignore.compareCalls = false;
  EXPECT_EQ(diffTexts(kCallsA + kScene, kCallsB + kScene, ignore).status,
            Outcome::Match);
}

TEST(Engine, VersionOneCaptureHasNoCallCounts)
{
  Capture withCalls = inMemory(kCallsA + kScene);
  Capture versionOne;
  versionOne.text = "anari-capture 1\n" + kScene;

  // A side without counts yields a single message for the whole block. Its counts aren't taken as
  // zero, unlike a single name that is absent from a calls block.
  DiffResult result = anari::velcomp::diffCaptures(withCalls, versionOne, {});
  EXPECT_EQ(
      messages(result),
      Lines{"calls: the actual capture has no call counts (format version "
            "1)"});
  result = anari::velcomp::diffCaptures(versionOne, withCalls, {});
  EXPECT_EQ(
      messages(result),
      Lines{"calls: the expected capture has no call counts (format version "
            "1)"});

  DiffOptions ignore;
  ignore.compareCalls = false;
  EXPECT_EQ(
      exitStatus(
          anari::velcomp::diffCaptures(withCalls, versionOne, ignore).status),
      0);
  // When neither side has counts there is nothing to report, even with call comparison on.
  EXPECT_EQ(anari::velcomp::diffCaptures(versionOne, versionOne, {}).status,
            Outcome::Match);
}

TEST(Engine, FloatParametersUseTheTolerances)
{
  // 5.0000005 names the float next to 5.
  const std::string actual = replaced(kScene, "(0, 0, 5)", "(0, 0, 5.0000005)");
  // Without tolerances the two differ. Floats near 5 are about 4.8e-7 apart, which is inside the
  // absolute tolerance of 1e-6 set next.
  EXPECT_EQ(diffTexts(kScene, actual).status, Outcome::Differ);
  DiffOptions options;
  options.absTol = 1e-6;
  EXPECT_EQ(diffTexts(kScene, actual, options).status, Outcome::Match);
  // Items that are no numbers make no capture.
  const std::string word = replaced(kScene, "(0, 0, 5)", "(0, x, 5)");
  // The same bad text on both sides is still an error, so equal texts don't get past the parsing.
  EXPECT_EQ(diffTexts(word, word, options).status, Outcome::Error);
  EXPECT_EQ(diffTexts(kScene, word, options).status, Outcome::Error);
}

} // namespace
