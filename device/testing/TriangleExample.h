/*
 * Builds a fixed one-triangle scene through the C API and holds the exact text its capture must
 * have. build() sets up a caller's device and frame from the leaves upward: camera, renderer,
 * arrays, geometry, material, surface, world, then the frame that joins them. The handles it
 * creates pass through keep() into one list, which release() empties. The capture text, the point
 * data and the calls in build() describe the same scene, so a change to one has to be carried into
 * the others.
 */
#pragma once

// The one-triangle scene of the capture format's reference example, built
// through the C API as an application would, and the capture its first
// render gives: two extensions, an inline limit of 2, a world with one
// surface whose triangle geometry has its position array still mapped.

#include <anari/anari.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace capture_testing {

// Object numbers follow the walk from the frame, not creation: parameters are visited in name
// order and depth first, so the surface array, created last, is array1d@0 and the positions,
// created first, are array1d@2. The extensions are likewise listed by name, not in the order
// build() passes them. The counts must add up: 8 commits, 1 map, 3 arrays, 7 other objects, 1
// render and 18 parameters make 38.
inline const char *const triangleExampleCapture = R"(anari-capture 2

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

// The 36 bytes of the position array, the capture's one blob.
inline const float triangleExamplePoints[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
// Matches the blob line of array1d@2 above. The name is derived from element type, sizes and
// bytes, so editing a point changes it in both places, and possibly the min and max lines too.
inline const char *const triangleExampleBlob = "1ad3dc62d1fb7ef5";

// Builds the scene on `frame` (created by the caller) and commits it. Every
// call is counted; with the frame's creation and one render they give the
// calls block above. The objects stay alive until release().
class TriangleExample
{
public:
  void build(ANARIDevice device, ANARIFrame frame)
  {
    // A string list has no length of its own; the trailing nullptr ends it.
    const char *extensions[] = {"ANARI_KHR_GEOMETRY_TRIANGLE",
                                "ANARI_KHR_CAMERA_PERSPECTIVE", nullptr};
    anariSetParameter(device, device, "extensions", ANARI_STRING_LIST,
                      extensions);
    // With a limit of 2, the one-element index and surface arrays are written inline, while the
    // three positions go to a blob.
    const uint32_t inlineLimit = 2;
    anariSetParameter(device, device, "inlineArrayLimit", ANARI_UINT32,
                      &inlineLimit);
    anariCommitParameters(device, device);

    ANARICamera camera = keep(anariNewCamera(device, "perspective"));
    // The aspect is the frame's 640 / 320 = 2; change it together with the size set below.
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

    // Null application memory makes the array managed: the device owns the storage, and the points
    // can only be written through a mapping.
    ANARIArray1D positions = keep(anariNewArray1D(
        device, nullptr, nullptr, nullptr, ANARI_FLOAT32_VEC3, 3));
    // Three FLOAT32_VEC3 elements are 9 floats, the length of the copy below. Unmapping here would
    // remove the expected warning and add a call to the counts.
    auto *p = static_cast<float *>(anariMapArray(device, positions));
    std::copy(triangleExamplePoints, triangleExamplePoints + 9,
              p); // left mapped on purpose

    ANARIArray1D indices = keep(anariNewArray1D(device, triangle, nullptr,
                                                nullptr, ANARI_UINT32_VEC3, 1));

    ANARIGeometry geometry = keep(anariNewGeometry(device, "triangle"));
    // Object parameters take the address of the handle, not the handle itself.
    anariSetParameter(device, geometry, "vertex.position", ANARI_ARRAY1D,
                      &positions);
    anariSetParameter(device, geometry, "primitive.index", ANARI_ARRAY1D,
                      &indices);
    anariCommitParameters(device, geometry);

    ANARIMaterial material = keep(anariNewMaterial(device, "matte"));
    const float color[3] = {0.8f, 0.8f, 0.8f};
    anariSetParameter(device, material, "color", ANARI_FLOAT32_VEC3, color);
    anariCommitParameters(device, material);

    // Goes into the member, not a local, because the array below is given its address; it must be
    // set before that array is created.
    surface = keep(anariNewSurface(device));
    anariSetParameter(device, surface, "geometry", ANARI_GEOMETRY, &geometry);
    anariSetParameter(device, surface, "material", ANARI_MATERIAL, &material);
    anariCommitParameters(device, surface);

    // The array's application memory is the member itself, read as a list of one handle. Building
    // again before release() would overwrite the handle under the first array.
    ANARIArray1D surfaces = keep(
        anariNewArray1D(device, &surface, nullptr, nullptr, ANARI_SURFACE, 1));
    ANARIWorld world = keep(anariNewWorld(device));
    anariSetParameter(device, world, "surface", ANARI_ARRAY1D, &surfaces);
    anariCommitParameters(device, world);

    const uint32_t size[2] = {640, 320};
    const ANARIDataType colorType = ANARI_UFIXED8_RGBA_SRGB;
    anariSetParameter(device, frame, "size", ANARI_UINT32_VEC2, size);
    anariSetParameter(device, frame, "channel.color", ANARI_DATA_TYPE,
                      &colorType);
    anariSetParameter(device, frame, "world", ANARI_WORLD, &world);
    anariSetParameter(device, frame, "camera", ANARI_CAMERA, &camera);
    anariSetParameter(device, frame, "renderer", ANARI_RENDERER, &renderer);
    anariCommitParameters(device, frame);
  }

  // Drops the application's references in creation order, which reference counting allows: a child
  // still in use is held by its parent. The frame is not in the list and stays the caller's to
  // release.
  void release(ANARIDevice device)
  {
    for (ANARIObject o : created)
      anariRelease(device, o);
    // Emptied so that a second release() does not release the same handles again.
    created.clear();
  }

private:
  // Records the handle for release() and returns it with its own type, so creation calls can be
  // wrapped in place.
  template <typename T> T keep(T object)
  {
    created.push_back(object);
    return object;
  }

  // Application memory the index and surface arrays keep pointing at.
  const uint32_t triangle[3] = {0, 1, 2};
  ANARISurface surface{nullptr};
  std::vector<ANARIObject> created;
};

} // namespace capture_testing
