// End to end: the one-triangle scene, built through the C API as an
// application would, gives the reference capture byte for byte.

#include "FrameTestSupport.h"

#include <sys/stat.h>

namespace capture_testing {
namespace {

const char *const expectedCapture = R"(anari-capture 2

device {
  extensions ANARI_STRING_LIST [
    "ANARI_KHR_CAMERA_PERSPECTIVE"
    "ANARI_KHR_GEOMETRY_TRIANGLE"
  ]
}

calls {
  total 38
  anariCommitParameters 8
  anariMapArray 1
  anariNewArray1D 3
  anariNewCamera 1
  anariNewFrame 1
  anariNewGeometry 1
  anariNewMaterial 1
  anariNewRenderer 1
  anariNewSurface 1
  anariNewWorld 1
  anariRenderFrame 1
  anariSetParameter 18
}

frame@0 {
  camera ANARI_CAMERA camera@0
  channel.color ANARI_DATA_TYPE ANARI_UFIXED8_RGBA_SRGB
  renderer ANARI_RENDERER renderer@0
  size ANARI_UINT32_VEC2 (640, 320)
  world ANARI_WORLD world@0
}

camera@0 "perspective" {
  aspect ANARI_FLOAT32 2
  direction ANARI_FLOAT32_VEC3 (0, 0, -1)
  position ANARI_FLOAT32_VEC3 (0, 0, 3)
  up ANARI_FLOAT32_VEC3 (0, 1, 0)
}

renderer@0 "default" {
  background ANARI_FLOAT32_VEC4 (0.1, 0.1, 0.1, 1)
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (1)
  data [
    surface@0
  ]
}

surface@0 {
  geometry ANARI_GEOMETRY geometry@0
  material ANARI_MATERIAL material@0
}

geometry@0 "triangle" {
  primitive.index ANARI_ARRAY1D array1d@1
  vertex.position ANARI_ARRAY1D array1d@2
}

array1d@1 {
  elementType ANARI_UINT32_VEC3
  dimensions (1)
  data [
    (0, 1, 2)
  ]
}

array1d@2 {
  elementType ANARI_FLOAT32_VEC3
  dimensions (3)
  count 3
  min (0, 0, 0)
  max (1, 1, 0)
  blob 1ad3dc62d1fb7ef5
}

material@0 "matte" {
  color ANARI_FLOAT32_VEC3 (0.8, 0.8, 0.8)
}

warnings {
  "array1d@2: array is still mapped at render time"
}
)";

class ExampleCapture : public FrameFixture
{
protected:
  // Every call below is counted; together they give the calls block above.
  ANARIFrame buildTriangleScene()
  {
    // Two device parameters; the directory comes from the environment.
    const char *extensions[] = {"ANARI_KHR_GEOMETRY_TRIANGLE",
                                "ANARI_KHR_CAMERA_PERSPECTIVE", nullptr};
    anariSetParameter(device, device, "extensions", ANARI_STRING_LIST,
                      extensions);
    const uint32_t inlineLimit = 2;
    anariSetParameter(device, device, "inlineArrayLimit", ANARI_UINT32,
                      &inlineLimit);
    anariCommitParameters(device, device);

    ANARICamera camera = keep(anariNewCamera(device, "perspective"));
    const float aspect = 2.f, direction[3] = {0, 0, -1},
                position[3] = {0, 0, 3}, up[3] = {0, 1, 0};
    anariSetParameter(device, camera, "position", ANARI_FLOAT32_VEC3, position);
    anariSetParameter(device, camera, "direction", ANARI_FLOAT32_VEC3,
                      direction);
    anariSetParameter(device, camera, "up", ANARI_FLOAT32_VEC3, up);
    anariSetParameter(device, camera, "aspect", ANARI_FLOAT32, &aspect);
    anariCommitParameters(device, camera);

    ANARIRenderer renderer = keep(anariNewRenderer(device, "default"));
    const float background[4] = {0.1f, 0.1f, 0.1f, 1.f};
    anariSetParameter(device, renderer, "background", ANARI_FLOAT32_VEC4,
                      background);
    anariCommitParameters(device, renderer);

    ANARIArray1D positions = keep(anariNewArray1D(
        device, nullptr, nullptr, nullptr, ANARI_FLOAT32_VEC3, 3));
    auto *p = static_cast<float *>(anariMapArray(device, positions));
    const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::copy(points, points + 9, p); // left mapped on purpose

    ANARIArray1D indices = keep(anariNewArray1D(device, triangle, nullptr,
                                                nullptr, ANARI_UINT32_VEC3, 1));

    ANARIGeometry geometry = keep(anariNewGeometry(device, "triangle"));
    anariSetParameter(device, geometry, "vertex.position", ANARI_ARRAY1D,
                      &positions);
    anariSetParameter(device, geometry, "primitive.index", ANARI_ARRAY1D,
                      &indices);
    anariCommitParameters(device, geometry);

    ANARIMaterial material = keep(anariNewMaterial(device, "matte"));
    const float color[3] = {0.8f, 0.8f, 0.8f};
    anariSetParameter(device, material, "color", ANARI_FLOAT32_VEC3, color);
    anariCommitParameters(device, material);

    surface = keep(anariNewSurface(device));
    anariSetParameter(device, surface, "geometry", ANARI_GEOMETRY, &geometry);
    anariSetParameter(device, surface, "material", ANARI_MATERIAL, &material);
    anariCommitParameters(device, surface);

    ANARIArray1D surfaces = keep(
        anariNewArray1D(device, &surface, nullptr, nullptr, ANARI_SURFACE, 1));
    ANARIWorld world = keep(anariNewWorld(device));
    anariSetParameter(device, world, "surface", ANARI_ARRAY1D, &surfaces);
    anariCommitParameters(device, world);

    ANARIFrame frame = keep(anariNewFrame(device));
    const uint32_t size[2] = {640, 320};
    const ANARIDataType colorType = ANARI_UFIXED8_RGBA_SRGB;
    anariSetParameter(device, frame, "size", ANARI_UINT32_VEC2, size);
    anariSetParameter(device, frame, "channel.color", ANARI_DATA_TYPE,
                      &colorType);
    anariSetParameter(device, frame, "world", ANARI_WORLD, &world);
    anariSetParameter(device, frame, "camera", ANARI_CAMERA, &camera);
    anariSetParameter(device, frame, "renderer", ANARI_RENDERER, &renderer);
    anariCommitParameters(device, frame);
    return frame;
  }

  const uint32_t triangle[3] = {0, 1, 2};
  ANARISurface surface{nullptr};
};

TEST_F(ExampleCapture, TriangleSceneGivesTheReferenceCapture)
{
  setenv("ANARI_CAPTURE_DIR", tempDir.c_str(), 1);
  ANARIFrame frame = buildTriangleScene();
  anariRenderFrame(device, frame);

  const fs::path dir(tempDir);
  EXPECT_EQ(readFile(dir / "frame0000_render0000.capture"), expectedCapture);
  EXPECT_EQ(stringProperty(frame, "capture"), expectedCapture);

  const fs::path blob = dir / "blobs" / "1ad3dc62d1fb7ef5.bin";
  const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  EXPECT_EQ(readFile(blob),
            std::string(reinterpret_cast<const char *>(points), 36));

  // The mapped array is the capture's one warning, reported by the frame.
  std::vector<StatusMessage> warnings;
  for (const StatusMessage &m : allMessages()) {
    if (m.severity == ANARI_SEVERITY_WARNING)
      warnings.push_back(m);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text,
            "array1d@2: array is still mapped at render time");
  EXPECT_EQ(warnings[0].sourceType, ANARI_FRAME);
  EXPECT_TRUE(errors().empty());

  // The unchanged scene again: a new capture file, the blob left alone.
  struct stat before
  {
  };
  ASSERT_EQ(stat(blob.c_str(), &before), 0);
  anariRenderFrame(device, frame);
  struct stat after
  {
  };
  ASSERT_EQ(stat(blob.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(listTree(dir),
            (std::set<std::string>{"blobs", "blobs/1ad3dc62d1fb7ef5.bin",
                                   "frame0000_render0000.capture",
                                   "frame0000_render0001.capture"}));
  const std::string second = readFile(dir / "frame0000_render0001.capture");
  EXPECT_NE(second.find("  anariRenderFrame 2\n"), std::string::npos);
}

} // namespace
} // namespace capture_testing
