// A capture device wrapping another capture device: both record the same
// scene, and both count the same calls but for those only one of them
// receives.

#include "CaptureFixture.h"

#include <velcomp/Compare.h>

#include <anari/anari.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace capture_testing {
namespace {

namespace fs = std::filesystem;

using Calls = std::map<std::string, uint64_t>;

// The calls block of a capture file, without its total.
Calls callsOf(const fs::path &capture)
{
  std::ifstream in(capture);
  Calls calls;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "calls {") {
      inside = true;
    } else if (inside && line == "}") {
      break;
    } else if (inside) {
      std::istringstream fields(line);
      std::string name;
      uint64_t count = 0;
      fields >> name >> count;
      if (name != "total")
        calls[name] = count;
    }
  }
  return calls;
}

class CaptureOverCapture : public CaptureFixture
{
protected:
  void SetUp() override
  {
    CaptureFixture::SetUp();
    std::string pattern =
        (fs::temp_directory_path() / "capture-chain-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }

  void TearDown() override
  {
    CaptureFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  static void setCaptureDir(ANARIDevice d, const fs::path &dir)
  {
    anariSetParameter(d, d, "captureDir", ANARI_STRING, dir.c_str());
  }

  // A world with one triangle, its positions on the application's memory
  // and its indices written through a mapped parameter array; one render.
  void renderScene(ANARIDevice d)
  {
    static const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    ANARIArray1D vertices =
        anariNewArray1D(d, positions, nullptr, nullptr, ANARI_FLOAT32_VEC3, 3);
    ANARIGeometry geometry = anariNewGeometry(d, "triangle");
    anariSetParameter(d, geometry, "vertex.position", ANARI_ARRAY1D, &vertices);
    uint64_t stride = 0;
    auto *index = static_cast<uint32_t *>(anariMapParameterArray1D(
        d, geometry, "primitive.index", ANARI_UINT32_VEC3, 1, &stride));
    index[0] = 0;
    index[1] = 1;
    index[2] = 2;
    anariUnmapParameterArray(d, geometry, "primitive.index");
    anariCommitParameters(d, geometry);

    ANARIMaterial material = anariNewMaterial(d, "matte");
    anariCommitParameters(d, material);
    ANARISurface surface = anariNewSurface(d);
    anariSetParameter(d, surface, "geometry", ANARI_GEOMETRY, &geometry);
    anariSetParameter(d, surface, "material", ANARI_MATERIAL, &material);
    anariCommitParameters(d, surface);
    ANARIArray1D surfaces =
        anariNewArray1D(d, nullptr, nullptr, nullptr, ANARI_SURFACE, 1);
    *static_cast<ANARISurface *>(anariMapArray(d, surfaces)) = surface;
    anariUnmapArray(d, surfaces);

    ANARIWorld world = anariNewWorld(d);
    anariSetParameter(d, world, "surface", ANARI_ARRAY1D, &surfaces);
    anariCommitParameters(d, world);
    ANARICamera camera = anariNewCamera(d, "perspective");
    anariCommitParameters(d, camera);
    ANARIRenderer renderer = anariNewRenderer(d, "default");
    anariCommitParameters(d, renderer);

    ANARIFrame frame = anariNewFrame(d);
    const uint32_t size[2] = {16, 8};
    anariSetParameter(d, frame, "size", ANARI_UINT32_VEC2, size);
    const ANARIDataType color = ANARI_UFIXED8_RGBA_SRGB;
    anariSetParameter(d, frame, "channel.color", ANARI_DATA_TYPE, &color);
    anariSetParameter(d, frame, "world", ANARI_WORLD, &world);
    anariSetParameter(d, frame, "camera", ANARI_CAMERA, &camera);
    anariSetParameter(d, frame, "renderer", ANARI_RENDERER, &renderer);
    anariCommitParameters(d, frame);
    anariRenderFrame(d, frame);
    anariFrameReady(d, frame, ANARI_WAIT);

    for (ANARIObject o :
         {ANARIObject(vertices), ANARIObject(geometry), ANARIObject(material),
          ANARIObject(surface), ANARIObject(surfaces), ANARIObject(world),
          ANARIObject(camera), ANARIObject(renderer), ANARIObject(frame)})
      anariRelease(d, o);
  }

  fs::path root;
};

TEST_F(CaptureOverCapture, BothRecordTheSameScene)
{
  ANARIDevice inner = anariNewDevice(library, "default");
  ASSERT_NE(inner, nullptr);
  setCaptureDir(inner, root / "inner");
  anariCommitParameters(inner, inner);

  setCaptureDir(device, root / "outer");
  anariSetParameter(device, device, "wrappedDevice", ANARI_DEVICE, &inner);
  anariCommitParameters(device, device);
  // The outer device holds the inner one from here on.
  anariRelease(inner, inner);

  renderScene(device);
  EXPECT_EQ(messagesUpTo(ANARI_SEVERITY_WARNING).size(), 0u);

  const fs::path name = "frame0000_render0000.capture";
  ASSERT_TRUE(fs::exists(root / "inner" / name));
  ASSERT_TRUE(fs::exists(root / "outer" / name));
  anari::velcomp::DiffOptions options;
  options.compareCalls = false;
  const anari::velcomp::DiffResult result = anari::velcomp::diffCaptureFiles(
      (root / "inner" / name).string(), (root / "outer" / name).string(),
      options);
  EXPECT_EQ(result.status, anari::velcomp::Outcome::Match) << result.report();

  // Each device had its own "captureDir" set and was committed once by the
  // application. Only the outer one was given "wrappedDevice". Only the
  // inner one was retained and asked for its extensions by the outer one
  // when it took it, and released by the application.
  Calls expected = callsOf(root / "outer" / name);
  ASSERT_FALSE(expected.empty());
  expected["anariSetParameter"] -= 1;
  expected["anariGetProperty"] += 1;
  expected["anariRetain"] += 1;
  expected["anariRelease"] += 1;
  EXPECT_EQ(callsOf(root / "inner" / name), expected);
}

} // namespace
} // namespace capture_testing
