// A small ANARI application of a user's project: a grid of triangles with a
// matte material, rendered once per frame request. It loads the ANARI
// library "environment" unless told otherwise (--library <name>), so a test
// chooses the device through ANARI_LIBRARY.
//
// Environment, to change what it does between runs:
//   CONSUMER_MOVE_VERTEX  offset added to the x of vertex 5 (default 0)
//   CONSUMER_RENDERS      number of renders (default 1)
//   CONSUMER_EXIT_CODE    exit code after rendering (default 0)
//   CONSUMER_TERMINATE    when set, ends by SIGTERM after rendering

#include <anari/anari.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// 9 x 8 vertices: more positions and triangles than the device writes
// inline, so both arrays go to blob files.
constexpr int gridX = 9;
constexpr int gridY = 8;

// An unset or empty variable gives the fallback. Text that is not a number gives 0 through atof,
// not the fallback.
double numberFromEnvironment(const char *name, double fallback)
{
  const char *text = std::getenv(name);
  return text && *text ? std::atof(text) : fallback;
}

void onStatus(const void *, ANARIDevice, ANARIObject, ANARIDataType,
              ANARIStatusSeverity severity, ANARIStatusCode,
              const char *message)
{
  // More serious severities have smaller numbers, so errors and warnings are printed while
  // performance, info and debug messages are dropped.
  if (severity <= ANARI_SEVERITY_WARNING)
    std::fprintf(stderr, "scene_app: %s\n", message ? message : "");
}

ANARIArray1D positionArray(ANARIDevice device, float moveVertex)
{
  // With null application memory the device provides the storage, which is then filled in through
  // a mapping.
  ANARIArray1D array = anariNewArray1D(device, nullptr, nullptr, nullptr,
                                       ANARI_FLOAT32_VEC3, gridX * gridY);
  auto *xyz = static_cast<float *>(anariMapArray(device, array));
  for (int y = 0; y < gridY; ++y) {
    for (int x = 0; x < gridX; ++x) {
      // Vertices are stored row by row, three floats each. The vertex at x = 2, y = 1 has index 1
      // * 9 + 2 = 11 and starts at float 33.
      float *p = xyz + 3 * (y * gridX + x);
      p[0] = 0.25f * x;
      p[1] = 0.25f * y;
      p[2] = 0.f;
    }
  }
  // Vertex 5 lies in the first row with x = 1.25, so an offset of 0.001 moves it to 1.251. The
  // default of 0 leaves the grid regular.
  xyz[3 * 5] += moveVertex;
  anariUnmapArray(device, array);
  return array;
}

ANARIArray1D indexArray(ANARIDevice device)
{
  // The 9 x 8 vertices enclose 8 * 7 = 56 cells, and two triangles for each make 112 index
  // triples.
  constexpr int cells = (gridX - 1) * (gridY - 1);
  ANARIArray1D array = anariNewArray1D(device, nullptr, nullptr, nullptr,
                                       ANARI_UINT32_VEC3, 2 * cells);
  auto *index = static_cast<uint32_t *>(anariMapArray(device, array));
  for (int y = 0; y + 1 < gridY; ++y) {
    for (int x = 0; x + 1 < gridX; ++x) {
      // The corners of one cell: a and b on its lower row, c and d above them. The first cell has
      // a = 0, b = 1, c = 9 and d = 10, giving the triangles 0, 1, 10 and 0, 10, 9, which share
      // the diagonal and have the same winding.
      const uint32_t a = y * gridX + x, b = a + 1, c = a + gridX, d = c + 1;
      const uint32_t corners[6] = {a, b, d, a, d, c};
      std::memcpy(index, corners, sizeof(corners));
      index += 6;
    }
  }
  anariUnmapArray(device, array);
  return array;
}

ANARIWorld buildWorld(ANARIDevice device, float moveVertex)
{
  ANARIGeometry mesh = anariNewGeometry(device, "triangle");
  ANARIArray1D position = positionArray(device, moveVertex);
  ANARIArray1D index = indexArray(device);
  // An object parameter is passed as the address of the handle, not as the handle itself.
  anariSetParameter(device, mesh, "vertex.position", ANARI_ARRAY1D, &position);
  anariSetParameter(device, mesh, "primitive.index", ANARI_ARRAY1D, &index);
  anariCommitParameters(device, mesh);
  // The geometry holds its own references to the arrays by now, so the application can give up its
  // handles. The other objects below are handed over in the same way.
  anariRelease(device, position);
  anariRelease(device, index);

  ANARIMaterial matte = anariNewMaterial(device, "matte");
  const float color[3] = {0.8f, 0.4f, 0.1f};
  anariSetParameter(device, matte, "color", ANARI_FLOAT32_VEC3, color);
  anariCommitParameters(device, matte);

  ANARISurface surface = anariNewSurface(device);
  anariSetParameter(device, surface, "geometry", ANARI_GEOMETRY, &mesh);
  anariSetParameter(device, surface, "material", ANARI_MATERIAL, &matte);
  anariCommitParameters(device, surface);
  anariRelease(device, mesh);
  anariRelease(device, matte);

  ANARIWorld world = anariNewWorld(device);
  // The array takes its single element from the local variable surface, which must stay in scope
  // until the application releases the array below.
  ANARIArray1D surfaces =
      anariNewArray1D(device, &surface, nullptr, nullptr, ANARI_SURFACE, 1);
  anariSetParameter(device, world, "surface", ANARI_ARRAY1D, &surfaces);
  anariCommitParameters(device, world);
  anariRelease(device, surfaces);
  anariRelease(device, surface);
  return world;
}

ANARIFrame buildFrame(ANARIDevice device, ANARIWorld world)
{
  ANARICamera camera = anariNewCamera(device, "perspective");
  // The grid spans x from 0 to 2 and y from 0 to 1.75 at z = 0, so a camera at z = 3 looking along
  // negative z faces it near its middle.
  const float position[3] = {0.9f, 0.5f, 3.f};
  const float direction[3] = {0.f, 0.f, -1.f};
  anariSetParameter(device, camera, "position", ANARI_FLOAT32_VEC3, position);
  anariSetParameter(device, camera, "direction", ANARI_FLOAT32_VEC3, direction);
  anariCommitParameters(device, camera);

  ANARIRenderer renderer = anariNewRenderer(device, "default");
  anariCommitParameters(device, renderer);

  ANARIFrame frame = anariNewFrame(device);
  const uint32_t size[2] = {32, 32};
  // The value of this parameter is itself a data type, so it is passed by address with the type
  // ANARI_DATA_TYPE.
  const ANARIDataType colorType = ANARI_UFIXED8_RGBA_SRGB;
  anariSetParameter(device, frame, "size", ANARI_UINT32_VEC2, size);
  anariSetParameter(device, frame, "channel.color", ANARI_DATA_TYPE,
                    &colorType);
  anariSetParameter(device, frame, "world", ANARI_WORLD, &world);
  anariSetParameter(device, frame, "camera", ANARI_CAMERA, &camera);
  anariSetParameter(device, frame, "renderer", ANARI_RENDERER, &renderer);
  anariCommitParameters(device, frame);
  // Only the objects made here are released; the world still belongs to the caller.
  anariRelease(device, camera);
  anariRelease(device, renderer);
  return frame;
}

} // namespace

int main(int argc, char **argv)
{
  std::string library = "environment";
  for (int i = 1; i < argc; ++i) {
    // When --library comes last without a name, the second test fails and the usage message
    // appears. Usage errors return 2, a failed load or a missing device returns 1.
    if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
      library = argv[++i];
    } else {
      std::fprintf(stderr, "usage: scene_app [--library <name>]\n");
      return 2;
    }
  }
  const auto moveVertex =
      static_cast<float>(numberFromEnvironment("CONSUMER_MOVE_VERTEX", 0));
  // The cast drops any fraction, so 2.9 means two renders; with 0 or a negative number the loop
  // below does not run.
  const auto renders =
      static_cast<int>(numberFromEnvironment("CONSUMER_RENDERS", 1));

  ANARILibrary lib = anariLoadLibrary(library.c_str(), onStatus, nullptr);
  if (!lib) {
    std::fprintf(stderr, "scene_app: cannot load the ANARI library '%s'\n",
                 library.c_str());
    return 1;
  }
  ANARIDevice device = anariNewDevice(lib, "default");
  if (!device) {
    std::fprintf(stderr, "scene_app: no device\n");
    anariUnloadLibrary(lib);
    return 1;
  }
  ANARIWorld world = buildWorld(device, moveVertex);
  ANARIFrame frame = buildFrame(device, world);
  for (int i = 0; i < renders; ++i) {
    anariRenderFrame(device, frame);
    // Rendering may go on after anariRenderFrame returns. Waiting here keeps renders from
    // overlapping and ends the last one before the frame is released.
    anariFrameReady(device, frame, ANARI_WAIT);
  }
  anariRelease(device, frame);
  anariRelease(device, world);
  // The device goes after its objects and before the library that holds its code.
  anariRelease(device, device);
  anariUnloadLibrary(lib);
  // Raised only after everything is released, so the device has already shut down. Under the
  // default action of SIGTERM the process ends here and CONSUMER_EXIT_CODE has no effect.
  if (std::getenv("CONSUMER_TERMINATE"))
    std::raise(SIGTERM);
  return static_cast<int>(numberFromEnvironment("CONSUMER_EXIT_CODE", 0));
}
