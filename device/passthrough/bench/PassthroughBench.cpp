// The API calls of a 100,000-object scene on a capture device that passes
// them on to another device, beside the capture device alone plus the other
// device alone: what passing on adds is the translation of handles and the
// bookkeeping of the twins. The other device is the SDK's sink device, or
// on the stand-in the bare helium device (SINK_LIBRARY names it). The first
// scene of a device also pays for its memory's first use, so each figure
// is the median of three runs of a second or more. Run with the build's lib
// directory and the SDK's on LD_LIBRARY_PATH.

#include "RatioMain.h"

#include <anari/anari.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void ignoreStatus(const void *, ANARIDevice, ANARIObject, ANARIDataType,
                  ANARIStatusSeverity, ANARIStatusCode, const char *)
{
}

constexpr int surfaceCount = 25000; // four objects each

struct Opened
{
  ANARILibrary library{nullptr};
  ANARIDevice device{nullptr};
};

Opened open(const char *library, const char *wrapped)
{
  Opened o;
  o.library = anariLoadLibrary(library, ignoreStatus, nullptr);
  o.device = o.library ? anariNewDevice(o.library, "default") : nullptr;
  if (o.device && wrapped) {
    anariSetParameter(o.device, o.device, "wrappedLibrary", ANARI_STRING,
                      wrapped);
    anariCommitParameters(o.device, o.device);
  }
  return o;
}

void close(Opened &o)
{
  if (o.device)
    anariRelease(o.device, o.device);
  if (o.library)
    anariUnloadLibrary(o.library);
  o = Opened{};
}

// Per surface: an array of three points on the application's memory, a
// triangle geometry, a matte material and the surface; then a world that
// holds them all, a waiting query that applies every commit, and the
// release of everything.
void buildScene(ANARIDevice d)
{
  static const float points[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const float color[3] = {0.8f, 0.8f, 0.8f};
  std::vector<ANARIObject> objects;
  std::vector<ANARISurface> surfaces;
  objects.reserve(4 * surfaceCount);
  surfaces.reserve(surfaceCount);
  for (int i = 0; i < surfaceCount; ++i) {
    ANARIArray1D vertices =
        anariNewArray1D(d, points, nullptr, nullptr, ANARI_FLOAT32_VEC3, 3);
    ANARIGeometry geometry = anariNewGeometry(d, "triangle");
    anariSetParameter(d, geometry, "vertex.position", ANARI_ARRAY1D, &vertices);
    anariCommitParameters(d, geometry);
    ANARIMaterial material = anariNewMaterial(d, "matte");
    anariSetParameter(d, material, "color", ANARI_FLOAT32_VEC3, color);
    anariCommitParameters(d, material);
    ANARISurface surface = anariNewSurface(d);
    anariSetParameter(d, surface, "geometry", ANARI_GEOMETRY, &geometry);
    anariSetParameter(d, surface, "material", ANARI_MATERIAL, &material);
    anariCommitParameters(d, surface);
    objects.insert(objects.end(), {vertices, geometry, material, surface});
    surfaces.push_back(surface);
  }
  ANARIArray1D list = anariNewArray1D(d, surfaces.data(), nullptr, nullptr,
                                      ANARI_SURFACE, surfaces.size());
  ANARIWorld world = anariNewWorld(d);
  anariSetParameter(d, world, "surface", ANARI_ARRAY1D, &list);
  anariCommitParameters(d, world);
  float bounds[6];
  anariGetProperty(d, world, "bounds", ANARI_FLOAT32_BOX3, bounds,
                   sizeof(bounds), ANARI_WAIT);
  anariRelease(d, list);
  anariRelease(d, world);
  for (ANARIObject o : objects)
    anariRelease(d, o);
}

void sceneCalls(benchmark::State &state, const char *library,
                const char *wrapped)
{
  Opened o = open(library, wrapped);
  if (!o.device) {
    state.SkipWithError("cannot load the device library");
    return;
  }
  for (auto _ : state)
    buildScene(o.device);
  close(o);
}

// Both devices in one process, each with its own scene, nothing passed on:
// what sharing the process's heap alone costs them.
void sideBySide(benchmark::State &state)
{
  Opened capture = open("capture", nullptr);
  Opened sink = open(SINK_LIBRARY, nullptr);
  if (!capture.device || !sink.device) {
    state.SkipWithError("cannot load the device libraries");
    return;
  }
  for (auto _ : state) {
    buildScene(capture.device);
    buildScene(sink.device);
  }
  close(capture);
  close(sink);
}

BENCHMARK_CAPTURE(sceneCalls, capture, "capture", nullptr)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(sceneCalls, sink, SINK_LIBRARY, nullptr)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(sceneCalls, capture_over_sink, "capture", SINK_LIBRARY)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(3)
    ->UseRealTime();

BENCHMARK(sideBySide)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1)
    ->Repetitions(3)
    ->UseRealTime();

#define RUN(name) "sceneCalls/" #name "/min_time:1.000/repeats:3/real_time"

capture_bench::Ratio sceneRatio()
{
  capture_bench::Ratio r{"100k-object scene: capture over " SINK_LIBRARY
                         " beside both alone",
                         RUN(capture), RUN(capture_over_sink), 1.2};
  r.addedReference = RUN(sink);
  return r;
}

capture_bench::Ratio sideBySideRatio()
{
  capture_bench::Ratio r{"the two side by side beside both alone", RUN(capture),
                         "sideBySide/min_time:1.000/repeats:3/real_time", 0};
  r.addedReference = RUN(sink);
  return r;
}

const capture_bench::Ratio ratios[] = {sceneRatio(), sideBySideRatio()};

} // namespace

int main(int argc, char **argv)
{
  return capture_bench::runWithRatios(argc, argv, ratios);
}
