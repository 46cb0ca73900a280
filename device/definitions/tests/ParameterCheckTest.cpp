// Warnings of the parameter check for recorded objects.

#include "Definitions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace capture_device;

// Name and type of one parameter as a test row states it; values() turns a list of these into what
// checkObject takes.
struct Param
{
  // Borrowed pointer, not owned. The rows below fill it from string literals, which outlive the
  // tables; a pointer into a temporary string would dangle by the time the loop reads it.
  const char *name;
  // Takes plain integers as well as the named constants, which is how a later test passes 9999 as
  // a type.
  ANARIDataType type;
};

// Only the value's type matters to the check; object values hold no object.
ParameterValues values(const std::vector<Param> &params)
{
  // Entries keep the order of the list. The name-order case depends on this: it passes b, radius,
  // a and expects warnings for a, b, radius, so sorting here would let that case pass without
  // proving anything.
  ParameterValues out;
  for (const Param &p : params)
    out.emplace_back(p.name, helium::AnariAny(p.type, nullptr));
  return out;
}

// One call of checkObject and the complete list of warnings it must return. The vectors are
// compared as a whole, so an extra, missing, reordered or differently worded warning fails the
// row.
struct CheckCase
{
  // Says which rule the row pins down; it is not an input and only appears in the failure message.
  const char *what;
  // Expected at the start of each warning exactly as given, without escaping, as the row whose ID
  // contains quotes shows.
  const char *id;
  ANARIDataType type;
  // A std::string rather than a C string because one row needs an embedded zero byte: "sphere\0x"
  // is built with length 8 (six letters, the zero, the x). Read as a C string it would end after
  // six bytes and match the known subtype "sphere", so the expected warning would not come.
  std::string subtype;
  std::vector<Param> params;
  // Empty both when the parameters were accepted and when nothing was examined; the rows for
  // renderers and for the empty volume subtype use deliberately bogus parameters to tell the
  // second from the first.
  std::vector<std::string> warnings;
};

TEST(CheckObject, WarningsForRecordedObjects)
{
  // Several rows work as pairs, so change them together. For "id" on instances, "motionTransform"
  // accepts ANARI_UINT32 through the shared instance parameters, while "transform" given
  // ANARI_FLOAT32 must report "ANARI_UINT32 or ANARI_ARRAY1D": its own list wins over the shared
  // one, and the two are not merged. Likewise "shutter" is accepted for a perspective camera but
  // unknown for a point light.
  const CheckCase cases[] = {
      {"a sphere with its own parameters",
       "geometry@0",
       ANARI_GEOMETRY,
       "sphere",
       {{"vertex.position", ANARI_ARRAY1D}, {"radius", ANARI_FLOAT32}},
       {}},
      {"an unknown subtype hides every parameter",
       "geometry@3",
       ANARI_GEOMETRY,
       "spheres",
       {{"radius", ANARI_FLOAT64}, {"bogus", ANARI_INT32}},
       {"geometry@3: unknown subtype \"spheres\""}},
      {"the empty subtype is unknown where no empty entry exists",
       "geometry@0",
       ANARI_GEOMETRY,
       "",
       {},
       {"geometry@0: unknown subtype \"\""}},
      {"subtypes compare by every byte",
       "geometry@0",
       ANARI_GEOMETRY,
       std::string("sphere\0x", 8),
       {},
       {"geometry@0: unknown subtype \"" + std::string("sphere\0x", 8) + "\""}},
      {"a wrong type names the single expected type",
       "geometry@1",
       ANARI_GEOMETRY,
       "sphere",
       {{"radius", ANARI_FLOAT64}},
       {"geometry@1: parameter \"radius\" has type ANARI_FLOAT64, expected "
        "ANARI_FLOAT32"}},
      {"a name no list holds",
       "geometry@0",
       ANARI_GEOMETRY,
       "sphere",
       {{"radiusScale", ANARI_FLOAT32}},
       {"geometry@0: unknown parameter \"radiusScale\""}},
      {"several allowed types in list order",
       "volume@0",
       ANARI_VOLUME,
       "transferFunction1D",
       {{"color", ANARI_UINT32}},
       {"volume@0: parameter \"color\" has type ANARI_UINT32, expected "
        "ANARI_FLOAT32_VEC4 or ANARI_FLOAT32_VEC3 or ANARI_ARRAY1D"}},
      {"any of several allowed types is accepted",
       "volume@0",
       ANARI_VOLUME,
       "transferFunction1D",
       {{"color", ANARI_ARRAY1D}, {"valueRange", ANARI_FLOAT64_BOX1}},
       {}},
      {"cameras fall back to the parameters of every camera",
       "camera@0",
       ANARI_CAMERA,
       "perspective",
       {{"shutter", ANARI_FLOAT32_BOX1},
        {"stereoMode", ANARI_STRING},
        {"fovy", ANARI_FLOAT32}},
       {}},
      {"the fallback list decides the expected type",
       "camera@0",
       ANARI_CAMERA,
       "orthographic",
       {{"shutter", ANARI_FLOAT32}},
       {"camera@0: parameter \"shutter\" has type ANARI_FLOAT32, expected "
        "ANARI_FLOAT32_BOX1"}},
      {"every volume takes the id that an extension gives all volumes",
       "volume@0",
       ANARI_VOLUME,
       "transferFunction1D",
       {{"id", ANARI_UINT32}},
       {}},
      {"the id of every volume keeps its type",
       "volume@0",
       ANARI_VOLUME,
       "transferFunction1D",
       {{"id", ANARI_INT32}},
       {"volume@0: parameter \"id\" has type ANARI_INT32, expected "
        "ANARI_UINT32"}},
      {"every instance takes the instance id",
       "instance@0",
       ANARI_INSTANCE,
       "motionTransform",
       {{"id", ANARI_UINT32}},
       {}},
      {"a transform instance keeps its own id types",
       "instance@0",
       ANARI_INSTANCE,
       "transform",
       {{"id", ANARI_FLOAT32}},
       {"instance@0: parameter \"id\" has type ANARI_FLOAT32, expected "
        "ANARI_UINT32 or ANARI_ARRAY1D"}},
      {"a world takes the instance id of what it holds directly",
       "world@0",
       ANARI_WORLD,
       "",
       {{"id", ANARI_UINT32}},
       {}},
      {"lights have no fallback",
       "light@0",
       ANARI_LIGHT,
       "point",
       {{"shutter", ANARI_FLOAT32_BOX1}},
       {"light@0: unknown parameter \"shutter\""}},
      {"the default camera checks its own list only",
       "camera@0",
       ANARI_CAMERA,
       "default",
       {{"shutter", ANARI_FLOAT32_BOX1}, {"fovy", ANARI_FLOAT32}},
       {"camera@0: unknown parameter \"fovy\""}},
      {"a world's surface array",
       "world@0",
       ANARI_WORLD,
       "",
       {{"surface", ANARI_ARRAY1D}},
       {}},
      {"ANARI_ARRAY does not stand in for ANARI_ARRAY1D",
       "world@0",
       ANARI_WORLD,
       "",
       {{"surface", ANARI_ARRAY}},
       {"world@0: parameter \"surface\" has type ANARI_ARRAY, expected "
        "ANARI_ARRAY1D"}},
      {"object parameters take exactly their type",
       "surface@0",
       ANARI_SURFACE,
       "",
       {{"geometry", ANARI_GEOMETRY}, {"material", ANARI_GEOMETRY}},
       {"surface@0: parameter \"material\" has type ANARI_GEOMETRY, expected "
        "ANARI_MATERIAL"}},
      {"renderers are never examined",
       "renderer@0",
       ANARI_RENDERER,
       "pathtracer",
       {{"bogus", ANARI_FLOAT32}, {"background", ANARI_INT8}},
       {}},
      {"renderers are never examined, not even the default one",
       "renderer@0",
       ANARI_RENDERER,
       "default",
       {{"denoise", ANARI_FLOAT32}},
       {}},
      {"types without subtypes ignore the subtype",
       "group@0",
       ANARI_GROUP,
       "whatever",
       {{"surface", ANARI_ARRAY1D}, {"light", ANARI_ARRAY2D}},
       {"group@0: parameter \"light\" has type ANARI_ARRAY2D, expected "
        "ANARI_ARRAY1D"}},
      {"frame settings have the device's own types",
       "frame@0",
       ANARI_FRAME,
       "",
       {{"capture.cellSize", ANARI_INT32}, {"size", ANARI_UINT32_VEC2}},
       {"frame@0: parameter \"capture.cellSize\" has type ANARI_INT32, "
        "expected ANARI_UINT32"}},
      {"warnings come out in name order",
       "geometry@0",
       ANARI_GEOMETRY,
       "sphere",
       {{"b", ANARI_FLOAT32}, {"radius", ANARI_INT32}, {"a", ANARI_FLOAT32}},
       {"geometry@0: unknown parameter \"a\"",
        "geometry@0: unknown parameter \"b\"",
        "geometry@0: parameter \"radius\" has type ANARI_INT32, expected "
        "ANARI_FLOAT32"}},
      {"names compare by byte value",
       "geometry@0",
       ANARI_GEOMETRY,
       "sphere",
       {{"\xc3\xa9", ANARI_FLOAT32}, {"Z", ANARI_FLOAT32}},
       {"geometry@0: unknown parameter \"Z\"",
        "geometry@0: unknown parameter \"\xc3\xa9\""}},
      // The empty volume subtype finds no list of its own and has no
      // fallback, so nothing of it is examined.
      {"the empty volume subtype",
       "volume@1",
       ANARI_VOLUME,
       "",
       {{"id", ANARI_FLOAT32}, {"bogus", ANARI_INT32}},
       {}},
      {"an object type without definitions",
       "object@0",
       ANARI_OBJECT,
       "",
       {{"bogus", ANARI_INT32}},
       {}},
      {"the ID is inserted as it is",
       "id with \"quotes\"",
       ANARI_GEOMETRY,
       "sphere",
       {{"x\ny", ANARI_FLOAT32}},
       {"id with \"quotes\": unknown parameter \"x\ny\""}},
  };
  for (const CheckCase &c : cases) {
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed
    // text identifies the failing row, since the line number is the same for all of them.
    EXPECT_EQ(checkObject(c.id, c.type, c.subtype, values(c.params)),
              c.warnings)
        << c.what;
  }
}

// A type number without a name must still give a full warning: the actual type prints as
// ANARI_UNKNOWN, and the expected type is named as usual. The number itself, 9999 here, does not
// appear in the text.
TEST(CheckObject, ValueTypesOutsideTheStandardAreNamedUnknown)
{
  EXPECT_EQ(checkObject("geometry@0", ANARI_GEOMETRY, "sphere",
                        values({{"radius", 9999}})),
            std::vector<std::string>{"geometry@0: parameter \"radius\" has "
                                     "type ANARI_UNKNOWN, expected "
                                     "ANARI_FLOAT32"});
}

// One question to typeAccepts. The relation has a direction, so the order of the first two fields
// matters: ANARI_ARRAY allows an actual ANARI_ARRAY3D, but ANARI_ARRAY1D does not allow an actual
// ANARI_ARRAY.
struct AcceptCase
{
  // The type a parameter list would permit; ANARI_OBJECT and ANARI_ARRAY are the two that cover
  // more than themselves in these rows.
  ANARIDataType allowed;
  // The type of the value being set.
  ANARIDataType actual;
  bool accepted;
};

// Tests the type comparison directly, without parameter lists or message texts, so that the edges
// of both ranges can be probed with types no list needs to mention.
TEST(CheckObject, TypeRangesStandForTheirMembersOnly)
{
  // The ANARI_OBJECT rows fix the upper edge: ANARI_WORLD is accepted and ANARI_WORLD + 1 is not,
  // so an off-by-one in the range test shows up. ANARI_ARRAY accepts itself and ANARI_ARRAY3D but
  // neither the wider ANARI_OBJECT nor ANARI_CAMERA. Types outside these two ranges match only
  // themselves, as the ANARI_FLOAT32 rows show.
  const AcceptCase cases[] = {
      {ANARI_OBJECT, ANARI_OBJECT, true},
      {ANARI_OBJECT, ANARI_WORLD, true},
      {ANARI_OBJECT, ANARI_ARRAY1D, true},
      {ANARI_OBJECT, ANARI_DEVICE, false},
      {ANARI_OBJECT, ANARI_WORLD + 1, false},
      {ANARI_OBJECT, ANARI_STRING, false},
      {ANARI_ARRAY, ANARI_ARRAY, true},
      {ANARI_ARRAY, ANARI_ARRAY3D, true},
      {ANARI_ARRAY, ANARI_OBJECT, false},
      {ANARI_ARRAY, ANARI_CAMERA, false},
      {ANARI_ARRAY1D, ANARI_ARRAY, false},
      {ANARI_ARRAY1D, ANARI_ARRAY2D, false},
      {ANARI_GEOMETRY, ANARI_OBJECT, false},
      {ANARI_FLOAT32, ANARI_FLOAT32, true},
      {ANARI_FLOAT32, ANARI_FLOAT64, false},
  };
  for (const AcceptCase &c : cases) {
    // On failure the two types print as numbers, allowed first, and have to be looked up among the
    // ANARI constants.
    EXPECT_EQ(typeAccepts(c.allowed, c.actual), c.accepted)
        << c.allowed << " " << c.actual;
  }
}

} // namespace
