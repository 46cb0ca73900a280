// The answers of the three introspection queries.

#include "CaptureFixture.h"
#include "capture_text/InlineLimit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every query goes through the front end to a loaded "capture" device.
class Introspection : public capture_testing::CaptureFixture
{
protected:
  // The result ends with a null pointer and is not null itself, not even for a type without
  // subtypes, whose list holds nothing but the terminator. A caller may therefore walk it straight
  // away, as the loop over the types with subtypes does further down.
  const char **subtypesOf(ANARIDataType type)
  {
    return anariGetObjectSubtypes(device, type);
  }

  const void *objectInfoOf(ANARIDataType type, const char *subtype,
                           const char *info, ANARIDataType infoType)
  {
    return anariGetObjectInfo(device, type, subtype, info, infoType);
  }

  // paramType picks one of the pairs a name may have, and infoType is the form the answer should
  // take. If the name does not take paramType, the device falls back to the name's first pair: a
  // description is still answered then, but default, minimum, maximum and value are null.
  const void *parameterInfoOf(ANARIDataType type, const char *subtype,
                              const char *name, ANARIDataType paramType,
                              const char *info, ANARIDataType infoType)
  {
    return anariGetParameterInfo(device, type, subtype, name, paramType, info,
                                 infoType);
  }

  // The library's extension answer, the declared list in declared order.
  std::vector<std::string> declaredExtensions();
};

// Collects a null-terminated string list. The walk stops at a null pointer, not at an empty
// string, so the empty volume subtype is kept as an element. A null answer gives an empty vector,
// the same as a list with no elements.
std::vector<std::string> strings(const void *answer)
{
  std::vector<std::string> out;
  for (auto *s = static_cast<const char *const *>(answer); s && *s; ++s)
    out.emplace_back(*s);
  return out;
}

std::vector<std::string> Introspection::declaredExtensions()
{
  return strings(anariGetDeviceExtensions(library, "default"));
}

// Collects type codes up to the terminator, ANARI_UNKNOWN, whose code is zero. Null gives an empty
// vector.
std::vector<ANARIDataType> types(const void *answer)
{
  std::vector<ANARIDataType> out;
  for (auto *t = static_cast<const ANARIDataType *>(answer); t && *t; ++t)
    out.push_back(*t);
  return out;
}

// "name TYPE" per pair, compact enough to state whole lists.
std::vector<std::string> pairs(const void *answer)
{
  std::vector<std::string> out;
  // The list ends at the pair whose name is null; the type of that pair is not looked at. A name
  // that takes several types yields one string for each, so a comparison also covers the order of
  // the types under one name.
  for (auto *p = static_cast<const ANARIParameter *>(answer); p && p->name; ++p)
    out.push_back(std::string(p->name) + " " + std::to_string(p->type));
  return out;
}

// Builds an expected element in exactly the format that pairs() produces, the name, a space and
// the numeric type code; the two must change together.
std::string pair(const char *name, ANARIDataType type)
{
  return std::string(name) + " " + std::to_string(type);
}

struct SubtypeCase
{
  ANARIDataType type;
  std::vector<std::string> subtypes;
};

TEST_F(Introspection, SubtypeListsInOrder)
{
  // The expected order counts, since the vectors are compared element by element. The volume row
  // starts with the empty string, which is a subtype in its own right and differs from having no
  // subtypes. The rows with an empty list cover types that take no subtype, and 9999 is a code
  // without a subtype list.
  const SubtypeCase cases[] = {
      {ANARI_CAMERA,
       {"default", "omnidirectional", "orthographic", "perspective"}},
      {ANARI_GEOMETRY,
       {"cone", "curve", "cylinder", "isosurface", "quad", "sphere",
        "triangle"}},
      {ANARI_INSTANCE,
       {"transform", "motionScaleRotationTranslation", "motionTransform"}},
      {ANARI_LIGHT, {"directional", "hdri", "point", "quad", "ring", "spot"}},
      {ANARI_MATERIAL, {"matte", "physicallyBased"}},
      {ANARI_RENDERER, {"default"}},
      {ANARI_SAMPLER,
       {"image1D", "image2D", "image3D", "primitive", "transform"}},
      {ANARI_SPATIAL_FIELD, {"structuredRegular", "nanovdb", "unstructured"}},
      {ANARI_VOLUME, {"", "transferFunction1D"}},
      {ANARI_DEVICE, {}},
      {ANARI_ARRAY1D, {}},
      {ANARI_FRAME, {}},
      {ANARI_GROUP, {}},
      {ANARI_SURFACE, {}},
      {ANARI_WORLD, {}},
      {ANARI_UNKNOWN, {}},
      {9999, {}},
  };
  for (const SubtypeCase &c : cases) {
    const char **list = subtypesOf(c.type);
    // A null list would compare equal to an expected empty one in the next check, because
    // strings() maps both to an empty vector. The assertion keeps the two apart and ends the test
    // at the first null.
    ASSERT_NE(list, nullptr) << c.type;
    EXPECT_EQ(strings(list), c.subtypes) << c.type;
  }
}

// An expected answer: null, a string, an INT32 or a UINT32.
struct Answer
{
  enum Kind
  {
    Null,
    String,
    Int32
  } kind;
  const char *text;
  int32_t number;
};
const Answer null{Answer::Null, nullptr, 0};
Answer text(const char *s)
{
  return {Answer::String, s, 0};
}
Answer int32(int32_t v)
{
  return {Answer::Int32, nullptr, v};
}

// Reads the untyped answer according to expected.kind, not according to the type that the query
// asked for. A row must therefore name the kind that the device really returns: a description
// asked for as ANARI_INT32 is still a string, because the device ignores the info type there.
void expectAnswer(const void *answer, const Answer &expected,
                  const std::string &what)
{
  switch (expected.kind) {
  case Answer::Null:
    EXPECT_EQ(answer, nullptr) << what;
    break;
  case Answer::String:
    // The assertion guards the dereference that follows. It returns from this helper only, so the
    // caller's loop goes on with its next row.
    ASSERT_NE(answer, nullptr) << what;
    EXPECT_STREQ(static_cast<const char *>(answer), expected.text) << what;
    break;
  case Answer::Int32:
    ASSERT_NE(answer, nullptr) << what;
    EXPECT_EQ(*static_cast<const int32_t *>(answer), expected.number) << what;
    break;
  }
}

struct ObjectInfoCase
{
  ANARIDataType type;
  const char *subtype;
  const char *info;
  ANARIDataType infoType;
  Answer expected;
};

TEST_F(Introspection, ObjectInfoByNameAndType)
{
  // The sphere rows trace one entry: its stored index 35 is answered as a number for ANARI_INT32
  // and, for ANARI_STRING, as the name at position 35 of the declared list without its "ANARI_"
  // prefix; ANARI_UINT32 gets null. The "default" camera and the empty volume subtype have a
  // source extension but no description. A list is null when asked for in the wrong info type or
  // on an object type that does not offer it, such as "channel" on a world.
  const ObjectInfoCase cases[] = {
      {ANARI_GEOMETRY, "sphere", "sourceExtension", ANARI_STRING,
       text("KHR_GEOMETRY_SPHERE")},
      {ANARI_GEOMETRY, "sphere", "sourceExtension", ANARI_INT32, int32(35)},
      {ANARI_GEOMETRY, "sphere", "sourceExtension", ANARI_UINT32, null},
      {ANARI_GEOMETRY, "sphere", "description", ANARI_INT32,
       text("sphere geometry object")},
      {ANARI_INSTANCE, "motionScaleRotationTranslation", "description",
       ANARI_STRING,
       text("motion instance object with separate scale, rotation and "
            "translation")},
      {ANARI_CAMERA, "default", "description", ANARI_STRING, null},
      {ANARI_CAMERA, "default", "sourceExtension", ANARI_STRING,
       text("KHR_CAMERA_SHUTTER")},
      {ANARI_CAMERA, "default", "sourceExtension", ANARI_INT32, int32(0)},
      {ANARI_VOLUME, "", "description", ANARI_STRING, null},
      {ANARI_VOLUME, "", "sourceExtension", ANARI_INT32, int32(26)},
      {ANARI_VOLUME, "transferFunction1D", "sourceExtension", ANARI_INT32,
       int32(54)},
      {ANARI_RENDERER, "default", "description", ANARI_STRING,
       text("default renderer")},
      {ANARI_RENDERER, "default", "sourceExtension", ANARI_STRING, null},
      {ANARI_DEVICE, nullptr, "description", ANARI_STRING,
       text("device object")},
      // Types without subtypes ignore the subtype.
      {ANARI_WORLD, "anything", "description", ANARI_STRING,
       text("world object")},
      {ANARI_FRAME, nullptr, "description", ANARI_STRING, text("frame object")},
      {ANARI_SURFACE, "", "sourceExtension", ANARI_STRING, null},
      // Types with subtypes find only their declared subtypes, exactly.
      {ANARI_GEOMETRY, nullptr, "description", ANARI_STRING, null},
      {ANARI_GEOMETRY, "spheres", "description", ANARI_STRING, null},
      {ANARI_GEOMETRY, "Sphere", "description", ANARI_STRING, null},
      {ANARI_RENDERER, "pathtracer", "description", ANARI_STRING, null},
      {ANARI_RENDERER, nullptr, "description", ANARI_STRING, null},
      {ANARI_VOLUME, nullptr, "sourceExtension", ANARI_INT32, null},
      {9999, nullptr, "description", ANARI_STRING, null},
      {ANARI_GEOMETRY, "sphere", nullptr, ANARI_STRING, null},
      {ANARI_GEOMETRY, "sphere", "bogus", ANARI_STRING, null},
      {ANARI_GEOMETRY, "sphere", "parameter", ANARI_STRING_LIST, null},
      {ANARI_GEOMETRY, "sphere", "extension", ANARI_STRING_LIST, null},
      {ANARI_DEVICE, nullptr, "extension", ANARI_STRING, null},
      {ANARI_WORLD, nullptr, "channel", ANARI_STRING_LIST, null},
      {ANARI_FRAME, nullptr, "channel", ANARI_STRING, null},
  };
  for (const ObjectInfoCase &c : cases) {
    // Null subtypes and info names are replaced by the word null in the message, since appending a
    // null char pointer to a std::string is undefined.
    expectAnswer(
        objectInfoOf(c.type, c.subtype, c.info, c.infoType), c.expected,
        std::to_string(c.type) + " " + (c.subtype ? c.subtype : "null") + " " +
            (c.info ? c.info : "null"));
  }
}

TEST_F(Introspection, DeviceAndRendererListTheDeclaredExtensions)
{
  const std::vector<std::string> declared = declaredExtensions();
  // Stops here on a wrong size, because front() and back() need a non-empty vector. The number is
  // a literal, so a change in the length of the declared list has to be repeated here and in the
  // test of the listed parameters.
  ASSERT_EQ(declared.size(), 55u);
  EXPECT_EQ(declared.front(), "ANARI_KHR_CAMERA_SHUTTER");
  EXPECT_EQ(declared.back(), "ANARI_KHR_VOLUME_TRANSFER_FUNCTION1D");
  EXPECT_EQ(strings(objectInfoOf(ANARI_DEVICE, nullptr, "extension",
                                 ANARI_STRING_LIST)),
            declared);
  EXPECT_EQ(strings(objectInfoOf(ANARI_RENDERER, "default", "extension",
                                 ANARI_STRING_LIST)),
            declared);
}

TEST_F(Introspection, FrameListsItsChannels)
{
  // Color and depth lead, followed by the channels that extensions add, in the order of those
  // extensions in the declared list: albedo at 23, instanceId at 24, normal at 25, objectId at 26
  // and primitiveId at 27.
  EXPECT_EQ(
      strings(objectInfoOf(ANARI_FRAME, nullptr, "channel", ANARI_STRING_LIST)),
      (std::vector<std::string>{"channel.color", "channel.depth",
                                "channel.albedo", "channel.instanceId",
                                "channel.normal", "channel.objectId",
                                "channel.primitiveId"}));
}

struct ListCase
{
  ANARIDataType type;
  const char *subtype;
  std::vector<std::string> parameters;
};

// Lists whose order comes from several sources: the device's own
// parameters, the core definitions and extensions in declared order, and
// parameters that accept several types.
TEST_F(Introspection, ParameterListsKeepTheirOrder)
{
  // In the frame row the device's own capture parameters come first, then the core ones, then
  // those of extensions in declared order: mpiCommunicator from index 20, accumulation from 22,
  // channel.albedo from 23. Pairs of one name have to stay adjacent, because the device's index
  // stores a name as a first position and a count: the three color pairs of transferFunction1D
  // stand at positions 5 to 7 and become first 5, count 3. The frame's subtype "ignored" has no
  // effect, as frames have no subtypes.
  const ListCase cases[] = {
      {ANARI_DEVICE,
       nullptr,
       {pair("captureDir", ANARI_STRING), pair("captureImages", ANARI_BOOL),
        pair("captureOnChange", ANARI_BOOL),
        pair("captureRenders", ANARI_STRING),
        pair("extensions", ANARI_STRING_LIST),
        pair("inlineArrayLimit", ANARI_UINT32), pair("name", ANARI_STRING),
        pair("statusCallback", ANARI_STATUS_CALLBACK),
        pair("statusCallbackUserData", ANARI_VOID_POINTER)}},
      {ANARI_FRAME,
       "ignored",
       {pair("capture.mode", ANARI_STRING),
        pair("capture.cellSize", ANARI_UINT32),
        pair("capture.color0", ANARI_FLOAT32_VEC3),
        pair("capture.color1", ANARI_FLOAT32_VEC3),
        pair("capture.alpha", ANARI_FLOAT32),
        pair("capture.depthNear", ANARI_FLOAT32),
        pair("capture.depthFar", ANARI_FLOAT32),
        pair("capture.enabled", ANARI_BOOL),
        pair("name", ANARI_STRING),
        pair("world", ANARI_WORLD),
        pair("renderer", ANARI_RENDERER),
        pair("camera", ANARI_CAMERA),
        pair("size", ANARI_UINT32_VEC2),
        pair("channel.color", ANARI_DATA_TYPE),
        pair("channel.depth", ANARI_DATA_TYPE),
        pair("mpiCommunicator", ANARI_VOID_POINTER),
        pair("accumulation", ANARI_BOOL),
        pair("channel.albedo", ANARI_DATA_TYPE),
        pair("channel.instanceId", ANARI_DATA_TYPE),
        pair("channel.normal", ANARI_DATA_TYPE),
        pair("channel.objectId", ANARI_DATA_TYPE),
        pair("channel.primitiveId", ANARI_DATA_TYPE),
        pair("frameCompletionCallback", ANARI_FRAME_COMPLETION_CALLBACK),
        pair("frameCompletionCallbackUserData", ANARI_VOID_POINTER)}},
      {ANARI_CAMERA,
       "default",
       {pair("shutter", ANARI_FLOAT32_BOX1),
        pair("apertureRadius", ANARI_FLOAT32),
        pair("focusDistance", ANARI_FLOAT32),
        pair("motion.transform", ANARI_ARRAY1D),
        pair("motion.scale", ANARI_ARRAY1D),
        pair("motion.rotation", ANARI_ARRAY1D),
        pair("motion.translation", ANARI_ARRAY1D),
        pair("time", ANARI_FLOAT32_BOX1),
        pair("rollingShutterDirection", ANARI_STRING),
        pair("rollingShutterDuration", ANARI_FLOAT32),
        pair("stereoMode", ANARI_STRING),
        pair("interpupillaryDistance", ANARI_FLOAT32)}},
      {ANARI_INSTANCE,
       "transform",
       {pair("name", ANARI_STRING), pair("transform", ANARI_FLOAT32_MAT4),
        pair("transform", ANARI_ARRAY1D), pair("group", ANARI_GROUP),
        pair("color", ANARI_FLOAT32_VEC4),
        pair("attribute0", ANARI_FLOAT32_VEC4),
        pair("attribute1", ANARI_FLOAT32_VEC4),
        pair("attribute2", ANARI_FLOAT32_VEC4),
        pair("attribute3", ANARI_FLOAT32_VEC4), pair("id", ANARI_UINT32),
        pair("id", ANARI_ARRAY1D)}},
      {ANARI_VOLUME,
       "transferFunction1D",
       {pair("name", ANARI_STRING), pair("visible", ANARI_BOOL),
        pair("value", ANARI_SPATIAL_FIELD),
        pair("valueRange", ANARI_FLOAT32_BOX1),
        pair("valueRange", ANARI_FLOAT64_BOX1),
        pair("color", ANARI_FLOAT32_VEC4), pair("color", ANARI_FLOAT32_VEC3),
        pair("color", ANARI_ARRAY1D), pair("opacity", ANARI_FLOAT32),
        pair("opacity", ANARI_ARRAY1D), pair("unitDistance", ANARI_FLOAT32)}},
      {ANARI_VOLUME, "", {pair("id", ANARI_UINT32)}},
      {ANARI_LIGHT,
       "directional",
       {pair("name", ANARI_STRING), pair("color", ANARI_FLOAT32_VEC3),
        pair("irradiance", ANARI_FLOAT32),
        pair("direction", ANARI_FLOAT32_VEC3),
        pair("angularDiameter", ANARI_FLOAT32), pair("radiance", ANARI_FLOAT32),
        pair("visible", ANARI_BOOL)}},
  };
  for (const ListCase &c : cases) {
    EXPECT_EQ(pairs(objectInfoOf(c.type, c.subtype, "parameter",
                                 ANARI_PARAMETER_LIST)),
              c.parameters)
        << c.type << " " << c.subtype;
  }
}

// Every listed parameter of every entry is described and answers its
// required flag and source extension consistently.
TEST_F(Introspection, EveryListedParameterIsDescribed)
{
  // These types have no subtypes, so subtypesOf() would yield nothing for them and they are
  // entered by hand with a null subtype.
  std::vector<std::pair<ANARIDataType, const char *>> entries = {
      {ANARI_DEVICE, nullptr},  {ANARI_ARRAY1D, nullptr},
      {ANARI_ARRAY2D, nullptr}, {ANARI_ARRAY3D, nullptr},
      {ANARI_FRAME, nullptr},   {ANARI_GROUP, nullptr},
      {ANARI_SURFACE, nullptr}, {ANARI_WORLD, nullptr}};
  for (ANARIDataType type :
       {ANARI_CAMERA, ANARI_GEOMETRY, ANARI_INSTANCE, ANARI_LIGHT,
        ANARI_MATERIAL, ANARI_RENDERER, ANARI_SAMPLER, ANARI_SPATIAL_FIELD,
        ANARI_VOLUME}) {
    for (const char **s = subtypesOf(type); *s; ++s)
      entries.emplace_back(type, *s);
  }
  // Eight types without subtypes plus 33 subtypes: 4 camera, 7 geometry, 3 instance, 6 light, 2
  // material, 1 renderer, 5 sampler, 3 spatial field and 2 volume. The count also makes sure that
  // a shorter subtype list cannot quietly shrink what the loop below covers.
  ASSERT_EQ(entries.size(), 41u);
  const std::vector<std::string> declared = declaredExtensions();
  ASSERT_EQ(declared.size(), 55u);

  for (auto [type, subtype] : entries) {
    auto *list = static_cast<const ANARIParameter *>(
        objectInfoOf(type, subtype, "parameter", ANARI_PARAMETER_LIST));
    ASSERT_NE(list, nullptr) << type << " " << subtype;
    // An empty list would let the loop below pass without checking anything, so an entry needs at
    // least one parameter.
    ASSERT_NE(list->name, nullptr) << type << " " << subtype;
    for (auto *p = list; p->name; ++p) {
      const std::string what =
          std::to_string(type) + " " + (subtype ? subtype : "") + " " + p->name;
      EXPECT_NE(parameterInfoOf(type, subtype, p->name, p->type, "description",
                                ANARI_STRING),
                nullptr)
          << what;
      EXPECT_NE(parameterInfoOf(type, subtype, p->name, p->type, "required",
                                ANARI_BOOL),
                nullptr)
          << what;
      // The same stored index is asked for in both forms. A parameter that belongs to no extension
      // has neither, and one form without the other would mean that the two answers disagree.
      auto *index = static_cast<const int32_t *>(parameterInfoOf(
          type, subtype, p->name, p->type, "sourceExtension", ANARI_INT32));
      auto *name = static_cast<const char *>(parameterInfoOf(
          type, subtype, p->name, p->type, "sourceExtension", ANARI_STRING));
      ASSERT_EQ(index == nullptr, name == nullptr) << what;
      if (index) {
        ASSERT_GE(*index, 0) << what;
        ASSERT_LT(*index, 55) << what;
        // The device drops the "ANARI_" prefix from the name, so it is put back for the
        // comparison: index 22 and "KHR_FRAME_ACCUMULATION" must meet
        // "ANARI_KHR_FRAME_ACCUMULATION".
        EXPECT_EQ("ANARI_" + std::string(name), declared[*index]) << what;
      }
    }
  }
}

struct ParameterInfoCase
{
  ANARIDataType type;
  const char *subtype;
  const char *name;
  ANARIDataType paramType;
  const char *info;
  ANARIDataType infoType;
  Answer expected;
};

// Parameter infos differ in what they check. A description ignores infoType, so radius gives its
// text even for ANARI_INT32, while required, elementType and use need one certain info type.
// Unlike checkObject, the query does not fall back to the "default" entry of a type: shutter is
// listed for the "default" camera, yet asking the "perspective" one for it gives null.
TEST_F(Introspection, ParameterInfoByNameAndType)
{
  // The three inlineArrayLimit rows take the value check apart; the parameter's own type is
  // ANARI_UINT32. In the first row the two types agree with each other, but the name has no
  // ANARI_INT32 pair. In the second the pair exists, but the answer type differs. The third fails
  // on both counts. The radius minimum asks with matching types, so the null there means that no
  // minimum is stored.
  const ParameterInfoCase cases[] = {
      {ANARI_GEOMETRY, "sphere", "radius", ANARI_FLOAT32, "description",
       ANARI_INT32, text("global sphere radius")},
      {ANARI_GEOMETRY, "sphere", "name", ANARI_STRING, "description",
       ANARI_STRING, text("optional object name")},
      {ANARI_RENDERER, "default", "name", ANARI_STRING, "description",
       ANARI_STRING, text("optional object name")},
      {ANARI_FRAME, nullptr, "world", ANARI_WORLD, "description", ANARI_STRING,
       text("world to be rendererd")},
      {ANARI_DEVICE, nullptr, "captureDir", ANARI_STRING, "description",
       ANARI_STRING,
       text("directory to write captures to; ANARI_CAPTURE_DIR if not set")},
      {ANARI_FRAME, nullptr, "capture.mode", ANARI_STRING, "default",
       ANARI_STRING, text("checkerboard")},
      {ANARI_SAMPLER, "image2D", "wrapMode2", ANARI_STRING, "default",
       ANARI_STRING, text("clampToEdge")},
      {ANARI_FRAME, nullptr, "accumulation", ANARI_BOOL, "sourceExtension",
       ANARI_STRING, text("KHR_FRAME_ACCUMULATION")},
      {ANARI_FRAME, nullptr, "accumulation", ANARI_BOOL, "sourceExtension",
       ANARI_INT32, int32(22)},
      {ANARI_FRAME, nullptr, "capture.alpha", ANARI_FLOAT32, "sourceExtension",
       ANARI_INT32, null},
      {ANARI_FRAME, nullptr, "world", ANARI_WORLD, "sourceExtension",
       ANARI_STRING, null},
      // A pair added by a later extension names that extension.
      {ANARI_INSTANCE, "transform", "transform", ANARI_ARRAY1D,
       "sourceExtension", ANARI_STRING, text("KHR_INSTANCE_TRANSFORM_ARRAY")},
      {ANARI_INSTANCE, "transform", "transform", ANARI_FLOAT32_MAT4,
       "sourceExtension", ANARI_STRING, text("KHR_INSTANCE_TRANSFORM")},
      // Values only when both types are the parameter's own.
      {ANARI_DEVICE, nullptr, "inlineArrayLimit", ANARI_INT32, "default",
       ANARI_INT32, null},
      {ANARI_DEVICE, nullptr, "inlineArrayLimit", ANARI_UINT32, "default",
       ANARI_INT32, null},
      {ANARI_DEVICE, nullptr, "inlineArrayLimit", ANARI_INT32, "default",
       ANARI_UINT32, null},
      {ANARI_MATERIAL, "matte", "color", ANARI_SAMPLER, "default",
       ANARI_SAMPLER, null},
      {ANARI_MATERIAL, "matte", "color", ANARI_FLOAT32_VEC3, "default",
       ANARI_FLOAT32_VEC4, null},
      {ANARI_GEOMETRY, "sphere", "radius", ANARI_FLOAT32, "minimum",
       ANARI_FLOAT32, null},
      {ANARI_FRAME, nullptr, "capture.mode", ANARI_STRING, "value",
       ANARI_STRING, null},
      {ANARI_FRAME, nullptr, "channel.color", ANARI_STRING, "value",
       ANARI_DATA_TYPE_LIST, null},
      {ANARI_GEOMETRY, "sphere", "radius", ANARI_FLOAT32, "required",
       ANARI_INT32, null},
      {ANARI_GEOMETRY, "sphere", "vertex.position", ANARI_ARRAY1D,
       "elementType", ANARI_DATA_TYPE, null},
      {ANARI_GEOMETRY, "sphere", "radius", ANARI_FLOAT32, "use", ANARI_STRING,
       null},
      {ANARI_GEOMETRY, "sphere", "radius", ANARI_FLOAT32, "bogus", ANARI_STRING,
       null},
      // Parameters are found by exact name in the entry's own list.
      {ANARI_GEOMETRY, "sphere", "Radius", ANARI_FLOAT32, "description",
       ANARI_STRING, null},
      {ANARI_CAMERA, "perspective", "shutter", ANARI_FLOAT32_BOX1,
       "description", ANARI_STRING, null},
      {ANARI_GEOMETRY, "spheres", "radius", ANARI_FLOAT32, "description",
       ANARI_STRING, null},
      {ANARI_GEOMETRY, nullptr, "radius", ANARI_FLOAT32, "description",
       ANARI_STRING, null},
      {ANARI_GEOMETRY, "sphere", nullptr, ANARI_FLOAT32, "description",
       ANARI_STRING, null},
      {ANARI_GEOMETRY, "sphere", "radius", ANARI_FLOAT32, nullptr, ANARI_STRING,
       null},
  };
  for (const ParameterInfoCase &c : cases) {
    expectAnswer(
        parameterInfoOf(c.type, c.subtype, c.name, c.paramType, c.info,
                        c.infoType),
        c.expected,
        std::to_string(c.type) + " " + (c.subtype ? c.subtype : "null") + " " +
            (c.name ? c.name : "null") + " " + (c.info ? c.info : "null"));
  }
}

// Copies count values of type T from an answer that carries no length. The caller has to give the
// T and count that belong to the ANARI type, such as 3 floats for ANARI_FLOAT32_VEC3 or 2 for
// ANARI_FLOAT32_BOX1; a larger count would read past the stored value. Null gives an empty vector,
// so a missing answer fails the comparison without being dereferenced.
template <typename T> std::vector<T> valuesAt(const void *answer, size_t count)
{
  if (!answer)
    return {};
  auto *v = static_cast<const T *>(answer);
  return std::vector<T>(v, v + count);
}

TEST_F(Introspection, DefaultsAreValuesOfTheParameterType)
{
  EXPECT_EQ(valuesAt<uint32_t>(parameterInfoOf(ANARI_DEVICE, nullptr,
                                               "inlineArrayLimit", ANARI_UINT32,
                                               "default", ANARI_UINT32),
                               1),
            std::vector<uint32_t>{capture_text::kDefaultInlineArrayLimit});
  EXPECT_EQ(valuesAt<uint32_t>(parameterInfoOf(ANARI_FRAME, nullptr,
                                               "capture.cellSize", ANARI_UINT32,
                                               "default", ANARI_UINT32),
                               1),
            std::vector<uint32_t>{8});
  // The default id is the largest uint32_t, 2^32 - 1. The parameter type selects the scalar pair
  // here, not the array one.
  EXPECT_EQ(
      valuesAt<uint32_t>(parameterInfoOf(ANARI_INSTANCE, "transform", "id",
                                         ANARI_UINT32, "default", ANARI_UINT32),
                         1),
      std::vector<uint32_t>{4294967295u});
  EXPECT_EQ(
      valuesAt<float>(parameterInfoOf(ANARI_GEOMETRY, "sphere", "radius",
                                      ANARI_FLOAT32, "default", ANARI_FLOAT32),
                      1),
      std::vector<float>{1.0f});
  EXPECT_EQ(
      valuesAt<float>(parameterInfoOf(ANARI_FRAME, nullptr, "capture.color0",
                                      ANARI_FLOAT32_VEC3, "default",
                                      ANARI_FLOAT32_VEC3),
                      3),
      (std::vector<float>{1, 1, 1}));
  // Floats are compared exactly, which works when the stored default is the float nearest to 0.8,
  // the same value that the literal 0.8f gives.
  EXPECT_EQ(valuesAt<float>(parameterInfoOf(ANARI_MATERIAL, "matte", "color",
                                            ANARI_FLOAT32_VEC3, "default",
                                            ANARI_FLOAT32_VEC3),
                            3),
            (std::vector<float>{0.8f, 0.8f, 0.8f}));
  // A box of one dimension is a lower and an upper bound, hence two floats; equal bounds make an
  // interval of length zero.
  EXPECT_EQ(valuesAt<float>(parameterInfoOf(ANARI_CAMERA, "default", "shutter",
                                            ANARI_FLOAT32_BOX1, "default",
                                            ANARI_FLOAT32_BOX1),
                            2),
            (std::vector<float>{0.5f, 0.5f}));
  auto *distance = static_cast<const float *>(
      parameterInfoOf(ANARI_MATERIAL, "physicallyBased", "attenuationDistance",
                      ANARI_FLOAT32, "default", ANARI_FLOAT32));
  ASSERT_NE(distance, nullptr);
  // isinf() accepts both signs, so the sign is checked as well.
  EXPECT_TRUE(std::isinf(*distance) && *distance > 0);
  auto *visible = static_cast<const bool *>(parameterInfoOf(
      ANARI_LIGHT, "spot", "visible", ANARI_BOOL, "default", ANARI_BOOL));
  ASSERT_NE(visible, nullptr);
  EXPECT_TRUE(*visible);
}

TEST_F(Introspection, LightColorsHaveARange)
{
  auto range = [this](const char *info, ANARIDataType infoType) {
    return valuesAt<float>(parameterInfoOf(ANARI_LIGHT, "ring", "color",
                                           ANARI_FLOAT32_VEC3, info, infoType),
                           3);
  };
  EXPECT_EQ(range("minimum", ANARI_FLOAT32_VEC3),
            (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(range("maximum", ANARI_FLOAT32_VEC3),
            (std::vector<float>{1, 1, 1}));
  // The mismatched info type gets null, which valuesAt() turns into an empty vector; its count of
  // 3 does not come into play.
  EXPECT_TRUE(range("maximum", ANARI_FLOAT32_VEC4).empty());
}

TEST_F(Introspection, RequiredFlags)
{
  // Gives 1 or 0 for the flag and -1 if there is no answer, so that a missing parameter cannot
  // pass for an optional one.
  auto required = [this](ANARIDataType type, const char *subtype,
                         const char *name, ANARIDataType paramType) {
    auto *flag = static_cast<const bool *>(parameterInfoOf(
        type, subtype, name, paramType, "required", ANARI_BOOL));
    return flag ? int(*flag) : -1;
  };
  EXPECT_EQ(
      required(ANARI_GEOMETRY, "sphere", "vertex.position", ANARI_ARRAY1D), 1);
  EXPECT_EQ(required(ANARI_GEOMETRY, "sphere", "radius", ANARI_FLOAT32), 0);
  EXPECT_EQ(required(ANARI_FRAME, nullptr, "size", ANARI_UINT32_VEC2), 1);
  EXPECT_EQ(required(ANARI_FRAME, nullptr, "capture.mode", ANARI_STRING), 0);
  EXPECT_EQ(required(ANARI_DEVICE, nullptr, "captureDir", ANARI_STRING), 0);
  // Readers that take the answer as a 32-bit integer see the same flag.
  auto *wide = static_cast<const int32_t *>(parameterInfoOf(
      ANARI_FRAME, nullptr, "world", ANARI_WORLD, "required", ANARI_BOOL));
  ASSERT_NE(wide, nullptr);
  // The flag lies in the first of four bytes, the others being zero: 1, 0, 0, 0. Read as a 32-bit
  // integer on a little-endian machine, that is 1. With a single bool behind the answer this read
  // would run past the object.
  EXPECT_EQ(*wide, 1);
}

TEST_F(Introspection, AllowedValuesAndElementTypes)
{
  EXPECT_EQ(strings(parameterInfoOf(ANARI_FRAME, nullptr, "capture.mode",
                                    ANARI_STRING, "value", ANARI_STRING_LIST)),
            (std::vector<std::string>{"checkerboard", "solid"}));
  // Extensions may add values to a parameter of another extension.
  EXPECT_EQ(strings(parameterInfoOf(ANARI_SAMPLER, "image1D", "wrapMode",
                                    ANARI_STRING, "value", ANARI_STRING_LIST)),
            (std::vector<std::string>{"clampToEdge", "repeat", "mirrorRepeat",
                                      "clampToBorder"}));
  // The filter cubic comes last, as its extension stands at index 52, after the one of the field
  // itself at 11.
  EXPECT_EQ(strings(parameterInfoOf(ANARI_SPATIAL_FIELD, "structuredRegular",
                                    "filter", ANARI_STRING, "value",
                                    ANARI_STRING_LIST)),
            (std::vector<std::string>{"nearest", "linear", "cubic"}));
  EXPECT_EQ(
      types(parameterInfoOf(ANARI_FRAME, nullptr, "channel.color",
                            ANARI_DATA_TYPE, "value", ANARI_DATA_TYPE_LIST)),
      (std::vector<ANARIDataType>{ANARI_UFIXED8_VEC4, ANARI_UFIXED8_RGBA_SRGB,
                                  ANARI_FLOAT32_VEC4}));
  EXPECT_EQ(
      types(parameterInfoOf(ANARI_FRAME, nullptr, "channel.normal",
                            ANARI_DATA_TYPE, "value", ANARI_DATA_TYPE_LIST)),
      (std::vector<ANARIDataType>{ANARI_FIXED16_VEC3, ANARI_FLOAT32_VEC3}));
  EXPECT_EQ(types(parameterInfoOf(ANARI_GEOMETRY, "sphere", "vertex.position",
                                  ANARI_ARRAY1D, "elementType",
                                  ANARI_DATA_TYPE_LIST)),
            std::vector<ANARIDataType>{ANARI_FLOAT32_VEC3});
  EXPECT_EQ(
      types(parameterInfoOf(ANARI_WORLD, nullptr, "surface", ANARI_ARRAY1D,
                            "elementType", ANARI_DATA_TYPE_LIST)),
      std::vector<ANARIDataType>{ANARI_SURFACE});
  // The id has two pairs in the "transform" list, ANARI_UINT32 at position 9 and ANARI_ARRAY1D at
  // 10. The parameter type picks the second, whose details hold the element type.
  EXPECT_EQ(
      types(parameterInfoOf(ANARI_INSTANCE, "transform", "id", ANARI_ARRAY1D,
                            "elementType", ANARI_DATA_TYPE_LIST)),
      std::vector<ANARIDataType>{ANARI_UINT32});
}

} // namespace
