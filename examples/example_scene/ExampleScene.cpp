/*
 * Builds a fixed scene through the ANARI API and returns the frame that reaches it. build() sets
 * up the camera and renderer, has world() assemble surfaces, an instance, a light and a volume
 * from their own methods, and ties them together in the frame. Methods do not stop at a failure:
 * fail() records the first message and build() checks it once at the end. The destructor releases
 * the handles in created, so the scene must live as long as they are used.
 */
#include "ExampleScene.h"

#include <cstring>

namespace example_scene {

namespace {

struct Vec2
{
  float x, y;
};
// The vector structs hold nothing but their components, so an array of them can be copied straight
// into an ANARI array of the matching type: a Vec3 is the 12 bytes of a FLOAT32_VEC3.
struct Vec3
{
  float x, y, z;
};
struct Vec4
{
  float x, y, z, w;
};
struct UVec3
{
  uint32_t a, b, c;
};

// Vertices per side of the mesh: 81 vertices and 128 triangles, more than
// the capture device writes inline by default.
constexpr uint32_t gridSide = 9;
// The vertex that --move-vertex moves.
constexpr uint32_t movedVertex = 10;

} // namespace

// Takes no reference of its own to the device, so the caller has to keep it alive until this
// object is destroyed, as the destructor still releases through it.
ExampleScene::ExampleScene(ANARIDevice d) : device(d) {}

ExampleScene::~ExampleScene()
{
  // Goes backwards because objects are created before those that refer to them, so the referrers
  // are released first.
  for (auto it = created.rbegin(); it != created.rend(); ++it)
    anariRelease(device, *it);
}

void ExampleScene::fail(const std::string &message)
{
  // Later failures are often just results of the first, so its message is the one kept.
  if (firstError.empty())
    firstError = message;
}

// Copies the bytes into a managed array between a map and an unmap; the array must have room for
// that many. Callers ignore the result, because a failed mapping is also recorded through fail()
// and makes build() return null.
bool ExampleScene::fill(ANARIArray array, const void *data, size_t bytes)
{
  void *memory = anariMapArray(device, array);
  if (!memory) {
    fail("an array could not be mapped");
    return false;
  }
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (bytes != 0)
    std::memcpy(memory, data, bytes);
  anariUnmapArray(device, array);
  return true;
}

ANARIArray1D ExampleScene::array1D(ANARIDataType type, const void *data,
                                   size_t count, size_t elementBytes)
{
  ANARIArray1D a =
      keep(anariNewArray1D(device, nullptr, nullptr, nullptr, type, count),
           "an array");
  // Nothing can be mapped if the creation failed; the null handle is then returned as it is.
  // elementBytes must be the size of one element of the given type, as it decides how much is
  // copied.
  if (a)
    fill(a, data, count * elementBytes);
  return a;
}

ANARIArray1D ExampleScene::objectArray(ANARIDataType type,
                                       const std::vector<ANARIObject> &objects)
{
  return array1D(type, objects.data(), objects.size(), sizeof(ANARIObject));
}

ANARIMaterial ExampleScene::matte(float r, float g, float b)
{
  ANARIMaterial m = keep(anariNewMaterial(device, "matte"), "a material");
  const Vec3 color{r, g, b};
  set(m, "color", ANARI_FLOAT32_VEC3, &color);
  commit(m);
  return m;
}

ANARISurface ExampleScene::meshSurface(bool moveVertex)
{
  std::vector<Vec3> positions;
  std::vector<Vec2> uvs;
  // Vertices are stored row by row, so vertex (i, j) has index j * 9 + i. Index 10, the one that
  // can be moved, is i = 1, j = 1 at (-0.75, -0.75, 0.25), inside the mesh and not on its border.
  for (uint32_t j = 0; j < gridSide; ++j) {
    for (uint32_t i = 0; i < gridSide; ++i) {
      // Quarters and eighths: exact in binary, the same on every machine.
      positions.push_back(
          {-1.f + i * 0.25f, -1.f + j * 0.25f, ((i + j) % 3) * 0.125f});
      // Eighths over nine vertices run from 0 to 8 * 0.125 = 1, so the texture covers the mesh
      // exactly once.
      uvs.push_back({i * 0.125f, j * 0.125f});
    }
  }
  // Large enough to survive rounding: floats near 0.75 are about 6e-8 apart, so x moves by two
  // steps, or about 1.2e-7. A much smaller offset would leave the value unchanged.
  if (moveVertex)
    positions[movedVertex].x += 1e-7f;
  std::vector<UVec3> triangles;
  for (uint32_t j = 0; j + 1 < gridSide; ++j) {
    for (uint32_t i = 0; i + 1 < gridSide; ++i) {
      // Lower left corner of a cell. Each of the 8 x 8 cells is split along a diagonal into two
      // triangles with the same winding; the first cell gives (0, 1, 9) and (1, 10, 9).
      const uint32_t v = j * gridSide + i;
      triangles.push_back({v, v + 1, v + gridSide});
      triangles.push_back({v + 1, v + gridSide + 1, v + gridSide});
    }
  }

  ANARIGeometry mesh = keep(anariNewGeometry(device, "triangle"), "a mesh");
  setObject(mesh, "vertex.position", ANARI_ARRAY1D,
            array1D(ANARI_FLOAT32_VEC3, positions));
  setObject(mesh, "vertex.attribute0", ANARI_ARRAY1D,
            array1D(ANARI_FLOAT32_VEC2, uvs));
  setObject(mesh, "primitive.index", ANARI_ARRAY1D,
            array1D(ANARI_UINT32_VEC3, triangles));
  commit(mesh);

  // A 16 x 16 checker texture, read through the mesh's first attribute.
  std::vector<Vec4> texels;
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      // Integer division groups the texels into squares of 4 x 4, and the parity of the two square
      // numbers picks the shade. Texel (0, 0) gets 0.2 and becomes a blue (0.2, 0.2, 0.8); texel
      // (4, 0) gets 0.9 and becomes a yellow (0.9, 0.9, 0.1).
      const float v = ((x / 4 + y / 4) % 2) ? 0.9f : 0.2f;
      texels.push_back({v, v, 1.f - v, 1.f});
    }
  }
  ANARIArray2D image = keep(anariNewArray2D(device, nullptr, nullptr, nullptr,
                                            ANARI_FLOAT32_VEC4, 16, 16),
                            "an image");
  if (image)
    fill(image, texels.data(), texels.size() * sizeof(Vec4));
  ANARISampler sampler = keep(anariNewSampler(device, "image2D"), "a sampler");
  setObject(sampler, "image", ANARI_ARRAY2D, image);
  // Has to name the attribute that the mesh fills through vertex.attribute0, or the texture
  // coordinates would not reach the sampler.
  setString(sampler, "inAttribute", "attribute0");
  setString(sampler, "filter", "linear");
  setString(sampler, "wrapMode1", "repeat");
  setString(sampler, "wrapMode2", "repeat");
  commit(sampler);

  ANARIMaterial pbr =
      keep(anariNewMaterial(device, "physicallyBased"), "a material");
  setObject(pbr, "baseColor", ANARI_SAMPLER, sampler);
  const float metallic = 0.f, roughness = 0.5f;
  set(pbr, "metallic", ANARI_FLOAT32, &metallic);
  set(pbr, "roughness", ANARI_FLOAT32, &roughness);
  commit(pbr);

  ANARISurface surface = keep(anariNewSurface(device), "a surface");
  setObject(surface, "geometry", ANARI_GEOMETRY, mesh);
  setObject(surface, "material", ANARI_MATERIAL, pbr);
  commit(surface);
  return surface;
}

ANARISurface ExampleScene::spheresSurface()
{
  const std::vector<Vec3> centers = {{-1.f, 1.f, 0.5f},
                                     {-0.5f, 1.f, 0.5f},
                                     {0.f, 1.f, 0.5f},
                                     {0.5f, 1.f, 0.5f},
                                     {1.f, 1.f, 0.5f}};
  ANARIGeometry spheres =
      keep(anariNewGeometry(device, "sphere"), "a sphere geometry");
  setObject(spheres, "vertex.position", ANARI_ARRAY1D,
            array1D(ANARI_FLOAT32_VEC3, centers));
  // One radius for the whole geometry. The centers are 0.5 apart, so spheres of radius 0.2 leave a
  // gap of 0.1 between neighbours.
  const float radius = 0.2f;
  set(spheres, "radius", ANARI_FLOAT32, &radius);
  commit(spheres);

  ANARISurface surface = keep(anariNewSurface(device), "a surface");
  setObject(surface, "geometry", ANARI_GEOMETRY, spheres);
  setObject(surface, "material", ANARI_MATERIAL, matte(0.8f, 0.2f, 0.2f));
  commit(surface);
  return surface;
}

ANARISurface ExampleScene::cylinderSurface(ANARIMaterial material)
{
  const std::vector<Vec3> ends = {{1.5f, -1.f, 0.f}, {1.5f, 1.f, 0.f}};
  // Two loose integers that form a single UINT32_VEC2 element, which is why the array below is
  // created with count 1 and an element size of two integers. The quad indices in quadInstance()
  // are passed in the same way, four to an element.
  const std::vector<uint32_t> pairs = {0, 1};
  ANARIGeometry cylinder =
      keep(anariNewGeometry(device, "cylinder"), "a cylinder geometry");
  setObject(cylinder, "vertex.position", ANARI_ARRAY1D,
            array1D(ANARI_FLOAT32_VEC3, ends));
  setObject(cylinder, "primitive.index", ANARI_ARRAY1D,
            array1D(ANARI_UINT32_VEC2, pairs.data(), 1, 2 * sizeof(uint32_t)));
  const float radius = 0.1f;
  set(cylinder, "radius", ANARI_FLOAT32, &radius);
  commit(cylinder);

  ANARISurface surface = keep(anariNewSurface(device), "a surface");
  setObject(surface, "geometry", ANARI_GEOMETRY, cylinder);
  setObject(surface, "material", ANARI_MATERIAL, material);
  commit(surface);
  return surface;
}

ANARIInstance ExampleScene::quadInstance(ANARIMaterial material)
{
  // A horizontal rectangle at y = -1.5. The instance transform below adds -0.25 in y, so the floor
  // ends up at -1.75.
  const std::vector<Vec3> corners = {{-2.f, -1.5f, -1.f},
                                     {2.f, -1.5f, -1.f},
                                     {2.f, -1.5f, 1.f},
                                     {-2.f, -1.5f, 1.f}};
  const std::vector<uint32_t> quads = {0, 1, 2, 3};
  ANARIGeometry quad = keep(anariNewGeometry(device, "quad"), "a quad");
  setObject(quad, "vertex.position", ANARI_ARRAY1D,
            array1D(ANARI_FLOAT32_VEC3, corners));
  setObject(quad, "primitive.index", ANARI_ARRAY1D,
            array1D(ANARI_UINT32_VEC4, quads.data(), 1, 4 * sizeof(uint32_t)));
  commit(quad);

  ANARISurface floor = keep(anariNewSurface(device), "a surface");
  setObject(floor, "geometry", ANARI_GEOMETRY, quad);
  setObject(floor, "material", ANARI_MATERIAL, material);
  commit(floor);

  // An instance places a group, not a surface, so the floor is wrapped in a group of one.
  ANARIGroup group = keep(anariNewGroup(device), "a group");
  setObject(group, "surface", ANARI_ARRAY1D,
            objectArray(ANARI_SURFACE, {floor}));
  commit(group);

  // Column-major: lowered by a quarter.
  const float transform[16] = {1, 0, 0, 0, 0, 1,      0, 0,
                               0, 0, 1, 0, 0, -0.25f, 0, 1};
  ANARIInstance instance =
      keep(anariNewInstance(device, "transform"), "an instance");
  setObject(instance, "group", ANARI_GROUP, group);
  set(instance, "transform", ANARI_FLOAT32_MAT4, transform);
  commit(instance);
  return instance;
}

ANARILight ExampleScene::sunLight()
{
  ANARILight sun = keep(anariNewLight(device, "directional"), "a light");
  // The direction is not of unit length; its three equal components only state where the light
  // points.
  const Vec3 direction{-1.f, -1.f, -1.f}, color{1.f, 0.95f, 0.9f};
  const float irradiance = 2.f;
  set(sun, "direction", ANARI_FLOAT32_VEC3, &direction);
  set(sun, "color", ANARI_FLOAT32_VEC3, &color);
  set(sun, "irradiance", ANARI_FLOAT32, &irradiance);
  commit(sun);
  return sun;
}

ANARIVolume ExampleScene::fogVolume(bool retypeRange)
{
  constexpr uint32_t n = 8; // 512 samples
  std::vector<float> samples;
  // The innermost loop runs over i, since ANARI stores 3D arrays with the first dimension varying
  // fastest. The sum of the indices goes from 0 to 7 + 7 + 7 = 21, so the samples run from 0 to 1
  // and fill the valueRange set below.
  for (uint32_t k = 0; k < n; ++k) {
    for (uint32_t j = 0; j < n; ++j) {
      for (uint32_t i = 0; i < n; ++i)
        samples.push_back((i + j + k) / 21.f);
    }
  }
  ANARIArray3D data = keep(anariNewArray3D(device, nullptr, nullptr, nullptr,
                                           ANARI_FLOAT32, n, n, n),
                           "a volume array");
  if (data)
    fill(data, samples.data(), samples.size() * sizeof(float));

  ANARISpatialField field =
      keep(anariNewSpatialField(device, "structuredRegular"), "a field");
  setObject(field, "data", ANARI_ARRAY3D, data);
  // With eight samples at a spacing of 0.25 from -1, the last sample lies at -1 + 7 * 0.25 = 0.75
  // on each axis.
  const Vec3 origin{-1.f, -1.f, -1.f}, spacing{0.25f, 0.25f, 0.25f};
  set(field, "origin", ANARI_FLOAT32_VEC3, &origin);
  set(field, "spacing", ANARI_FLOAT32_VEC3, &spacing);
  setString(field, "filter", "linear");
  commit(field);

  const std::vector<Vec3> colors = {
      {0.f, 0.f, 1.f}, {0.f, 1.f, 0.f}, {1.f, 1.f, 0.f}, {1.f, 0.f, 0.f}};
  // As many entries as there are colors, so color and opacity change at the same values. The
  // lowest values are fully transparent.
  const std::vector<float> opacities = {0.f, 0.1f, 0.3f, 0.6f};
  ANARIVolume volume =
      keep(anariNewVolume(device, "transferFunction1D"), "a volume");
  setObject(volume, "value", ANARI_SPATIAL_FIELD, field);
  setObject(volume, "color", ANARI_ARRAY1D,
            array1D(ANARI_FLOAT32_VEC3, colors));
  setObject(volume, "opacity", ANARI_ARRAY1D,
            array1D(ANARI_FLOAT32, opacities));
  // Both branches give the same range, as 0 and 1 are exact in either type. What differs is the
  // type of the parameter and its size, 16 bytes instead of 8.
  if (retypeRange) {
    const double range[2] = {0., 1.};
    set(volume, "valueRange", ANARI_FLOAT64_BOX1, range);
  } else {
    const float range[2] = {0.f, 1.f};
    set(volume, "valueRange", ANARI_FLOAT32_BOX1, range);
  }
  const float unitDistance = 1.f;
  set(volume, "unitDistance", ANARI_FLOAT32, &unitDistance);
  commit(volume);
  return volume;
}

ANARIWorld ExampleScene::world(const SceneChanges &changes)
{
  // The cylinder and the floor share one material.
  ANARIMaterial blue = matte(0.2f, 0.3f, 0.8f);
  // A braced list is evaluated from left to right, so the objects are created in the same order on
  // every compiler. Function arguments would give no such guarantee.
  std::vector<ANARIObject> surfaces = {meshSurface(changes.moveVertex),
                                       spheresSurface(), cylinderSurface(blue)};
  // Swapped after the surfaces are made, so only their order in the world's array changes: mesh,
  // spheres, cylinder becomes cylinder, spheres, mesh.
  if (changes.reorderSurfaces)
    std::swap(surfaces.front(), surfaces.back());

  ANARIWorld w = keep(anariNewWorld(device), "a world");
  setObject(w, "surface", ANARI_ARRAY1D, objectArray(ANARI_SURFACE, surfaces));
  setObject(w, "instance", ANARI_ARRAY1D,
            objectArray(ANARI_INSTANCE, {quadInstance(blue)}));
  setObject(w, "light", ANARI_ARRAY1D, objectArray(ANARI_LIGHT, {sunLight()}));
  setObject(w, "volume", ANARI_ARRAY1D,
            objectArray(ANARI_VOLUME, {fogVolume(changes.retypeParameter)}));
  commit(w);
  return w;
}

ANARIFrame ExampleScene::build(const SceneChanges &changes)
{
  ANARICamera camera = keep(anariNewCamera(device, "perspective"), "a camera");
  const Vec3 position{0.f, 0.f, 4.f}, direction{0.f, 0.f, -1.f},
      up{0.f, 1.f, 0.f};
  // The sizes are converted before the division, since dividing integers would drop the fraction.
  // The field of view is in radians, a quarter of pi or 45 degrees.
  const float aspect = float(width) / float(height), fovy = 0.785398f;
  set(camera, "position", ANARI_FLOAT32_VEC3, &position);
  set(camera, "direction", ANARI_FLOAT32_VEC3, &direction);
  set(camera, "up", ANARI_FLOAT32_VEC3, &up);
  set(camera, "aspect", ANARI_FLOAT32, &aspect);
  set(camera, "fovy", ANARI_FLOAT32, &fovy);
  commit(camera);

  ANARIRenderer renderer =
      keep(anariNewRenderer(device, "default"), "a renderer");
  const Vec4 background{0.1f, 0.1f, 0.15f, 1.f};
  const float ambient = 0.3f;
  set(renderer, "background", ANARI_FLOAT32_VEC4, &background);
  set(renderer, "ambientRadiance", ANARI_FLOAT32, &ambient);
  commit(renderer);

  ANARIWorld scene = world(changes);

  ANARIFrame frame = keep(anariNewFrame(device), "a frame");
  const uint32_t size[2] = {width, height};
  // The value of this parameter is itself a type code, so it needs a variable whose address can be
  // passed.
  const ANARIDataType colorType = ANARI_UFIXED8_RGBA_SRGB;
  setObject(frame, "world", ANARI_WORLD, scene);
  setObject(frame, "renderer", ANARI_RENDERER, renderer);
  setObject(frame, "camera", ANARI_CAMERA, camera);
  set(frame, "size", ANARI_UINT32_VEC2, size);
  set(frame, "channel.color", ANARI_DATA_TYPE, &colorType);
  commit(frame);
  // The one place where failures are acted on. A caller gets either a complete frame or null, even
  // though the steps above ran on after an error.
  return firstError.empty() ? frame : nullptr;
}

} // namespace example_scene
