// What a render records of an object: its subtype as created and its
// parameters as of its last commit, and the kind of array each creation call
// makes.

#include "CaptureReading.h"

#include <algorithm>
#include <ostream>
#include <string>

namespace {

using capture_testing::CaptureReading;

// Gives each test a frame to render from. A capture shows what the frame reaches, so a test hangs
// its object on the frame, renders, and compares that object's block of text.
class ObjectSnapshot : public CaptureReading
{
protected:
  void SetUp() override
  {
    // The base comes first because the frame needs its device.
    CaptureReading::SetUp();
    frame = anariNewFrame(device);
  }

  void TearDown() override
  {
    // The reverse order: the frame has to go while the device still exists.
    anariRelease(device, frame);
    CaptureReading::TearDown();
  }

  // Makes `o` reachable from the frame.
  void probe(ANARIDataType type, ANARIObject o)
  {
    // Only sets the parameter; the tests go on to render(frame) without committing the frame
    // themselves. The name is fixed, so probing a second object would replace the first.
    anariSetParameter(device, frame, "probe", type, &o);
  }

  ANARIFrame frame{nullptr};
};

struct SubtypeCase
{
  const char *label;
  ANARIDataType type;
  ANARIObject (*create)(ANARIDevice);
  // The block's opening line up to and including its brace. The brace matters: "geometry@0 {"
  // cannot match an object recorded as geometry@0 "sphere" {.
  const char *header;
};

// Names the case in test listings.
void PrintTo(const SubtypeCase &c, std::ostream *out)
{
  *out << c.label;
}

class Subtype : public ObjectSnapshot,
                public ::testing::WithParamInterface<SubtypeCase>
{
};

TEST_P(Subtype, IsRecordedAsCreated)
{
  ANARIObject o = GetParam().create(device);
  // Done before the release: the frame's parameter then holds the object, which would otherwise be
  // freed with its last handle.
  probe(GetParam().type, o);
  anariRelease(device, o);
  const std::string capture = render(frame);
  EXPECT_NE(block(capture, GetParam().header), "") << capture;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Subtype,
    ::testing::Values(SubtypeCase{"sphere", ANARI_GEOMETRY,
                                  [](ANARIDevice d) -> ANARIObject {
                                    return anariNewGeometry(d, "sphere");
                                  },
                                  "geometry@0 \"sphere\" {"},
                      SubtypeCase{"unknown subtype", ANARI_GEOMETRY,
                                  [](ANARIDevice d) -> ANARIObject {
                                    // A subtype that is not known is no error here; it is recorded
                                    // as it was spelled, with the extra "s".
                                    return anariNewGeometry(d, "spheres");
                                  },
                                  "geometry@0 \"spheres\" {"},
                      SubtypeCase{"null subtype", ANARI_GEOMETRY,
                                  [](ANARIDevice d) -> ANARIObject {
                                    // With a null subtype the header has no quoted part.
                                    return anariNewGeometry(d, nullptr);
                                  },
                                  "geometry@0 {"},
                      SubtypeCase{"empty subtype", ANARI_VOLUME,
                                  [](ANARIDevice d) -> ANARIObject {
                                    return anariNewVolume(d, "");
                                  },
                                  "volume@0 {"},
                      SubtypeCase{"group", ANARI_GROUP,
                                  [](ANARIDevice d) -> ANARIObject {
                                    // The creation call takes no subtype, so the header holds only
                                    // the kind and the number; surface and world are the same.
                                    return anariNewGroup(d);
                                  },
                                  "group@0 {"},
                      SubtypeCase{"surface", ANARI_SURFACE,
                                  [](ANARIDevice d) -> ANARIObject {
                                    return anariNewSurface(d);
                                  },
                                  "surface@0 {"},
                      SubtypeCase{"world", ANARI_WORLD,
                                  [](ANARIDevice d) -> ANARIObject {
                                    return anariNewWorld(d);
                                  },
                                  "world@0 {"},
                      SubtypeCase{"camera", ANARI_CAMERA,
                                  [](ANARIDevice d) -> ANARIObject {
                                    return anariNewCamera(d, "perspective");
                                  },
                                  "camera@0 \"perspective\" {"},
                      SubtypeCase{"spatial field", ANARI_SPATIAL_FIELD,
                                  [](ANARIDevice d) -> ANARIObject {
                                    return anariNewSpatialField(
                                        d, "structuredRegular");
                                  },
                                  "spatialField@0 \"structuredRegular\" {"}),
    [](const ::testing::TestParamInfo<SubtypeCase> &info) {
      std::string name = info.param.label;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

// Follows one geometry through two commits and two renders. Whole blocks are compared, so an extra
// or stale parameter fails the test as well as a missing one.
TEST_F(ObjectSnapshot, HoldsTheParametersOfTheLastCommitBeforeTheRender)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  probe(ANARI_GEOMETRY, g);
  ANARIArray1D a =
      anariNewArray1D(device, nullptr, nullptr, nullptr, ANARI_FLOAT32_VEC3, 2);
  float radius = 1.f;
  anariSetParameter(device, g, "vertex.position", ANARI_ARRAY1D, &a);
  anariSetParameter(device, g, "radius", ANARI_FLOAT32, &radius);
  anariRelease(device, a); // still named by the committed parameter
  anariCommitParameters(device, g);
  // Set after the commit, so neither this 2 nor the name "late" may show in the first capture,
  // which still has radius 1.
  radius = 2.f;
  anariSetParameter(device, g, "radius", ANARI_FLOAT32, &radius);
  anariSetParameter(device, g, "name", ANARI_STRING, "late");

  std::string capture = render(frame);
  // Parameters are listed by name, not in the order they were set: vertex.position was set first.
  EXPECT_EQ(block(capture, "geometry@0 \"sphere\" {"),
            "geometry@0 \"sphere\" {\n"
            "  radius ANARI_FLOAT32 1\n"
            "  vertex.position ANARI_ARRAY1D array1d@0\n"
            "}\n");
  EXPECT_NE(block(capture, "array1d@0 {"), "");

  // Unset and committed: gone; set again and committed: the new value.
  anariUnsetParameter(device, g, "vertex.position");
  radius = 3.f;
  anariSetParameter(device, g, "radius", ANARI_FLOAT32, &radius);
  // Also takes in the name set before the first render, since a pending change outlives a render.
  // The radius of 2 is never seen, as 3 replaced it before this commit.
  anariCommitParameters(device, g);
  capture = render(frame);
  EXPECT_EQ(block(capture, "geometry@0 \"sphere\" {"),
            "geometry@0 \"sphere\" {\n"
            "  name ANARI_STRING \"late\"\n"
            "  radius ANARI_FLOAT32 3\n"
            "}\n");
  // The application gave up its handle earlier, so with the parameter gone nothing the frame
  // reaches names the array.
  EXPECT_EQ(block(capture, "array1d@0 {"), "");
  anariRelease(device, g);
}

// The object still gets its block, but the radius that was only set leaves no trace in it.
TEST_F(ObjectSnapshot, NeverCommittedObjectHasNoParameters)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  probe(ANARI_GEOMETRY, g);
  float radius = 1.f;
  anariSetParameter(device, g, "radius", ANARI_FLOAT32, &radius);
  const std::string capture = render(frame);
  EXPECT_EQ(block(capture, "geometry@0 \"sphere\" {"),
            "geometry@0 \"sphere\" {\n}\n");
  anariRelease(device, g);
}

TEST_F(ObjectSnapshot, ObjectElementTypeMakesAnObjectArrayIn1DOnly)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  ANARIArray1D objects =
      anariNewArray1D(device, &g, nullptr, nullptr, ANARI_GEOMETRY, 1);
  // The same element type and the same handle as above; only the number of dimensions differs.
  ANARIArray2D plain2D =
      anariNewArray2D(device, &g, nullptr, nullptr, ANARI_GEOMETRY, 1, 1);
  const float xyz[] = {1, 2, 3};
  ANARIArray1D plain1D =
      anariNewArray1D(device, xyz, nullptr, nullptr, ANARI_FLOAT32_VEC3, 1);
  // Numbers count per kind: the arrays under "a" and "c" become array1d@0 and array1d@1, the one
  // under "b" array2d@0.
  anariSetParameter(device, frame, "a", ANARI_ARRAY1D, &objects);
  anariSetParameter(device, frame, "b", ANARI_ARRAY2D, &plain2D);
  anariSetParameter(device, frame, "c", ANARI_ARRAY1D, &plain1D);

  const std::string capture = render(frame);
  // Only the object array leads to the geometry.
  EXPECT_EQ(block(capture, "array1d@0 {"), "array1d@0 {\n"
                                           "  elementType ANARI_GEOMETRY\n"
                                           "  dimensions (1)\n"
                                           "  data [\n"
                                           "    geometry@0\n"
                                           "  ]\n"
                                           "}\n");
  EXPECT_NE(block(capture, "geometry@0 \"sphere\" {"), "");
  // Both arrays were made from the same handle, but the geometry appears once; a second number
  // would mean it was recorded twice.
  EXPECT_EQ(block(capture, "geometry@1 \"sphere\" {"), "");
  const std::string array2D = block(capture, "array2d@0 {");
  // The element type is recorded as given, yet the block must not refer to a geometry: in 2D the
  // handle is plain element data.
  EXPECT_NE(array2D.find("  elementType ANARI_GEOMETRY\n"
                         "  dimensions (1, 1)\n"),
            std::string::npos)
      << array2D;
  EXPECT_EQ(array2D.find("geometry@"), std::string::npos) << array2D;
  EXPECT_EQ(block(capture, "array1d@1 {"), "array1d@1 {\n"
                                           "  elementType ANARI_FLOAT32_VEC3\n"
                                           "  dimensions (1)\n"
                                           "  data [\n"
                                           "    (1, 2, 3)\n"
                                           "  ]\n"
                                           "}\n");

  // ANARIObject is the common type that the braced list needs. Only the application's own
  // references go here; the frame still names the arrays until it is released.
  for (ANARIObject o : {ANARIObject(objects), ANARIObject(plain2D),
                        ANARIObject(plain1D), ANARIObject(g)})
    anariRelease(device, o);
}

} // namespace
