// Objects of different kinds at the same place, and references whose object
// is not of the kind their type declares.

#include "CaptureFixtures.h"
#include "ReferenceKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
using anari::velcomp::kindFitsType;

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
    EXPECT_EQ(asSet.status, 1);
    EXPECT_EQ(asSetBack.status, 1);
    EXPECT_EQ(asSet.total, asSetBack.total);
  }
}

// A reference to an object of a kind its type does not allow is a capture
// that contradicts itself: an error naming it, whichever side it is on, and
// whether or not the walk would reach it.
TEST(Kinds, ReferenceOfAnotherKindThanItsTypeIsAnError)
{
  const struct
  {
    const char *label;
    std::string broken;
    std::string message;
  } cases[] = {
      {"array parameter naming a geometry",
       worldPointingAt("ANARI_ARRAY1D", "geometry@0", kSphere),
       "the parameter 'surface' of world@0 refers to 'geometry@0' as an "
       "ANARI_ARRAY1D"},
      {"array of any dimension naming a geometry",
       worldPointingAt("ANARI_ARRAY", "geometry@0", kSphere),
       "the parameter 'surface' of world@0 refers to 'geometry@0' as an "
       "ANARI_ARRAY"},
      {"array parameter of another dimension",
       worldPointingAt("ANARI_ARRAY1D", "array2d@0", kGrid),
       "the parameter 'surface' of world@0 refers to 'array2d@0' as an "
       "ANARI_ARRAY1D"},
      {"surface array holding a geometry",
       worldWithSurfaces({"geometry@0"}) + kSphere,
       "the array array1d@0 holds 'geometry@0' as an ANARI_SURFACE"},
      {"an object the walk never reaches",
       worldPointingAt("ANARI_ARRAY1D", "array1d@0", kSurfaces) +
           "geometry@1 {\n  material ANARI_MATERIAL surface@0\n}\n",
       "the parameter 'material' of geometry@1 refers to 'surface@0' as an "
       "ANARI_MATERIAL"},
  };
  const std::string good =
      worldPointingAt("ANARI_ARRAY1D", "array1d@0", kSurfaces);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    DiffOptions ignoring;
    ignoring.ignorePaths = {"world.surface"};
    for (const DiffOptions &options : {DiffOptions{}, ignoring}) {
      const DiffResult forward = diffTexts(good, c.broken, options);
      const DiffResult backward = diffTexts(c.broken, good, options);
      const DiffResult itself = diffTexts(c.broken, c.broken, options);
      EXPECT_EQ(forward.report(),
                "error: the actual capture: " + c.message + "\n");
      EXPECT_EQ(backward.report(),
                "error: the expected capture: " + c.message + "\n");
      EXPECT_EQ(itself.report(),
                "error: the expected capture: " + c.message + "\n");
    }
  }
}

TEST(Kinds, TypesAllowTheirOwnKind)
{
  const struct
  {
    const char *type;
    const char *fits;
    const char *doesNot;
  } cases[] = {
      {"ANARI_OBJECT", "geometry@0", nullptr},
      {"ANARI_OBJECT", "object@3", nullptr},
      {"ANARI_ARRAY", "array1d@0", "geometry@0"},
      {"ANARI_ARRAY", "array2d@1", "arrays@0"},
      {"ANARI_ARRAY", "array3d@2", "object@0"},
      {"ANARI_ARRAY1D", "array1d@0", "array2d@0"},
      {"ANARI_ARRAY2D", "array2d@0", "array3d@0"},
      {"ANARI_ARRAY3D", "array3d@7", "array1d@7"},
      {"ANARI_CAMERA", "camera@0", "cameras@0"},
      {"ANARI_FRAME", "frame@0", "frames@0"},
      {"ANARI_FRAME", nullptr, "frame"},
      {"ANARI_GEOMETRY", "geometry@12", "geometr@12"},
      {"ANARI_GROUP", "group@0", "Group@0"},
      {"ANARI_INSTANCE", "instance@0", "instance0"},
      {"ANARI_LIGHT", "light@0", "object@0"},
      {"ANARI_MATERIAL", "material@0", "surface@0"},
      {"ANARI_RENDERER", "renderer@0", "@0"},
      {"ANARI_SURFACE", "surface@0", "surfaces@0"},
      {"ANARI_SAMPLER", "sampler@0", "sampler_@0"},
      {"ANARI_SPATIAL_FIELD", "spatialField@0", "spatial_field@0"},
      {"ANARI_VOLUME", "volume@0", "volume1@0"},
      {"ANARI_WORLD", "world@0", "worldx@0"},
      {"ANARI_FLOAT32", nullptr, "geometry@0"},
  };
  for (const auto &c : cases) {
    if (c.fits) {
      EXPECT_TRUE(kindFitsType(c.type, c.fits)) << c.type << " " << c.fits;
    }
    if (c.doesNot) {
      EXPECT_FALSE(kindFitsType(c.type, c.doesNot))
          << c.type << " " << c.doesNot;
    }
  }
}

} // namespace
