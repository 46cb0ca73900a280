// Every API call an application makes on a capture device that wraps
// another reaches the wrapped device once, with the wrapped device's own
// handles; the capture device's own settings stay its own. Extension
// objects and functions are not passed on: the capture device offers none,
// and a function of the wrapped device would be called with the capture
// device's handles.

#include "RecorderSupport.h"

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace capture_testing {
namespace {

using Lines = std::vector<std::string>;

// Formats with %p, as the recorder does for its " memory=" text, so that the two strings can be
// compared as they are.
std::string addressText(const void *memory)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%p", memory);
  return text;
}

// Counts through the user data and frees nothing, since the array it is used with lies on the
// test's stack. The user data has to point to an int that outlives the last device still holding
// the array; the const_cast is needed because the deleter signature passes it as const.
void countDeletion(const void *userData, const void *)
{
  ++*static_cast<int *>(const_cast<void *>(userData));
}

// Tests of this fixture start with the recorder wrapped and the log read up to its end. The first
// object a test creates is therefore @1, and the numbers in the expected lines follow from the
// order of creation alone.
class Forwarding : public RecorderFixture
{
protected:
  // The base has to run first, as it creates the recorder that wrapRecorder() hands over. Reading
  // the log here also consumes the line of the extension question, which would otherwise lead the
  // first expectation of each test.
  void SetUp() override
  {
    RecorderFixture::SetUp();
    wrapRecorder();
    // Taking the device, the capture device asks for its extensions.
    EXPECT_EQ(newLines(), Lines({"anariGetProperty device extension"}));
  }
};

TEST_F(Forwarding, CreationGivesEachObjectItsTwin)
{
  // One row of the table: the log line up to " -> @", and a lambda without captures, which
  // converts to the plain function pointer.
  struct Creation
  {
    const char *line;
    ANARIObject (*create)(ANARIDevice);
  };
  // The order of the rows fixes the numbers: the camera becomes @1, the frame @13 and the 3D array
  // @15. A new row can go anywhere, as the loop below counts along.
  const Creation creations[] = {
      {"anariNewCamera perspective",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewCamera(d, "perspective");
       }},
      {"anariNewGeometry sphere",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewGeometry(d, "sphere");
       }},
      {"anariNewGroup",
       [](ANARIDevice d) -> ANARIObject { return anariNewGroup(d); }},
      {"anariNewInstance transform",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewInstance(d, "transform");
       }},
      {"anariNewLight directional",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewLight(d, "directional");
       }},
      {"anariNewMaterial matte",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewMaterial(d, "matte");
       }},
      {"anariNewRenderer default",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewRenderer(d, "default");
       }},
      {"anariNewSampler image2D",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewSampler(d, "image2D");
       }},
      {"anariNewSpatialField structuredRegular",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewSpatialField(d, "structuredRegular");
       }},
      {"anariNewSurface",
       [](ANARIDevice d) -> ANARIObject { return anariNewSurface(d); }},
      {"anariNewVolume transferFunction1D",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewVolume(d, "transferFunction1D");
       }},
      {"anariNewWorld",
       [](ANARIDevice d) -> ANARIObject { return anariNewWorld(d); }},
      {"anariNewFrame",
       [](ANARIDevice d) -> ANARIObject { return anariNewFrame(d); }},
      {"anariNewArray2D ANARI_UINT8 2x3",
       [](ANARIDevice d) -> ANARIObject {
         // With null memory the recorder logs neither an address nor a first element, so the line
         // ends with the sizes.
         return anariNewArray2D(d, nullptr, nullptr, nullptr, ANARI_UINT8, 2,
                                3);
       }},
      {"anariNewArray3D ANARI_FLOAT32 1x2x3",
       [](ANARIDevice d) -> ANARIObject {
         return anariNewArray3D(d, nullptr, nullptr, nullptr, ANARI_FLOAT32, 1,
                                2, 3);
       }},
  };
  std::vector<ANARIObject> objects;
  int id = 0;
  for (const Creation &c : creations) {
    objects.push_back(c.create(device));
    ASSERT_NE(objects.back(), nullptr) << c.line;
    // Reading the log after each creation makes the waiting call arrive, so a missing or doubled
    // call is reported at its own row and not at the end of the table.
    EXPECT_EQ(newLines(),
              Lines({std::string(c.line) + " -> @" + std::to_string(++id)}));
  }
  // Extension objects and functions are the capture device's: none.
  EXPECT_EQ(anariNewObject(device, "extension", "thing"), nullptr);
  EXPECT_EQ(newLines(), Lines({}));

  // The objects are released in the order of their creation, so counting from 1 again gives their
  // numbers.
  id = 0;
  for (ANARIObject o : objects) {
    anariRelease(device, o);
    EXPECT_EQ(newLines(), Lines({"anariRelease @" + std::to_string(++id)}));
  }
}

TEST_F(Forwarding, ParametersCarryTheTwinsOfTheirObjects)
{
  // The numbers noted here hold only while the geometry is created before the surface. Reading the
  // log afterwards drops the two creation lines.
  ANARIGeometry geometry = anariNewGeometry(device, "triangle"); // @1
  ANARISurface surface = anariNewSurface(device);                // @2
  newLines();

  // The value is passed as the address of a handle. Had the capture device's own handle gone
  // through, the recorder would not find it among its objects and would log "unknown" in place of
  // @1.
  anariSetParameter(device, surface, "geometry", ANARI_GEOMETRY, &geometry);
  // The recorder writes out only handles and strings, so the expected line for this number ends
  // with its type and the value 2 is not checked.
  const float radius = 2.f;
  anariSetParameter(device, geometry, "radius", ANARI_FLOAT32, &radius);
  anariSetParameter(device, geometry, "name", ANARI_STRING, "tri");
  anariUnsetParameter(device, geometry, "radius");
  anariUnsetAllParameters(device, surface);
  anariCommitParameters(device, geometry);
  // The pair leaves the reference count where it was, so the geometry is still alive when it is
  // stored in the array below.
  anariRetain(device, geometry);
  anariRelease(device, geometry);
  // The log is read once for the eight calls, so their order is compared as well as their text.
  EXPECT_EQ(newLines(), Lines({
                            "anariSetParameter @2 geometry ANARI_GEOMETRY @1",
                            "anariSetParameter @1 radius ANARI_FLOAT32",
                            "anariSetParameter @1 name ANARI_STRING \"tri\"",
                            "anariUnsetParameter @1 radius",
                            "anariUnsetAllParameters @2",
                            "anariCommitParameters @1",
                            "anariRetain @1",
                            "anariRelease @1",
                        }));

  // An object array holds the twins.
  ANARIObject surfaces[2] = {surface, nullptr};
  // The null entry has to stay null in the wrapped device's array and must not be looked up as an
  // object: the recorder shows the two elements as "@2,null".
  ANARIArray1D list = anariNewArray1D(device, surfaces, nullptr, nullptr,
                                      ANARI_SURFACE, 2); // @3
  EXPECT_EQ(newLines(),
            Lines({"anariNewArray1D ANARI_SURFACE 2 @2,null -> @3"}));
  auto *mapped = static_cast<ANARIObject *>(anariMapArray(device, list));
  ASSERT_NE(mapped, nullptr);
  // Only the second element is written. The first still holds the surface from the creation, and
  // the line of the unmapping must show both translated, "@2,@1".
  mapped[1] = geometry;
  anariUnmapArray(device, list);
  EXPECT_EQ(newLines(),
            Lines({"anariMapArray @3", "anariUnmapArray @3 @2,@1"}));

  for (ANARIObject o :
       {ANARIObject(geometry), ANARIObject(surface), ANARIObject(list)})
    anariRelease(device, o);
}

TEST_F(Forwarding, DeviceSettingsOfTheCaptureStayItsOwn)
{
  // "captureDir" and "inlineArrayLimit" belong to the capture device and must leave no line,
  // neither when set nor when unset. "deviceSetting" is unknown to it and goes through, as does
  // the commit. The recorder writes "device" only for its own handle, so the lines also show that
  // the device handle was exchanged.
  anariSetParameter(device, device, "captureDir", ANARI_STRING, "somewhere");
  const uint32_t limit = 4;
  anariSetParameter(device, device, "inlineArrayLimit", ANARI_UINT32, &limit);
  anariSetParameter(device, device, "deviceSetting", ANARI_UINT32, &limit);
  anariUnsetParameter(device, device, "captureDir");
  anariUnsetParameter(device, device, "deviceSetting");
  anariCommitParameters(device, device);
  EXPECT_EQ(newLines(), Lines({
                            "anariSetParameter device deviceSetting "
                            "ANARI_UINT32",
                            "anariUnsetParameter device deviceSetting",
                            "anariCommitParameters device",
                        }));
}

TEST_F(Forwarding, ArraysReachTheWrappedDeviceWithTheirContents)
{
  // Handed out by address as the deleter's user data, so it has to live until both devices have
  // let the array go.
  int deletions = 0;
  // The first element is the three floats 1, 2, 3. In little-endian bytes these are 0000803f,
  // 00000040 and 00004040, which is the "first=" text expected below.
  const float points[6] = {1, 2, 3, 4, 5, 6};
  ANARIArray1D shared = anariNewArray1D(device, points, &countDeletion,
                                        &deletions, ANARI_FLOAT32_VEC3, 2);
  // The application's memory itself, not a copy.
  EXPECT_EQ(newLines(), Lines({"anariNewArray1D ANARI_FLOAT32_VEC3 2 memory=" +
                               addressText(points) +
                               " first=0000803f0000004000004040 -> @1"}));

  ANARIArray1D managed = anariNewArray1D(device, nullptr, nullptr, nullptr,
                                         ANARI_FLOAT32, 2); // @2
  // The values are written into memory the capture device returned, so the wrapped device can
  // learn them only through its own mapping. The expected lines therefore hold a map and an unmap
  // of @2, the latter with the bytes of 1 and 2.
  auto *values = static_cast<float *>(anariMapArray(device, managed));
  ASSERT_NE(values, nullptr);
  values[0] = 1.f;
  values[1] = 2.f;
  anariUnmapArray(device, managed);
  EXPECT_EQ(newLines(),
            Lines({"anariNewArray1D ANARI_FLOAT32 2 -> @2", "anariMapArray @2",
                   "anariUnmapArray @2 0000803f00000040"}));

  // Parameter arrays: the wrapped device's elements are 4 bytes apart more
  // than the capture device's.
  ANARIGeometry geometry = anariNewGeometry(device, "triangle"); // @3
  newLines();
  // Receives the distance in bytes between elements; 0 is read below as tightly packed.
  uint64_t stride = 0;
  auto *colors = static_cast<uint8_t *>(anariMapParameterArray1D(
      device, geometry, "primitive.color", ANARI_UINT16, 2, &stride));
  ASSERT_NE(colors, nullptr);
  // The two bytes of 0x0102 lie in memory as 02 01. The recorder spaces these elements 6 bytes
  // apart, so each one appears as its two bytes and four zero bytes of padding: 020100000000, then
  // 040300000000.
  const uint16_t color[2] = {0x0102, 0x0304};
  for (int i = 0; i < 2; ++i)
    std::memcpy(colors + i * (stride ? stride : 2), &color[i], 2);
  anariUnmapParameterArray(device, geometry, "primitive.color");
  auto *image = static_cast<uint8_t *>(anariMapParameterArray2D(
      device, geometry, "image", ANARI_UINT8, 2, 1, &stride));
  ASSERT_NE(image, nullptr);
  // One byte per element here and 5 bytes apart in the recorder: 07 with four zero bytes, then 09
  // with four more.
  image[0] = 7;
  image[stride ? stride : 1] = 9;
  anariUnmapParameterArray(device, geometry, "image");
  EXPECT_EQ(newLines(),
            Lines({"anariMapParameterArray1D @3 primitive.color ANARI_UINT16 2",
                   "anariUnmapParameterArray @3 primitive.color ANARI_UINT16 "
                   "020100000000040300000000",
                   "anariMapParameterArray2D @3 image ANARI_UINT8 2x1",
                   "anariUnmapParameterArray @3 image ANARI_UINT8 "
                   "07000000000900000000"}));

  // The geometry now refers to the shared array too, so the deleter has to wait for more than the
  // application's own handle.
  anariSetParameter(device, geometry, "vertex.position", ANARI_ARRAY1D,
                    &shared);
  anariCommitParameters(device, geometry);
  for (ANARIObject o :
       {ANARIObject(shared), ANARIObject(managed), ANARIObject(geometry)})
    anariRelease(device, o);
  newLines();
  // The count is read only after the capture device is gone, when no reference of its own can hold
  // the deleter back. The helper also clears the fixture's handle, so TearDown() does not release
  // the device again.
  releaseCaptureDevice();
  // Both devices let the memory go; the application hears of it once.
  EXPECT_EQ(deletions, 1);
}

// Calls reach the wrapped device in batches, but never later than the
// application's memory they read is its own: an array on memory without a
// deleter is created there before the application, having released it,
// may free that memory.
TEST_F(Forwarding, ArraysOnLentMemoryArriveBeforeTheMemoryGoes)
{
  // Taken from the heap and not the stack, so that the test can really free it before the log is
  // read.
  auto *lent = new float[3]{1, 2, 3};
  ANARIArray1D array =
      anariNewArray1D(device, lent, nullptr, nullptr, ANARI_FLOAT32, 3);
  // The text is made while the memory is still allocated, since the pointer should not be used
  // after the delete.
  const std::string address = addressText(lent);
  anariRelease(device, array);
  // Overwriting makes a late read visible: a creation that arrived after this line would log
  // 000080bf, the bytes of -1, in place of 0000803f.
  std::fill(lent, lent + 3, -1.f);
  delete[] lent;
  // This is the first question since the creation. A call that had waited for it would read memory
  // already freed.
  EXPECT_EQ(newLines(), Lines({"anariNewArray1D ANARI_FLOAT32 3 memory=" +
                                   address + " first=0000803f -> @1",
                               "anariRelease @1"}));
}

// Many more calls than one batch holds, of every kind that waits, arrive
// once each and in the application's order.
TEST_F(Forwarding, LongRunsOfCallsArriveInOrder)
{
  // Six calls per object and two releases each later make 24000 calls, with no question between
  // them that would pass them on early.
  constexpr int objects = 3000;
  std::vector<ANARIGeometry> geometries;
  Lines expected;
  for (int i = 0; i < objects; ++i) {
    const std::string id = "@" + std::to_string(i + 1);
    ANARIGeometry g = anariNewGeometry(device, "sphere");
    // This variable and the temporary string of the name below are gone before the log is read, so
    // a waiting call has to carry its own copy of the value. The names differ per object, so a
    // mixed-up copy shows in the log.
    const float radius = float(i);
    anariSetParameter(device, g, "radius", ANARI_FLOAT32, &radius);
    anariSetParameter(device, g, "name", ANARI_STRING,
                      ("sphere" + std::to_string(i)).c_str());
    anariUnsetParameter(device, g, "radius");
    anariCommitParameters(device, g);
    // Raises the recorder's count from 1 to 2, which the two releases per object in the second
    // loop take back to 0. The recorder still knows the object when the second release is logged.
    anariRetain(device, g);
    geometries.push_back(g);
    expected.insert(expected.end(),
                    {"anariNewGeometry sphere -> " + id,
                     "anariSetParameter " + id + " radius ANARI_FLOAT32",
                     "anariSetParameter " + id + " name ANARI_STRING \"sphere" +
                         std::to_string(i) + "\"",
                     "anariUnsetParameter " + id + " radius",
                     "anariCommitParameters " + id, "anariRetain " + id});
  }
  for (int i = 0; i < objects; ++i) {
    anariRelease(device, geometries[i]);
    anariRelease(device, geometries[i]);
    const std::string id = "@" + std::to_string(i + 1);
    expected.insert(expected.end(),
                    {"anariRelease " + id, "anariRelease " + id});
  }
  // Comparing the whole list at once finds calls that are lost, doubled or out of order.
  EXPECT_EQ(newLines(), expected);
}

TEST_F(Forwarding, FramesRenderAndMapOnTheWrappedDevice)
{
  ANARIFrame frame = anariNewFrame(device); // @1
  newLines();
  const uint32_t size[2] = {8, 8};
  anariSetParameter(device, frame, "size", ANARI_UINT32_VEC2, size);
  // "capture.mode" is a setting of the capture device, so the expected lines have no entry for it
  // between the size and the commit.
  anariSetParameter(device, frame, "capture.mode", ANARI_STRING, "solid");
  anariCommitParameters(device, frame);
  anariRenderFrame(device, frame);
  EXPECT_EQ(anariFrameReady(device, frame, ANARI_WAIT), 1);
  uint32_t width = 0, height = 0;
  ANARIDataType type = ANARI_UNKNOWN;
  EXPECT_NE(
      anariMapFrame(device, frame, "channel.color", &width, &height, &type),
      nullptr);
  anariUnmapFrame(device, frame, "channel.color");
  anariDiscardFrame(device, frame);
  // Only the arrival of the question is checked, not the value the recorder answers.
  float duration = 0.f;
  anariGetProperty(device, frame, "duration", ANARI_FLOAT32, &duration,
                   sizeof(duration), ANARI_WAIT);
  // The capture's own frame properties are not asked of the wrapped device.
  uint64_t captureSize = 0;
  EXPECT_TRUE(anariGetProperty(device, frame, "capture.size", ANARI_UINT64,
                               &captureSize, sizeof(captureSize), ANARI_WAIT));
  EXPECT_GT(captureSize, 1u);
  EXPECT_EQ(newLines(), Lines({
                            "anariSetParameter @1 size ANARI_UINT32_VEC2",
                            "anariCommitParameters @1",
                            "anariRenderFrame @1",
                            "anariFrameReady @1",
                            "anariMapFrame @1 channel.color",
                            "anariUnmapFrame @1 channel.color",
                            "anariDiscardFrame @1",
                            "anariGetProperty @1 duration",
                        }));
  anariRelease(device, frame);
}

TEST_F(Forwarding, IntrospectionIsTheWrappedDevices)
{
  // The recorder returns the same fixed list and texts for whatever type is asked, so finding them
  // here shows that the answers came from it.
  const char **subtypes = anariGetObjectSubtypes(device, ANARI_GEOMETRY);
  ASSERT_NE(subtypes, nullptr);
  EXPECT_STREQ(subtypes[0], "recorded");
  EXPECT_EQ(subtypes[1], nullptr);
  EXPECT_STREQ(
      static_cast<const char *>(anariGetObjectInfo(
          device, ANARI_GEOMETRY, "sphere", "description", ANARI_STRING)),
      "recorder object info");
  EXPECT_STREQ(static_cast<const char *>(anariGetParameterInfo(
                   device, ANARI_GEOMETRY, "sphere", "radius", ANARI_FLOAT32,
                   "description", ANARI_STRING)),
               "recorder parameter info");
  // The recorder leaves the type of the parameter out of its line, so ANARI_FLOAT32 does not show
  // in the last one.
  EXPECT_EQ(newLines(),
            Lines({"anariGetObjectSubtypes ANARI_GEOMETRY",
                   "anariGetObjectInfo ANARI_GEOMETRY sphere description",
                   "anariGetParameterInfo ANARI_GEOMETRY sphere radius "
                   "description"}));
}

TEST_F(Forwarding, ReleasingTheDeviceReleasesWhatTheApplicationLeft)
{
  // The world is released by the application before the log is read, so it must not turn up again
  // among the releases at the end.
  ANARIWorld world = anariNewWorld(device);              // @1
  ANARIGeometry geometry = anariNewGeometry(device, ""); // @2
  // The twin now has two references, one from its creation and one from this call, and the
  // application gives back neither.
  anariRetain(device, geometry);
  anariRelease(device, world);
  newLines();
  // The capture device's own geometry stays leaked, as helium leaves the
  // objects an application never released; its twin does not.
#ifdef __SANITIZE_ADDRESS__
  __lsan_ignore_object(geometry);
#endif
  // Clears the fixture's handle as well, so newLines() asks only the recorder, which is still
  // alive through the fixture's own reference.
  releaseCaptureDevice();
  // The geometry's two handles; nothing more.
  EXPECT_EQ(newLines(), Lines({"anariRelease @2", "anariRelease @2"}));
  clearMessages();
}

} // namespace
} // namespace capture_testing
