// Objects of different kinds at the same place, and references whose object
// is not of the kind their type declares.

#include "CaptureFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velcomp_test;

// A frame whose world refers to `target` by a parameter of the given type;
// `blocks` defines what it refers to.
std::string worldPointingAt(const std::string &type, const std::string &target,
                            const std::string &blocks)
{
  return "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
         "world@0 {\n  surface " +
         type + " " + target + "\n}\n" + blocks;
}

// The world's surface array, of the given element type, holding `items`.
std::string worldArray(const std::string &elementType,
                       const std::vector<std::string> &items)
{
  std::string text = worldPointingAt("ANARI_ARRAY1D", "array1d@0", "") +
                     "array1d@0 {\n  elementType " + elementType +
                     "\n  dimensions (" + std::to_string(items.size()) +
                     ")\n  data [\n";
  for (const std::string &item : items)
    text += "    " + item + "\n";
  return text + "  ]\n}\n";
}

const std::string kSurfaces = "array1d@0 {\n  elementType ANARI_SURFACE\n"
                              "  dimensions (1)\n  data [\n    surface@0\n"
                              "  ]\n}\nsurface@0 {\n  id ANARI_UINT32 1\n}\n";
const std::string kSphere = "geometry@0 \"sphere\" {\n"
                            "  radius ANARI_FLOAT32 5\n}\n";
const std::string kGrid = "array2d@0 {\n  elementType ANARI_FLOAT32\n"
                          "  dimensions (1, 1)\n  data [\n    1\n  ]\n}\n";

struct KindCase
{
  const char *label;
  std::string expected;
  std::string actual;
  std::string difference; // of expected against actual
  std::string reversed;   // of actual against expected
};

// A pair of objects of two kinds is one difference at its path, whichever
// side holds which; nothing below it is compared.
TEST(Kinds, DifferentKindsAreOneDifferenceEitherWay)
{
  const KindCase cases[] = {
      {"array against geometry",
       worldPointingAt("ANARI_OBJECT", "array1d@0", kSurfaces),
       worldPointingAt("ANARI_OBJECT", "geometry@0", kSphere),
       "world.surface: expected an array1d, got a geometry \"sphere\"",
       "world.surface: expected a geometry \"sphere\", got an array1d"},
      {"one-dimensional against two-dimensional array",
       worldPointingAt("ANARI_ARRAY", "array1d@0", kSurfaces),
       worldPointingAt("ANARI_ARRAY", "array2d@0", kGrid),
       "world.surface: expected an array1d, got an array2d",
       "world.surface: expected an array2d, got an array1d"},
      {"geometry against material with the same entries",
       worldPointingAt("ANARI_OBJECT", "geometry@0", kSphere),
       worldPointingAt(
           "ANARI_OBJECT", "material@0",
           "material@0 \"sphere\" {\n  radius ANARI_FLOAT32 5\n}\n"),
       "world.surface: expected a geometry \"sphere\", got a material "
       "\"sphere\"",
       "world.surface: expected a material \"sphere\", got a geometry "
       "\"sphere\""},
      {"elements of an object array",
       worldArray("ANARI_OBJECT", {"geometry@0"}) + kSphere,
       worldArray("ANARI_OBJECT", {"surface@0"}) + "surface@0 {\n}\n",
       "world.surface[0]: expected a geometry \"sphere\", got a surface",
       "world.surface[0]: expected a surface, got a geometry \"sphere\""},
  };
  for (const KindCase &c : cases) {
    SCOPED_TRACE(c.label);
    const DiffResult forward = diffTexts(c.expected, c.actual);
    const DiffResult backward = diffTexts(c.actual, c.expected);
    EXPECT_EQ(messages(forward), std::vector<std::string>{c.difference});
    EXPECT_EQ(messages(backward), std::vector<std::string>{c.reversed});
    // Unordered, an element of another kind is left without a partner.
    DiffOptions unordered;
    unordered.allArraysUnordered = true;
    const DiffResult asSet = diffTexts(c.expected, c.actual, unordered);
    const DiffResult asSetBack = diffTexts(c.actual, c.expected, unordered);
    EXPECT_EQ(asSet.status, Outcome::Differ);
    EXPECT_EQ(asSetBack.status, Outcome::Differ);
    EXPECT_EQ(asSet.total, asSetBack.total);
  }
}

// The device records the type an application passes with each handle, so
// a reference may name an object of a kind its type does not declare
// (`surface ANARI_ARRAY1D geometry@0`). Such a capture is compared as it
// stands: with itself it matches, against one that holds the right kind it
// differs at that path, whichever side holds which.
TEST(Kinds, ReferenceOfAnotherKindThanItsTypeIsComparedAsRecorded)
{
  const struct
  {
    const char *label;
    std::string loose;
    std::string right;
  } cases[] = {
      {"array parameter naming a geometry",
       worldPointingAt("ANARI_ARRAY1D", "geometry@0", kSphere),
       worldPointingAt("ANARI_ARRAY1D", "array1d@0", kSurfaces)},
      {"array parameter of another dimension",
       worldPointingAt("ANARI_ARRAY1D", "array2d@0", kGrid),
       worldPointingAt("ANARI_ARRAY1D", "array1d@0", kSurfaces)},
      {"surface array holding a geometry",
       worldArray("ANARI_SURFACE", {"geometry@0"}) + kSphere,
       worldArray("ANARI_SURFACE", {"surface@0"}) + "surface@0 {\n}\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(diffTexts(c.loose, c.loose).status, Outcome::Match)
        << diffTexts(c.loose, c.loose).report();
    const DiffResult forward = diffTexts(c.right, c.loose);
    const DiffResult backward = diffTexts(c.loose, c.right);
    EXPECT_EQ(forward.status, Outcome::Differ) << forward.report();
    EXPECT_EQ(backward.status, Outcome::Differ) << backward.report();
    EXPECT_EQ(forward.total, backward.total);
  }
}

} // namespace
