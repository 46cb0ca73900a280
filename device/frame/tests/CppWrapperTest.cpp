// The SDK's C++ layer (anari_cpp.hpp with the std::array traits) as an
// application uses it: the scene it builds is captured exactly like the same
// scene built with the C calls that the layer stands for, and its extension
// structs carry the flags of the list they were filled from.

#define ANARI_EXTENSION_UTILITY_IMPL
#include <anari/anari_cpp.hpp>
#include <anari/anari_cpp/ext/std.h>

#include "FrameTestSupport.h"

#include <array>
#include <cstring>

namespace capture_testing {
namespace {

using anari::std_types::vec3;

// Shared by both builders, so the two scenes hold the same values and a difference between their
// captures points to the calls. Each vec3 is a std::array of three floats, which makes the points
// tightly packed and lets copyParameterArray() copy them in one block.
const vec3 positions[3] = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
const vec3 cameraAt = {0.f, 0.f, -1.f};

// Adds a second device to the fixture's own, so that one test can build the scene twice and read
// both captures with the same helper. The fixture's device member is swapped for a moment to reach
// the other device.
class CppWrapper : public FrameFixture
{
protected:
  // Another device of the same library, so that both scenes start with
  // fresh call counts.
  ANARIDevice secondDevice()
  {
    // Only one extra device is tracked: a second call would overwrite the handle that TearDown()
    // releases.
    other = anariNewDevice(library, "default");
    return other;
  }

  void TearDown() override
  {
    // Null when a test never asked for a second device. The release comes before the base teardown
    // because this device was made from the fixture's library.
    if (other)
      anariRelease(other, other);
    FrameFixture::TearDown();
  }

  std::string captureOf(ANARIDevice d, ANARIFrame frame)
  {
    // stringProperty() takes no device argument, so the wanted one is put into the member for the
    // call. The second swap restores the fixture's device, which later calls and the teardown
    // depend on.
    std::swap(device, d);
    std::string text = stringProperty(frame, "capture");
    std::swap(device, d);
    return text;
  }

  ANARIDevice other{nullptr};
};

// The scene through the C++ layer.
ANARIFrame buildWithWrapper(anari::Device d)
{
  // The order of calls here is matched by buildWithCalls(). A parameter, commit or object added to
  // one builder has to be added to the other at the same place, or the captures may differ.
  auto geometry = anari::newObject<anari::Geometry>(d, "triangle");
  anari::setParameterArray1D(d, geometry, "vertex.position", positions, 3);
  anari::setParameter(d, geometry, "name", "tri");
  anari::commitParameters(d, geometry);

  auto material = anari::newObject<anari::Material>(d, "matte");
  // The wrapper derives the ANARI type from the C++ type: std::string becomes ANARI_STRING here,
  // and further down 2u becomes ANARI_UINT32 and a float ANARI_FLOAT32.
  anari::setParameter(d, material, "color", std::string("color"));
  anari::setParameter(d, material, "alphaMode", std::string("opaque"));
  anari::commitParameters(d, material);

  auto surface = anari::newObject<anari::Surface>(d);
  // Sets the parameter and then drops the caller's reference, so the surface keeps the geometry
  // alive and the local handle must not be used afterwards. The C builder spells this out as a set
  // followed by a release.
  anari::setAndReleaseParameter(d, surface, "geometry", geometry);
  anari::setAndReleaseParameter(d, surface, "material", material);
  anari::setParameter(d, surface, "id", 2u);
  anari::commitParameters(d, surface);

  auto world = anari::newObject<anari::World>(d);
  // Takes the address of the handle, as the array's elements are the surface handles themselves.
  // The release has to follow this call, once the array holds its own reference.
  anari::setParameterArray1D(d, world, "surface", &surface, 1);
  anari::release(d, surface);
  anari::commitParameters(d, world);

  auto camera = anari::newObject<anari::Camera>(d, "perspective");
  anari::setParameter(d, camera, "position", cameraAt);
  anari::setParameter(d, camera, "aspect", 1.5f);
  anari::commitParameters(d, camera);

  auto renderer = anari::newObject<anari::Renderer>(d, "default");
  anari::setParameter(d, renderer, "denoise", true);
  anari::commitParameters(d, renderer);

  auto frame = anari::newObject<anari::Frame>(d);
  // The std::array traits turn this into ANARI_UINT32_VEC2; without them the wrapper would know no
  // ANARI type for it.
  anari::setParameter(d, frame, "size", std::array<uint32_t, 2>{4, 2});
  // The value is itself a data type, so it is passed as ANARI_DATA_TYPE, which the C builder names
  // explicitly.
  anari::setParameter(d, frame, "channel.color", ANARI_UFIXED8_RGBA_SRGB);
  anari::setAndReleaseParameter(d, frame, "world", world);
  anari::setAndReleaseParameter(d, frame, "camera", camera);
  anari::setAndReleaseParameter(d, frame, "renderer", renderer);
  anari::commitParameters(d, frame);
  return frame;
}

// Stands for the wrapper's setParameterArray1D(): maps an array directly on the parameter, fills
// it and unmaps it, leaving no array handle to release.
void copyParameterArray(ANARIDevice d, ANARIObject o, const char *name,
                        ANARIDataType type, const void *data, uint64_t n)
{
  uint64_t stride = 0;
  void *mapped = anariMapParameterArray1D(d, o, name, type, n, &stride);
  // Copies n times the stride the device reported, so the source must be packed with that same
  // stride. Three points at 12 bytes each make 36 bytes.
  std::memcpy(mapped, data, n * stride);
  anariUnmapParameterArray(d, o, name);
}

// The same scene through the C API, call for call.
ANARIFrame buildWithCalls(ANARIDevice d)
{
  ANARIGeometry geometry = anariNewGeometry(d, "triangle");
  copyParameterArray(d, geometry, "vertex.position", ANARI_FLOAT32_VEC3,
                     positions, 3);
  anariSetParameter(d, geometry, "name", ANARI_STRING, "tri");
  anariCommitParameters(d, geometry);

  ANARIMaterial material = anariNewMaterial(d, "matte");
  anariSetParameter(d, material, "color", ANARI_STRING, "color");
  anariSetParameter(d, material, "alphaMode", ANARI_STRING, "opaque");
  anariCommitParameters(d, material);

  ANARISurface surface = anariNewSurface(d);
  anariSetParameter(d, surface, "geometry", ANARI_GEOMETRY, &geometry);
  // Released only after the parameter is set, when the surface already refers to the geometry; the
  // other way round could destroy it first.
  anariRelease(d, geometry);
  anariSetParameter(d, surface, "material", ANARI_MATERIAL, &material);
  anariRelease(d, material);
  const uint32_t id = 2;
  anariSetParameter(d, surface, "id", ANARI_UINT32, &id);
  anariCommitParameters(d, surface);

  ANARIWorld world = anariNewWorld(d);
  copyParameterArray(d, world, "surface", ANARI_SURFACE, &surface, 1);
  // The world's surface array now refers to the surface, so the local reference can go.
  anariRelease(d, surface);
  anariCommitParameters(d, world);

  ANARICamera camera = anariNewCamera(d, "perspective");
  anariSetParameter(d, camera, "position", ANARI_FLOAT32_VEC3, cameraAt.data());
  const float aspect = 1.5f;
  anariSetParameter(d, camera, "aspect", ANARI_FLOAT32, &aspect);
  anariCommitParameters(d, camera);

  ANARIRenderer renderer = anariNewRenderer(d, "default");
  const uint8_t denoise = 1;
  anariSetParameter(d, renderer, "denoise", ANARI_BOOL, &denoise);
  anariCommitParameters(d, renderer);

  ANARIFrame frame = anariNewFrame(d);
  const uint32_t size[2] = {4, 2};
  anariSetParameter(d, frame, "size", ANARI_UINT32_VEC2, size);
  // Needs a variable because anariSetParameter() reads the value through a pointer.
  const ANARIDataType color = ANARI_UFIXED8_RGBA_SRGB;
  anariSetParameter(d, frame, "channel.color", ANARI_DATA_TYPE, &color);
  anariSetParameter(d, frame, "world", ANARI_WORLD, &world);
  anariRelease(d, world);
  anariSetParameter(d, frame, "camera", ANARI_CAMERA, &camera);
  anariRelease(d, camera);
  anariSetParameter(d, frame, "renderer", ANARI_RENDERER, &renderer);
  anariRelease(d, renderer);
  anariCommitParameters(d, frame);
  return frame;
}

// Renders the same scene on two devices, once per builder, and requires identical capture text.
TEST_F(CppWrapper, SceneIsCapturedLikeTheCallsItStandsFor)
{
  ANARIFrame byWrapper = buildWithWrapper(device);
  anari::render(device, byWrapper);
  anari::wait(device, byWrapper);
  EXPECT_TRUE(anari::isReady(device, byWrapper));
  // One uint32_t covers a pixel, as the format has four channels of 8 bits. The expected 4 by 2
  // size is the one set on the frame.
  auto pixels = anari::map<uint32_t>(device, byWrapper, "channel.color");
  EXPECT_NE(pixels.data, nullptr);
  EXPECT_EQ(pixels.width, 4u);
  EXPECT_EQ(pixels.height, 2u);
  EXPECT_EQ(pixels.pixelType, ANARI_UFIXED8_RGBA_SRGB);
  anari::unmap(device, byWrapper, "channel.color");

  ANARIDevice d2 = secondDevice();
  ANARIFrame byCalls = buildWithCalls(d2);
  anariRenderFrame(d2, byCalls);
  anariFrameReady(d2, byCalls, ANARI_WAIT);
  // Read before this frame is mapped, whereas the wrapper's capture is read after its frame was
  // mapped and unmapped. The equality below therefore also requires that mapping leaves a finished
  // capture unchanged.
  const std::string expected = captureOf(d2, byCalls);
  anariMapFrame(d2, byCalls, "channel.color", nullptr, nullptr, nullptr);
  anariUnmapFrame(d2, byCalls, "channel.color");

  EXPECT_EQ(captureOf(device, byWrapper), expected);
  // Two empty captures would compare equal too; this makes sure the text really holds the scene.
  EXPECT_NE(expected.find("vertex.position"), std::string::npos);

  // The builders hand their frame reference to the caller, so both frames are released here, while
  // their devices still exist.
  anari::release(device, byWrapper);
  anariRelease(d2, byCalls);
}

TEST_F(CppWrapper, ExtensionStructsHoldTheFlagsOfTheirList)
{
  // The list ends at the null pointer. The third name has no field in the extension struct, so it
  // must simply leave the known flags as they are.
  const char *chosen[] = {"ANARI_KHR_GEOMETRY_TRIANGLE",
                          "ANARI_KHR_CAMERA_PERSPECTIVE", "ANARI_EXP_UNKNOWN",
                          nullptr};
  anari::setParameter(device, device, "extensions", ANARI_STRING_LIST, chosen);
  anari::commitParameters(device, device);

  // The device is passed twice: once as the device to ask and once as the object whose extensions
  // are wanted.
  const anari::Extensions mine =
      anari::extension::getInstanceExtensionStruct(device, device);
  EXPECT_EQ(mine.ANARI_KHR_GEOMETRY_TRIANGLE, 1);
  EXPECT_EQ(mine.ANARI_KHR_CAMERA_PERSPECTIVE, 1);
  // Sphere and transfer function are off here but on in the library's list below, which shows that
  // the instance struct follows the committed list and not the declared one.
  EXPECT_EQ(mine.ANARI_KHR_GEOMETRY_SPHERE, 0);
  EXPECT_EQ(mine.ANARI_KHR_VOLUME_TRANSFER_FUNCTION1D, 0);

  // The library's list for the device subtype: every declared extension.
  const anari::Extensions declared =
      anari::extension::getDeviceExtensionStruct(library, "default");
  EXPECT_EQ(declared.ANARI_KHR_GEOMETRY_SPHERE, 1);
  EXPECT_EQ(declared.ANARI_KHR_VOLUME_TRANSFER_FUNCTION1D, 1);
  EXPECT_EQ(declared.ANARI_KHR_ARRAY1D_REGION, 1);
}

} // namespace
} // namespace capture_testing
