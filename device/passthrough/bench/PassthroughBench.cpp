// The API calls of a 100,000-object scene on a capture device that passes
// them on to another device, beside the capture device alone plus the other
// device alone: what passing on adds is the translation of handles, the
// queue of calls and the bookkeeping of the twins. The other device is the
// SDK's sink device, or on the stand-in the bare helium device
// (SINK_LIBRARY names it). Run with the build's lib directory and the
// SDK's on LD_LIBRARY_PATH.

#include "RatioMain.h"

#include <anari/anari.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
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

double processCpuMilliseconds()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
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
  // A waiting question at the end: what a device still does in the
  // background for this scene counts in its time.
  int32_t version = 0;
  anariGetProperty(d, d, "version", ANARI_INT32, &version, sizeof(version),
                   ANARI_WAIT);
}

// The three devices live side by side in one process and take turns, one
// scene each per turn, starting each turn with the next of them: on a
// machine shared with other work, whose speed changes from second to
// second, each turn finds the three in the same conditions, and the state
// of the heap they share is the same for all. Each figure is the median of
// the turns.
void inTurns(benchmark::State &state)
{
  Opened alone = open("capture", nullptr);
  Opened sink = open(SINK_LIBRARY, nullptr);
  Opened over = open("capture", SINK_LIBRARY);
  if (!alone.device || !sink.device || !over.device) {
    state.SkipWithError("cannot load the device libraries");
    return;
  }
  const ANARIDevice devices[3] = {alone.device, sink.device, over.device};
  std::vector<double> times[3];
  std::vector<double> cpuTimes[3];
  int turn = 0;
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i) {
      const int which = (turn + i) % 3;
      const double cpuStart = processCpuMilliseconds();
      const auto start = std::chrono::steady_clock::now();
      buildScene(devices[which]);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      times[which].push_back(took.count());
      cpuTimes[which].push_back(processCpuMilliseconds() - cpuStart);
    }
    ++turn;
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["capture_ms"] = median(times[0]);
  state.counters["sink_ms"] = median(times[1]);
  state.counters["both_alone_ms"] = median(times[0]) + median(times[1]);
  state.counters["capture_over_sink_ms"] = median(times[2]);
  // The processor time of all threads: the capture device passes calls on
  // from a thread of its own while the application goes on.
  state.counters["both_alone_cpu_ms"] =
      median(cpuTimes[0]) + median(cpuTimes[1]);
  state.counters["capture_over_sink_cpu_ms"] = median(cpuTimes[2]);
  close(over);
  close(sink);
  close(alone);
}

BENCHMARK(inTurns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(31)
    ->UseRealTime();

capture_bench::Ratio sceneRatio()
{
  capture_bench::Ratio r{"100k-object scene: capture over " SINK_LIBRARY
                         " beside both alone (ms)",
                         "inTurns/iterations:31/real_time",
                         "inTurns/iterations:31/real_time", 1.2};
  r.counter = "both_alone_ms";
  r.projectCounter = "capture_over_sink_ms";
  return r;
}

capture_bench::Ratio cpuRatio()
{
  capture_bench::Ratio r{"the same in processor time of all threads (ms)",
                         "inTurns/iterations:31/real_time",
                         "inTurns/iterations:31/real_time", 0};
  r.counter = "both_alone_cpu_ms";
  r.projectCounter = "capture_over_sink_cpu_ms";
  return r;
}

const capture_bench::Ratio ratios[] = {sceneRatio(), cpuRatio()};

} // namespace

int main(int argc, char **argv)
{
  return capture_bench::runWithRatios(argc, argv, ratios);
}
