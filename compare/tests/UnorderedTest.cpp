/*
 * Checks how two captures are compared when the order of an array's elements does not count.
 * Helpers write small scenes as capture text, diffTexts compares an expected with an actual one,
 * and the tests look at the status, the total or the exact messages. Elements with an exact
 * partner are paired first, the rest by trials within the tolerances, and what is left over is
 * reported. Many scenes therefore shift their values slightly and change their order, so that only
 * trials can match them. The path pattern tests come first, because patterns choose which arrays
 * are unordered.
 */
#include "CaptureFixtures.h"
#include "PathPattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
using anari::velcomp::kAnyIndex;
using anari::velcomp::patternMatches;
using anari::velcomp::segments;
using Lines = std::vector<std::string>;

TEST(PathPattern, SegmentsSplitNamesAndIndexes)
{
  // Indexes belong to the name before them, so three dots give four segments whatever the brackets
  // hold.
  const auto parts = segments("world.instance[12].group.surface[*]");
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[0].name, "world");
  EXPECT_TRUE(parts[0].indexes.empty());
  EXPECT_EQ(parts[1].name, "instance");
  EXPECT_EQ(parts[1].indexes, std::vector<int64_t>{12});
  EXPECT_EQ(parts[3].name, "surface");
  EXPECT_EQ(parts[3].indexes, std::vector<int64_t>{kAnyIndex});
  // A segment keeps a list of indexes because one name can carry several brackets.
  EXPECT_EQ(segments("data[3][*]")[0].indexes,
            (std::vector<int64_t>{3, kAnyIndex}));
  // The pair of an unordered array is known by its expected index.
  EXPECT_EQ(segments("surface[1~3]")[0].indexes, std::vector<int64_t>{1});
  // Empty text still gives one segment, and a trailing dot opens another, so the count here is the
  // number of dots plus one.
  EXPECT_EQ(segments("").size(), 1u);
  EXPECT_EQ(segments("a.").size(), 2u);
}

struct PatternCase
{
  const char *pattern;
  const char *path;
  bool match;
};

class Patterns : public testing::TestWithParam<PatternCase>
{
};

TEST_P(Patterns, MatchByNamesAndIndexes)
{
  EXPECT_EQ(
      patternMatches(segments(GetParam().pattern), segments(GetParam().path)),
      GetParam().match)
      << GetParam().pattern << " against " << GetParam().path;
}

// An index left out of the pattern fits any index in the path, and [*] also fits a path without
// one. A given number must be present and equal: instance[2] matches neither instance[3] nor plain
// instance. Patterns cover the whole path, so neither its beginning "world" nor its end "surface"
// is enough.
INSTANTIATE_TEST_SUITE_P(
    PathPattern, Patterns,
    testing::Values(PatternCase{"world.surface", "world.surface", true},
                    PatternCase{"world.surface[1]", "world.surface", false},
                    PatternCase{"world.surface[*]", "world.surface", true},
                    PatternCase{"world.instance.group.surface",
                                "world.instance[3].group.surface", true},
                    PatternCase{"world.instance[*].group.surface",
                                "world.instance[3].group.surface", true},
                    PatternCase{"world.instance[2].group.surface",
                                "world.instance[2].group.surface", true},
                    PatternCase{"world.instance[2].group.surface",
                                "world.instance[3].group.surface", false},
                    PatternCase{"world.instance[2].group.surface",
                                "world.instance.group.surface", false},
                    PatternCase{"world", "world.surface", false},
                    PatternCase{"a.data[1]", "a.data[1][4]", true},
                    PatternCase{"a.data[*][4]", "a.data[1][4]", true},
                    PatternCase{"a.data[*][4]", "a.data[1][3]", false},
                    PatternCase{"a.data[1][4]", "a.data[1]", false},
                    PatternCase{"surface", "world.surface", false}));

// Surfaces with one geometry each; an item "null" is a null element.
std::string surfaces(const Lines &radii, const std::string &prefix = "s")
{
  // The world text goes in front of these blocks on return. Tests that insert text before the
  // first closing brace rely on that order.
  std::string text;
  Lines ids;
  for (size_t i = 0; i < radii.size(); ++i) {
    if (radii[i] == "null") {
      // The null gets no blocks but still uses up its number: {"null", "1"} defines surface@s1 and
      // no surface@s0.
      ids.push_back("null");
      continue;
    }
    // Surface and geometry share the suffix, so tests can find the geometry of item 0 as
    // geometry@s0.
    const std::string n = prefix + std::to_string(i);
    ids.push_back("surface@" + n);
    // A tuple of radii has the vector type of its length.
    const size_t parts =
        radii[i].front() == '('
            ? size_t(std::count(radii[i].begin(), radii[i].end(), ',')) + 1
            : 1;
    // "(1, 5)" holds one comma, which makes two parts and the type ANARI_FLOAT32_VEC2. Items must
    // not be empty, as front() reads the first character.
    const std::string type = parts == 1
                                 ? "ANARI_FLOAT32"
                                 : "ANARI_FLOAT32_VEC" + std::to_string(parts);
    text += "surface@" + n + " {\n  geometry ANARI_GEOMETRY geometry@" + n +
            "\n}\ngeometry@" + n + " \"sphere\" {\n  radius " + type + " " +
            radii[i] + "\n}\n";
  }
  return worldWithSurfaces(ids) + text;
}

// With the default of 0 no absolute tolerance applies, so values that differ slightly stay
// different.
DiffOptions allUnordered(double absTol = 0)
{
  DiffOptions options;
  options.allArraysUnordered = true;
  options.absTol = absTol;
  return options;
}

TEST(Unordered, ReversedSurfacesMatchOnlyWhenUnordered)
{
  const std::string e = surfaces({"1", "2", "3"});
  const std::string a = surfaces({"3", "2", "1"});
  EXPECT_EQ(diffTexts(e, a, allUnordered()).status, Outcome::Match);
  // In order, the middle surfaces both have radius 2, so only the two outer ones are reported.
  EXPECT_EQ(messages(diffTexts(e, a)),
            (Lines{"world.surface[0].geometry.radius: expected 1, got 3",
                   "world.surface[2].geometry.radius: expected 3, got 1"}));
}

TEST(Unordered, PatternsSelectTheArray)
{
  const std::string e = surfaces({"1", "2", "3"});
  const std::string a = surfaces({"3", "2", "1"});
  // Each row pairs a pattern list with the exit status, 0 for a match and 1 for differences. The
  // path of the array has no index of its own, so surface[1] misses it, and "world" names only its
  // parent. One fitting pattern in the list is enough.
  for (const auto &[patterns, status] :
       std::vector<std::pair<Lines, int>>{{{"world.surface"}, 0},
                                          {{"world.surface[1]"}, 1},
                                          {{"world.surface[*]"}, 0},
                                          {{"other", "world.surface"}, 0},
                                          {{"world"}, 1}}) {
    DiffOptions options;
    options.unorderedArrays = patterns;
    EXPECT_EQ(exitStatus(diffTexts(e, a, options).status), status)
        << patterns.back();
  }
}

// Three instances, each with a group of two surfaces; actual groups hold
// their surfaces in reverse order.
std::string instances(bool reversed)
{
  // The instance array keeps its order in both variants; only the arrays inside the groups are
  // reversed.
  std::string text = "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
                     "world@0 {\n  instance ANARI_ARRAY1D array1d@9\n}\n"
                     "array1d@9 {\n  elementType ANARI_INSTANCE\n"
                     "  dimensions (3)\n  data [\n    instance@0\n"
                     "    instance@1\n    instance@2\n  ]\n}\n";
  for (int i = 0; i < 3; ++i) {
    const std::string n = std::to_string(i);
    const std::string first = "surface@" + n + "a";
    const std::string second = "surface@" + n + "b";
    // The ids join instance number and position, so instance 1 holds 11 and 12. A message thus
    // tells which group and which surface it came from.
    text +=
        "instance@" + n + " \"transform\" {\n  group ANARI_GROUP group@" + n +
        "\n}\ngroup@" + n + " {\n  surface ANARI_ARRAY1D array1d@" + n +
        "\n}\narray1d@" + n +
        " {\n  elementType ANARI_SURFACE\n  dimensions (2)\n  data [\n    " +
        (reversed ? second : first) + "\n    " + (reversed ? first : second) +
        "\n  ]\n}\n" + first + " {\n  id ANARI_UINT32 " + n + "1\n}\n" +
        second + " {\n  id ANARI_UINT32 " + n + "2\n}\n";
  }
  return text;
}

TEST(Unordered, PatternWithoutIndexCoversEveryInstance)
{
  DiffOptions every;
  every.unorderedArrays = {"world.instance.group.surface"};
  EXPECT_EQ(diffTexts(instances(false), instances(true), every).status,
            Outcome::Match);

  // Only the last group becomes unordered. The first two are still compared position by position
  // and give two messages each, while instance 2 gives none.
  DiffOptions third;
  third.unorderedArrays = {"world.instance[2].group.surface"};
  const DiffResult result = diffTexts(instances(false), instances(true), third);
  EXPECT_EQ(
      messages(result),
      (Lines{"world.instance[0].group.surface[0].id: expected 01, got 02",
             "world.instance[0].group.surface[1].id: expected 02, got 01",
             "world.instance[1].group.surface[0].id: expected 11, got 12",
             "world.instance[1].group.surface[1].id: expected 12, got 11"}));
}

TEST(Unordered, SecondPassMatchesWithinTolerance)
{
  // Radius 1 has an exact partner at actual index 1. That leaves expected index 1 and actual index
  // 0, about 2.4e-7 apart as floats, which the path of the second check writes as [1~0].
  const std::string e = surfaces({"1", "2"});
  const std::string a = surfaces({"2.0000002", "1"});
  EXPECT_EQ(diffTexts(e, a, allUnordered(1e-6)).status, Outcome::Match);
  // Without tolerance the two are left over, and explained as a pair.
  EXPECT_EQ(messages(diffTexts(e, a, allUnordered())),
            (Lines{"world.surface[1~0].geometry.radius: expected 2, got "
                   "2.0000002"}));
}

TEST(Unordered, MissingElementsAreNamedAfterTheDimensions)
{
  // Expected 1 and 3 find their partners at actual indexes 1 and 0, so only the 2 at expected
  // index 1 is left without one.
  EXPECT_EQ(
      messages(diffTexts(surfaces({"1", "2", "3"}), surfaces({"3", "1"}),
                         allUnordered())),
      (Lines{"world.surface.@dimensions: expected (3), got (2)",
             "world.surface[1]: no matching element, expected a surface"}));
  // Of two equal expected elements only the first finds the one actual.
  EXPECT_EQ(
      messages(
          diffTexts(surfaces({"1", "1"}), surfaces({"1"}), allUnordered())),
      (Lines{"world.surface.@dimensions: expected (2), got (1)",
             "world.surface[1]: no matching element, expected a surface"}));
}

TEST(Unordered, NullElementsPairWithNullElements)
{
  EXPECT_EQ(exitStatus(diffTexts(surfaces({"null", "1"}),
                                 surfaces({"1", "null"}), allUnordered())
                           .status),
            0);
  // A missing element is reported under its expected index, here 0 for the null.
  EXPECT_EQ(messages(diffTexts(surfaces({"null", "1"}), surfaces({"1"}),
                               allUnordered())),
            (Lines{"world.surface.@dimensions: expected (2), got (1)",
                   "world.surface[0]: no matching element, expected null"}));
  // An unexpected element is reported under its actual index, here 1.
  EXPECT_EQ(messages(diffTexts(surfaces({"1"}), surfaces({"1", "null"}),
                               allUnordered())),
            (Lines{"world.surface.@dimensions: expected (1), got (2)",
                   "world.surface[1]: unexpected element, null"}));
}

// "<opaque>" stands for a handle the capture does not follow: it matches
// only the same text, and is reported as that text, with or without the
// search for trial candidates (off while a path is left out).
TEST(Unordered, OpaqueElementsMatchOnlyOpaqueElements)
{
  // Items are whole references such as surface@0, and each one except the opaque marker gets a
  // block, so that the reference leads to an object.
  const auto opaque = [](const Lines &items) {
    std::string text = worldWithSurfaces(items);
    for (const std::string &item : items) {
      if (item != "<opaque>")
        text += item + " {\n  radius ANARI_FLOAT32 1\n}\n";
    }
    return text;
  };
  // Both settings must give the same messages, which shows that the opaque rule does not depend on
  // the candidate search.
  for (const bool searched : {true, false}) {
    DiffOptions options = allUnordered();
    if (!searched)
      options.ignorePaths = {"no.such.path"};
    // The two leftovers are not explained as a pair, unlike two surfaces that differ in a radius:
    // one counts as missing and the other as unexpected.
    EXPECT_EQ(messages(diffTexts(opaque({"<opaque>"}), opaque({"surface@0"}),
                                 options)),
              (Lines{"world.surface[0]: no matching element, expected <opaque>",
                     "world.surface[0]: unexpected element, a surface"}));
    EXPECT_EQ(exitStatus(diffTexts(opaque({"surface@0", "<opaque>"}),
                                   opaque({"<opaque>", "surface@0"}), options)
                             .status),
              0);
  }
}

TEST(Unordered, CyclesHashWithoutEndlessRecursion)
{
  // Every geometry refers back to its surface.
  auto cyclic = [](const Lines &radii) {
    std::string text = surfaces(radii);
    for (size_t i = 0; i < radii.size(); ++i) {
      const std::string n = "s" + std::to_string(i);
      // The subtype and brace make this text fit the geometry's own block and not the reference to
      // it inside the surface.
      const std::string header = "geometry@" + n + " \"sphere\" {\n";
      text.replace(text.find(header), header.size(),
                   header + "  owner ANARI_SURFACE surface@" + n + "\n");
    }
    return text;
  };
  // Surface and geometry now lead to each other, so following references without a stop would
  // never end. The tolerance is zero, so the reordered surfaces must still be recognised as
  // exactly equal.
  EXPECT_EQ(exitStatus(diffTexts(cyclic({"1", "2", "3"}),
                                 cyclic({"3", "1", "2"}), allUnordered())
                           .status),
            0);
}

TEST(Unordered, FailedTrialLeavesNoPairingBehind)
{
  // Neither element has an exact partner, and the first trial of each
  // expected element fails after pairing the geometries.
  const std::string e = surfaces({"1", "2"});
  const std::string a = surfaces({"2.0000001", "1.0000001"});
  // Trying radius 1 against 2.0000001 fails. If that trial left the two geometries paired, the
  // fitting element with 1.0000001 would be refused afterwards, because its geometry would no
  // longer be the recorded partner.
  const DiffResult result = diffTexts(e, a, allUnordered(1e-6));
  EXPECT_EQ(result.status, Outcome::Match) << result.report();
}

// Objects paired while an element was matched within tolerance keep the
// path at which that matching reached them, as any later reference shows.
TEST(Unordered, ObjectsMatchedWithinToleranceKeepTheirFirstPath)
{
  const auto scene = [](const Lines &radii) {
    std::string text = surfaces(radii);
    // Replacing zero characters inserts the line at the end of the first block, behind the world
    // parameter, so the array is matched before this reference is compared.
    text.replace(text.find("}\n"), 0, "  zz ANARI_GEOMETRY geometry@s0\n");
    return text;
  };
  // Expected geometry@s0 (radius 1) pairs with actual geometry@s1.
  EXPECT_EQ(
      messages(diffTexts(scene({"1", "2"}), scene({"2.0000001", "1.0000001"}),
                         allUnordered(1e-6))),
      (Lines{"zz: expected the object also at "
             "world.surface[0].geometry, got another object"}));
}

// Surfaces that name their geometry twice: the second reference compares
// the geometry by its partner, so a copy of it does not match.
TEST(Unordered, ObjectsReachedTwiceMatchOnlyTheirPartner)
{
  const auto scene = [](const Lines &radii, bool copies) {
    std::string text = surfaces(radii);
    for (size_t i = 0; i < radii.size(); ++i) {
      const std::string n = "s" + std::to_string(i);
      // With the brace this finds the block of the surface; the array lists the same name without
      // one.
      const std::string header = "surface@" + n + " {\n";
      // The second reference leads to the same geometry, or with copies to a separate one such as
      // geometry@cs0.
      text.replace(text.find(header), header.size(),
                   header + "  again ANARI_GEOMETRY geometry@" +
                       (copies ? "c" : "") + n + "\n");
      if (copies) {
        // The copy has the same subtype and radius, so comparing by value could not tell it from
        // the original.
        text += "geometry@c" + n + " \"sphere\" {\n  radius ANARI_FLOAT32 " +
                radii[i] + "\n}\n";
      }
    }
    return text;
  };
  // The expected surfaces 0, 1 and 2 fit the actual ones at 1, 2 and 0.
  const Lines e = {"1", "2", "3"};
  const Lines a = {"3.0000001", "1.0000001", "2.0000001"};
  EXPECT_EQ(
      diffTexts(scene(e, false), scene(a, false), allUnordered(1e-6)).report(),
      "the captures match\n");
  // The expected side reaches one geometry twice, the actual side two equal ones, so the second
  // reference has to fail.
  EXPECT_EQ(
      diffTexts(scene(e, false), scene(a, true), allUnordered(1e-6)).status,
      Outcome::Differ);
  // With copies on both sides each geometry has a partner of its own, and the scenes match again.
  EXPECT_EQ(
      diffTexts(scene(e, true), scene(a, true), allUnordered(1e-6)).report(),
      "the captures match\n");
}

// Random small scenes whose unordered surfaces share materials, refer back
// to themselves, carry value arrays or are reached before the array: the
// search for trial candidates must not change what the comparison finds.
// A path left out of the comparison (one that matches nothing) turns the
// search off, so that every open element is tried.
TEST(Unordered, CandidateSearchChangesNoResult)
{
  // The fixed seed lets the same build repeat a failing round.
  std::mt19937 random(1234);
  const auto pick = [&](std::initializer_list<const char *> choices) {
    // The list must not be empty. A choice that is listed twice is drawn twice as often, as with
    // the sphere below.
    return std::string(choices.begin()[random() % choices.size()]);
  };
  const auto scene = [&](size_t n, bool shuffled, bool shared, bool cyclic,
                         bool early) {
    // Shuffling changes which surface stands where in the array. The names stay 0 to n-1, so
    // geometry@0 exists in each scene.
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
      order[i] = i;
    if (shuffled)
      std::shuffle(order.begin(), order.end(), random);
    Lines ids;
    std::string blocks;
    for (size_t i = 0; i < n; ++i) {
      const std::string s = std::to_string(order[i]);
      ids.push_back("surface@" + s);
      blocks += "surface@" + s + " {\n  geometry ANARI_GEOMETRY geometry@" + s +
                "\n  material ANARI_MATERIAL material@" +
                (shared ? std::string("x") : s) + "\n}\n";
      // The radii are 0.003 apart and the tolerance used below is 0.005, so 1 fits 1.003 and 1.003
      // fits 1.006, but 1 does not fit 1.006. Which pairs form therefore depends on the order of
      // the trials, and a search that skipped a fitting candidate would change the result.
      blocks += "geometry@" + s + " " +
                pick({"\"sphere\"", "\"sphere\"", "\"cone\""}) +
                " {\n  index ANARI_ARRAY1D array1d@v" + s +
                "\n  radius ANARI_FLOAT32 " +
                pick({"1", "1.003", "1.006", "1.009", "nan"}) +
                (cyclic ? "\n  owner ANARI_SURFACE surface@" + s : "") +
                "\n  position ANARI_FLOAT32_VEC2 (" + pick({"0", "0.002"}) +
                ", " + pick({"5", "5.001", "5.004", "inf"}) + ")\n}\n";
      blocks +=
          "array1d@v" + s +
          " {\n  elementType ANARI_INT32\n  dimensions (1)\n  data [\n    " +
          pick({"1", "1", "2"}) + "\n  ]\n}\n";
      if (!shared) {
        blocks += "material@" + s + " \"matte\" {\n  color ANARI_FLOAT32 " +
                  pick({"0.5", "0.502"}) + "\n}\n";
      }
    }
    // The shared material is written once, after the loop, since all the surfaces refer to the
    // same block.
    if (shared)
      blocks += "material@x \"matte\" {\n}\n";
    std::string text = worldWithSurfaces(ids);
    if (early && n > 0) {
      // Put in front of the world parameter, this reference pairs geometry@0 before the array is
      // reached.
      text.replace(text.find("  world ANARI_WORLD"), 0,
                   "  early ANARI_GEOMETRY geometry@0\n");
    }
    return text + blocks;
  };
  for (int round = 0; round < 400; ++round) {
    const size_t n = 1 + random() % 8;
    // About a third of the rounds draw a second size, so that surplus and missing elements occur
    // too.
    const size_t m = random() % 3 == 0 ? 1 + random() % 8 : n;
    const bool shared = random() % 4 == 0, cyclic = random() % 4 == 0,
               early = random() % 4 == 0;
    const std::string e = scene(n, false, shared, cyclic, early);
    // Values are drawn anew for the second scene, so equal names do not imply equal contents. The
    // flags are the same for both, which keeps their structure comparable.
    const std::string a = scene(m, true, shared, cyclic, early);
    DiffOptions searched = allUnordered(0.005);
    searched.ulps = random() % 2;
    // Copied after the tolerances are set, so the two runs differ only in the path left out.
    DiffOptions everyOne = searched;
    everyOne.ignorePaths = {"no.such.path"};
    const DiffResult x = diffTexts(e, a, searched);
    const DiffResult y = diffTexts(e, a, everyOne);
    // Without this check a malformed scene could fail alike in both runs and pass as agreement.
    ASSERT_NE(x.status, Outcome::Error) << x.error;
    ASSERT_EQ(x.status, y.status) << e << "\n----\n" << a;
    ASSERT_EQ(x.total, y.total) << e << "\n----\n" << a;
    ASSERT_EQ(messages(x), messages(y)) << e << "\n----\n" << a;
  }
}

// Two instances whose groups' surfaces only match within tolerance and in
// reverse order, so that matching them needs failed inner trials.
std::string nested(bool actual)
{
  // The list holds two radii for each instance, read as radii[2 * i + k]: instance 1 of the
  // expected scene has 3 and 4.
  const Lines radii =
      actual ? Lines{"2.0000001", "1.0000001", "4.0000001", "3.0000001"}
             : Lines{"1", "2", "3", "4"};
  std::string text = "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
                     "world@0 {\n  instance ANARI_ARRAY1D array1d@9\n}\n"
                     "array1d@9 {\n  elementType ANARI_INSTANCE\n"
                     "  dimensions (2)\n  data [\n";
  // The actual scene also lists its instances in reverse, so expected instance@0 with radii 1 and
  // 2 belongs to the second entry.
  text += actual ? "    instance@1\n    instance@0\n  ]\n}\n"
                 : "    instance@0\n    instance@1\n  ]\n}\n";
  for (int i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    text += "instance@" + n + " {\n  group ANARI_GROUP group@" + n +
            "\n}\ngroup@" + n + " {\n  surface ANARI_ARRAY1D array1d@" + n +
            "\n}\narray1d@" + n +
            " {\n  elementType ANARI_SURFACE\n  dimensions (2)\n  data [\n";
    for (int k = 0; k < 2; ++k) {
      const std::string id = n + std::to_string(k);
      text += "    surface@" + id + "\n";
    }
    text += "  ]\n}\n";
    for (int k = 0; k < 2; ++k) {
      const std::string id = n + std::to_string(k);
      text += "surface@" + id + " {\n  radius ANARI_FLOAT32 " +
              radii[2 * i + k] + "\n}\n";
    }
  }
  return text;
}

TEST(Unordered, NestedTrialsCountOnlyRealDifferences)
{
  // Differences met in a failed trial, at the outer or the inner level, must not count in the
  // result. Expected instance@0 does not fit the first actual one, whose radii are near 4 and 3,
  // and yet the whole must match.
  const DiffResult result =
      diffTexts(nested(false), nested(true), allUnordered(1e-6));
  EXPECT_EQ(result.status, Outcome::Match) << result.report();
  // Without a tolerance 1 and 1.0000001 differ, since they remain distinct even as floats.
  const DiffResult strict =
      diffTexts(nested(false), nested(true), allUnordered());
  EXPECT_EQ(strict.status, Outcome::Differ);
}

TEST(Unordered, NonObjectArraysStayOrdered)
{
  const std::string e = "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
                        "array1d@0 {\n  elementType ANARI_INT32\n"
                        "  dimensions (2)\n  data [\n    1\n    2\n  ]\n}\n";
  std::string a = e;
  // The text found is seven characters long: a digit, a line break, four spaces and a digit.
  // Swapping the numbers leaves the rest of the block as it was.
  a.replace(a.find("1\n    2"), 7, "2\n    1");
  // The option covers every array, yet the integers are compared in place: 1 against 2 and 2
  // against 1.
  EXPECT_EQ(diffTexts(e, a, allUnordered()).total, 2u);
}

// The second pass is greedy: each expected element takes the first actual
// element within tolerance, even where another pairing would match all.
TEST(Unordered, SecondPassTakesTheFirstFittingElement)
{
  // Radius 1 takes 1.04, which is 0.04 away, and leaves 1.07 with 1.001, which is 0.069 away and
  // beyond 0.05. Pairing 1 with 1.001 and 1.07 with 1.04 would have matched both.
  const std::string e = surfaces({"1", "1.07"});
  const std::string a = surfaces({"1.04", "1.001"});
  EXPECT_EQ(messages(diffTexts(e, a, allUnordered(0.05))),
            (Lines{"world.surface[1].geometry.radius: expected 1.07, got "
                   "1.001"}));
}

// The same tolerances decide about every float the trial meets, whichever
// of them comes first.
TEST(Unordered, EveryFloatOfAnElementMustFit)
{
  // The first number alone cannot separate the first two surfaces, nor the second number the first
  // and the third. Only both together lead to the partners at 2, 1 and 0.
  const std::string e = surfaces({"(1, 5)", "(1, 7)", "(2, 5)"});
  const std::string a = surfaces({"(2, 5.01)", "(1, 7.01)", "(1.01, 5)"});
  EXPECT_EQ(diffTexts(e, a, allUnordered(0.02)).status, Outcome::Match);
  // Every true pair is 0.01 apart in one number, so under 0.005 each surface gives one difference.
  EXPECT_EQ(diffTexts(e, a, allUnordered(0.005)).total, 3u);
  // NaN and the infinities must find their like even where the other number only fits within
  // tolerance.
  for (const auto &[x, y] : std::vector<std::pair<std::string, std::string>>{
           {"nan", "nan"}, {"inf", "inf"}, {"-inf", "-inf"}}) {
    EXPECT_EQ(
        exitStatus(diffTexts(surfaces({"(" + x + ", 1)", "(2, 3)"}),
                             surfaces({"(2, 3.001)", "(" + y + ", 1.001)"}),
                             allUnordered(0.01))
                       .status),
        0)
        << x;
  }
  // Opposite infinities never fit, but the other pair still matches, which leaves a single
  // difference.
  EXPECT_EQ(diffTexts(surfaces({"(inf, 1)", "(2, 3)"}),
                      surfaces({"(2, 3.001)", "(-inf, 1.001)"}),
                      allUnordered(0.01))
                .total,
            1u);
}

// Relative and ulps tolerances reach as far as the values they scale with.
TEST(Unordered, RelativeAndUlpTolerancesFindTheirPartners)
{
  Lines e, a;
  for (int i = 0; i < 50; ++i) {
    e.push_back(std::to_string(1000 * (i + 1)) + ".5");
    // Inserting at the front reverses the actual list, so its first element belongs to the last
    // expected one.
    a.insert(a.begin(), std::to_string(1000 * (i + 1)) + ".51");
  }
  // As FLOAT32 values, 1000.5 and 1000.51 lie 1.0005e-5 of the larger apart.
  DiffOptions relative = allUnordered();
  relative.relTol = 2e-5;
  EXPECT_EQ(diffTexts(surfaces(e), surfaces(a), relative).status,
            Outcome::Match);
  // The gap of about 0.01 is far beyond a billionth of even the largest radius, so all fifty pairs
  // fail.
  relative.relTol = 1e-9;
  EXPECT_EQ(diffTexts(surfaces(e), surfaces(a), relative).total, 50u);

  DiffOptions ulps = allUnordered();
  // As floats, 2.0000002 and 1.0000001 are each the next value above 2 and 1.
  ulps.ulps = 1;
  EXPECT_EQ(exitStatus(diffTexts(surfaces({"1", "2"}),
                                 surfaces({"2.0000002", "1.0000001"}), ulps)
                           .status),
            0);
  // The smallest float above zero is about 1.4e-45, so 1e-44 lies 7 steps from 0. With 100 steps
  // allowed, either radius fits either partner.
  ulps.ulps = 100;
  EXPECT_EQ(exitStatus(diffTexts(surfaces({"0", "1e-44"}),
                                 surfaces({"1e-44", "0"}), ulps)
                           .status),
            0);
}

// Surfaces that share one material, which an earlier parameter paired with a
// material of another subtype: the surfaces compare that material by its
// partner alone, so they match, and the subtype is reported once.
TEST(Unordered, ObjectsPairedBeforeCompareByTheirPartner)
{
  const auto scene = [](const char *subtype, const Lines &radii) {
    // The frame is written here, with its material ahead of the world, so that the materials are
    // paired before any surface is compared.
    std::string text = "frame@0 {\n  material ANARI_MATERIAL material@0\n"
                       "  world ANARI_WORLD world@0\n}\n"
                       "material@0 " +
                       std::string(subtype) + " {\n}\n";
    Lines ids;
    std::string blocks;
    for (size_t i = 0; i < radii.size(); ++i) {
      const std::string n = std::to_string(i);
      ids.push_back("surface@" + n);
      blocks += "surface@" + n +
                " {\n  material ANARI_MATERIAL material@0\n  radius "
                "ANARI_FLOAT32 " +
                radii[i] + "\n}\n";
    }
    std::string world = worldWithSurfaces(ids);
    // This drops the frame that worldWithSurfaces wrote, as the text already has one. The brace
    // makes the search stop at the block of the world and not at the reference to it.
    world.erase(0, world.find("world@0 {"));
    return text + world + blocks;
  };
  // The radii fit at actual indexes 1, 2 and 0. If a trial compared the materials by content,
  // their subtypes would make every surface fail.
  const DiffResult result = diffTexts(
      scene("\"matte\"", {"1", "2", "3"}),
      scene("\"pbr\"", {"3.001", "1.001", "2.001"}), allUnordered(0.01));
  EXPECT_EQ(messages(result),
            (Lines{"material.@subtype: expected \"matte\", got \"pbr\""}));
}

// An element reached before the array is paired already: it matches its
// partner wherever that stands, and nothing else.
TEST(Unordered, PairedElementsMatchTheirPartner)
{
  const auto scene = [](const Lines &order) {
    // The first parameter pairs surface@0 with surface@0 before the array is compared.
    std::string text = "frame@0 {\n  first ANARI_SURFACE surface@0\n"
                       "  world ANARI_WORLD world@0\n}\n";
    std::string world = worldWithSurfaces(order);
    world.erase(0, world.find("world@0 {"));
    return text + world +
           "surface@0 {\n  radius ANARI_FLOAT32 1\n}\n"
           "surface@1 {\n  radius ANARI_FLOAT32 1.001\n}\n";
  };
  // The radii 1 and 1.001 fit each other in any pairing, so values alone would let expected
  // surface@0 take the first actual element, surface@1. The earlier pairing has to decide instead.
  EXPECT_EQ(exitStatus(diffTexts(scene({"surface@0", "surface@1"}),
                                 scene({"surface@1", "surface@0"}),
                                 allUnordered(0.01))
                           .status),
            0);
}

// Thousands of surfaces that all moved within the tolerance are matched,
// well within the trial budget.
TEST(Unordered, ThousandsOfShiftedSurfacesMatch)
{
  Lines e, a;
  for (int i = 0; i < 5000; ++i) {
    // The last two numbers are the same for all the surfaces, so only the first one tells them
    // apart.
    e.push_back("(" + std::to_string(i) + ", 0.5, -2)");
    // 7919 and 5000 share no factor, so the remainder takes each value from 0 to 4999 exactly
    // once, and i = 1 gives 2919. Each expected surface thus has one partner, 0.001 away, at a
    // scattered position.
    a.push_back("(" + std::to_string((i * 7919) % 5000) + ".001, 0.501, -2)");
  }
  // There are 25 million possible pairs, so trying them one after another would be costly.
  const DiffResult result =
      diffTexts(surfaces(e), surfaces(a), allUnordered(1e-2));
  EXPECT_EQ(result.report(), "the captures match\n");
}

// Path rules reach into the trials: a tolerance given for a path, and paths
// left out, decide which elements match.
TEST(Unordered, PathRulesHoldInTrials)
{
  const std::string e = surfaces({"1", "2", "3"});
  const std::string a = surfaces({"3.05", "1.05", "2.05"});
  DiffOptions tolerant = allUnordered(0.01);
  // Every radius is 0.05 off, beyond the general 0.01 but within the 0.1 given for this path.
  tolerant.pathTolerances = {{"world.surface.geometry.radius", 0.1, 0, 0}};
  EXPECT_EQ(diffTexts(e, a, tolerant).status, Outcome::Match);
  EXPECT_EQ(diffTexts(e, a, allUnordered(0.01)).status, Outcome::Differ);

  DiffOptions ignoring = allUnordered();
  ignoring.ignorePaths = {"world.surface.geometry.radius"};
  // With the radius left out nothing else differs, so any pairing will do and no tolerance is
  // needed.
  EXPECT_EQ(diffTexts(e, surfaces({"7", "8", "9"}), ignoring).status,
            Outcome::Match);
  // Left out below a path the trials still compare: the surfaces differ
  // within the tolerance elsewhere, so only trials can match them.
  const auto withIds = [](const Lines &radii, const Lines &ids) {
    std::string text = surfaces(radii);
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::string at =
          "geometry@s" + std::to_string(i) + " \"sphere\" {\n";
      // The id goes in as the first line of the geometry block. There must be no more ids than
      // radii, as each needs an existing geometry.
      text.insert(text.find(at) + at.size(),
                  "  id ANARI_FLOAT32 " + ids[i] + "\n");
    }
    return text;
  };
  DiffOptions ignoringRadius = allUnordered(0.01);
  ignoringRadius.ignorePaths = {"world.surface.geometry.radius"};
  // The ids alone decide, pairing 10, 20 and 30 with the actual elements 1, 2 and 0. The radii are
  // 4 or more apart and would refuse every pair if a trial looked at them.
  EXPECT_EQ(diffTexts(withIds({"1", "2", "3"}, {"10", "20", "30"}),
                      withIds({"7", "8", "9"}, {"30.001", "10.001", "20.001"}),
                      ignoringRadius)
                .report(),
            "the captures match\n");
}

} // namespace
