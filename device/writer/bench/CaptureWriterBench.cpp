// Time to take a capture, measured as an application sees it: a scene built
// through the ANARI API on the "capture" device, rendered, and the capture
// text read back. Run with the device library on the library path, e.g.
//   LD_LIBRARY_PATH=<build>/lib capture_writer_bench

#include <anari/anari.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Session
{
  ANARILibrary library{nullptr};
  ANARIDevice device{nullptr};
  ANARIFrame frame{nullptr};

  Session()
  {
    library = anariLoadLibrary("capture", nullptr, nullptr);
    if (library == nullptr) {
      std::fprintf(stderr, "cannot load the 'capture' device library\n");
      std::exit(1);
    }
    device = anariNewDevice(library, "default");
    frame = anariNewFrame(device);
  }

  ~Session()
  {
    anariRelease(device, frame);
    anariRelease(device, device);
    anariUnloadLibrary(library);
  }

  template <typename T>
  ANARIArray1D array(ANARIDataType type, const std::vector<T> &values,
                     uint64_t count)
  {
    ANARIArray1D a =
        anariNewArray1D(device, nullptr, nullptr, nullptr, type, count);
    void *p = anariMapArray(device, a);
    std::copy(values.begin(), values.end(), static_cast<T *>(p));
    anariUnmapArray(device, a);
    return a;
  }

  void setObject(ANARIObject o, const char *name, ANARIDataType type,
                 ANARIObject value)
  {
    anariSetParameter(device, o, name, type, &value);
  }

  // Renders once and reads the capture back; returns its length.
  size_t capture()
  {
    anariRenderFrame(device, frame);
    anariFrameReady(device, frame, ANARI_WAIT);
    uint64_t size = 0;
    anariGetProperty(device, frame, "capture.size", ANARI_UINT64, &size,
                     sizeof(size), ANARI_WAIT);
    std::string text(size, '\0');
    anariGetProperty(device, frame, "capture", ANARI_STRING, text.data(), size,
                     ANARI_WAIT);
    return text.size();
  }

  void placeInWorld(const std::vector<ANARIObject> &surfaces)
  {
    ANARIArray1D list = array(ANARI_SURFACE, surfaces, surfaces.size());
    ANARIWorld world = anariNewWorld(device);
    setObject(world, "surface", ANARI_ARRAY1D, list);
    anariCommitParameters(device, world);
    setObject(frame, "world", ANARI_WORLD, world);
    const uint32_t size[2] = {64, 64};
    anariSetParameter(device, frame, "size", ANARI_UINT32_VEC2, size);
    anariCommitParameters(device, frame);
    anariRelease(device, list);
    anariRelease(device, world);
  }
};

// Surfaces, each with its own triangle geometry (inline position and index
// arrays) and matte material: five objects per surface.
void BM_CaptureOfManySmallObjects(benchmark::State &state)
{
  Session s;
  const int surfaceCount = static_cast<int>(state.range(0)) / 5;
  std::vector<ANARIObject> surfaces;
  for (int i = 0; i < surfaceCount; ++i) {
    const float x = 0.001f * i;
    ANARIArray1D position = s.array<float>(
        ANARI_FLOAT32_VEC3, {x, 0, 0, x + 1, 0, 0, x, 1, 0.5f}, 3);
    ANARIArray1D index = s.array<uint32_t>(ANARI_UINT32_VEC3, {0, 1, 2}, 1);
    ANARIGeometry g = anariNewGeometry(s.device, "triangle");
    s.setObject(g, "vertex.position", ANARI_ARRAY1D, position);
    s.setObject(g, "primitive.index", ANARI_ARRAY1D, index);
    anariCommitParameters(s.device, g);
    ANARIMaterial m = anariNewMaterial(s.device, "matte");
    const float color[3] = {0.8f, 0.1f * (i % 10), 1.0f / (1 + i % 7)};
    anariSetParameter(s.device, m, "color", ANARI_FLOAT32_VEC3, color);
    anariCommitParameters(s.device, m);
    ANARISurface surface = anariNewSurface(s.device);
    s.setObject(surface, "geometry", ANARI_GEOMETRY, g);
    s.setObject(surface, "material", ANARI_MATERIAL, m);
    anariCommitParameters(s.device, surface);
    surfaces.push_back(surface);
    anariRelease(s.device, position);
    anariRelease(s.device, index);
    anariRelease(s.device, g);
    anariRelease(s.device, m);
  }
  s.placeInWorld(surfaces);
  for (ANARIObject o : surfaces)
    anariRelease(s.device, o);
  s.capture(); // applies the pending commits

  size_t bytes = 0;
  for (auto _ : state)
    bytes = s.capture();
  state.counters["objects"] = surfaceCount * 5;
  state.counters["captureBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CaptureOfManySmallObjects)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Large arrays go to blobs: one pass for the extremes, one for the hash and
// one copy, never any text per element.
void BM_CaptureOfLargeArrays(benchmark::State &state)
{
  Session s;
  const uint64_t count = static_cast<uint64_t>(state.range(0));
  std::vector<float> values(count * 3);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<float>(i % 1000) * 0.25f;
  ANARIArray1D position = s.array(ANARI_FLOAT32_VEC3, values, count);
  ANARIGeometry g = anariNewGeometry(s.device, "triangle");
  s.setObject(g, "vertex.position", ANARI_ARRAY1D, position);
  anariCommitParameters(s.device, g);
  ANARISurface surface = anariNewSurface(s.device);
  s.setObject(surface, "geometry", ANARI_GEOMETRY, g);
  anariCommitParameters(s.device, surface);
  s.placeInWorld({surface});
  anariRelease(s.device, position);
  anariRelease(s.device, g);
  anariRelease(s.device, surface);
  s.capture();

  for (auto _ : state)
    s.capture();
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * count * 12));
}
BENCHMARK(BM_CaptureOfLargeArrays)
    ->Arg(1 << 22)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

BENCHMARK_MAIN();
