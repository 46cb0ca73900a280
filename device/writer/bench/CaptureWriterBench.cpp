// The capture beside what it cannot beat, in one run:
// - a render of a flat scene (a world of surfaces, each with a triangle
//   geometry whose positions are a 3-vertex inline array, and a matte
//   material: four objects per surface) beside fwrite of a text of the same
//   size into the same directory;
// - the first render of one large FLOAT32_VEC3 array, written as a blob,
//   beside a bare FNV-1a-64 loop over the same bytes, and a second render of
//   the unchanged array beside the same loop;
// - the memory the flat scene takes on the capture device beside the same
//   scene on the SDK's sink device, when the SDK has one, and on a bare
//   helium device (counters "bytesPerObject");
// - the memory after renders of the large array beside the array itself.
// Run with the build's lib directory (and the SDK's) on LD_LIBRARY_PATH.

#include "RatioMain.h"

#include <anari/anari.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void ignoreStatus(const void *, ANARIDevice, ANARIObject, ANARIDataType,
                  ANARIStatusSeverity, ANARIStatusCode, const char *)
{
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const char *field)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0)
      return std::atof(line.c_str() + prefix.size()) * 1024.0;
  }
  return 0;
}

// Runs work in a child process, whose memory starts as this one's, and
// returns what work returns there; negative when the child failed. The
// child first gives the memory that earlier runs freed back to the system
// and resets its peak, so that the memory a run takes shows in VmRSS and
// VmHWM.
template <typename Work> double inChildProcess(Work work)
{
  int channel[2];
  if (pipe(channel) != 0)
    return -1;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const double result = work();
    const ssize_t ignored = write(channel[1], &result, sizeof(result));
    (void)ignored;
    _exit(0);
  }
  close(channel[1]);
  double result = -1;
  if (child < 0 ||
      read(channel[0], &result, sizeof(result)) != ssize_t(sizeof(result)))
    result = -1;
  close(channel[0]);
  int status = 0;
  if (child > 0)
    waitpid(child, &status, 0);
  return result;
}

struct TemporaryDirectory
{
  std::string path;
  TemporaryDirectory()
  {
    path = (fs::temp_directory_path() / "capture-bench-XXXXXX").string();
    if (mkdtemp(path.data()) == nullptr)
      path.clear();
  }
  ~TemporaryDirectory()
  {
    std::error_code ignored;
    if (!path.empty())
      fs::remove_all(path, ignored);
  }
};

struct Session
{
  ANARILibrary library{nullptr};
  ANARIDevice device{nullptr};
  ANARIFrame frame{nullptr};

  explicit Session(const char *libraryName, const std::string &captureDir = {})
  {
    library = anariLoadLibrary(libraryName, ignoreStatus, nullptr);
    if (library == nullptr)
      return;
    device = anariNewDevice(library, "default");
    if (!captureDir.empty()) {
      anariSetParameter(device, device, "captureDir", ANARI_STRING,
                        captureDir.c_str());
      anariCommitParameters(device, device);
    }
    frame = anariNewFrame(device);
  }

  ~Session()
  {
    if (device) {
      anariRelease(device, frame);
      anariRelease(device, device);
    }
    if (library)
      anariUnloadLibrary(library);
  }

  template <typename T>
  ANARIArray1D array(ANARIDataType type, const T *values, uint64_t count,
                     size_t valuesPerElement)
  {
    ANARIArray1D a =
        anariNewArray1D(device, nullptr, nullptr, nullptr, type, count);
    auto *p = static_cast<T *>(anariMapArray(device, a));
    std::copy(values, values + count * valuesPerElement, p);
    anariUnmapArray(device, a);
    return a;
  }

  void setObject(ANARIObject o, const char *name, ANARIDataType type,
                 ANARIObject value)
  {
    anariSetParameter(device, o, name, type, &value);
  }

  void render()
  {
    anariRenderFrame(device, frame);
    anariFrameReady(device, frame, ANARI_WAIT);
  }

  std::string captureText()
  {
    uint64_t size = 0;
    anariGetProperty(device, frame, "capture.size", ANARI_UINT64, &size,
                     sizeof(size), ANARI_WAIT);
    std::string text(size, '\0');
    if (size > 0) {
      anariGetProperty(device, frame, "capture", ANARI_STRING, text.data(),
                       size, ANARI_WAIT);
      text.resize(size - 1);
    }
    return text;
  }

  // Objects of the world's surfaces go into the frame's world; the
  // application keeps no handle of its own.
  void placeInWorld(const std::vector<ANARIObject> &surfaces)
  {
    ANARIArray1D list =
        anariNewArray1D(device, surfaces.data(), nullptr, nullptr,
                        ANARI_SURFACE, surfaces.size());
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

  // objects / 4 surfaces, each with a triangle geometry, its 3-vertex
  // position array and a matte material.
  void buildFlatScene(int64_t objects)
  {
    const int64_t surfaceCount = objects / 4;
    std::vector<ANARIObject> surfaces;
    surfaces.reserve(size_t(surfaceCount));
    for (int64_t i = 0; i < surfaceCount; ++i) {
      const float x = 0.001f * float(i);
      const float positions[9] = {x, 0, 0, x + 1, 0, 0, x, 1, 0.5f};
      ANARIArray1D position = array(ANARI_FLOAT32_VEC3, positions, 3, 3);
      ANARIGeometry g = anariNewGeometry(device, "triangle");
      setObject(g, "vertex.position", ANARI_ARRAY1D, position);
      anariCommitParameters(device, g);
      ANARIMaterial m = anariNewMaterial(device, "matte");
      const float color[3] = {0.8f, 0.1f * float(i % 10),
                              1.0f / float(1 + i % 7)};
      anariSetParameter(device, m, "color", ANARI_FLOAT32_VEC3, color);
      anariCommitParameters(device, m);
      ANARISurface surface = anariNewSurface(device);
      setObject(surface, "geometry", ANARI_GEOMETRY, g);
      setObject(surface, "material", ANARI_MATERIAL, m);
      anariCommitParameters(device, surface);
      surfaces.push_back(surface);
      anariRelease(device, position);
      anariRelease(device, g);
      anariRelease(device, m);
    }
    placeInWorld(surfaces);
    for (ANARIObject o : surfaces)
      anariRelease(device, o);
  }
};

// The text of the last flat-scene capture, for the fwrite beside it.
std::string lastSceneText;

void BM_FlatSceneCapture(benchmark::State &state)
{
  TemporaryDirectory dir;
  Session s("capture", dir.path);
  if (s.device == nullptr) {
    state.SkipWithError("cannot load the capture library");
    return;
  }
  s.buildFlatScene(state.range(0));
  s.render(); // applies the pending commits
  for (auto _ : state)
    s.render();
  lastSceneText = s.captureText();
  state.SetBytesProcessed(int64_t(state.iterations()) *
                          int64_t(lastSceneText.size()));
  state.counters["captureMB"] = double(lastSceneText.size()) / 1e6;
}

void BM_FwriteOfTheSceneText(benchmark::State &state)
{
  TemporaryDirectory dir;
  if (lastSceneText.empty()) {
    state.SkipWithError("the scene capture did not run");
    return;
  }
  const std::string path = dir.path + "/frame0000_render0000.capture";
  for (auto _ : state) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(lastSceneText.data(), 1, lastSceneText.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) *
                          int64_t(lastSceneText.size()));
}

BENCHMARK(BM_FlatSceneCapture)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FwriteOfTheSceneText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Peak memory of the flat scene over building it and rendering it once:
// the growth of the peak resident memory of a child process, per object.
void sceneMemory(benchmark::State &state, const char *library)
{
  const int64_t objects = state.range(0);
  double perObject = 0;
  for (auto _ : state) {
    perObject = inChildProcess([&] {
      const double before = statusBytes("VmRSS");
      Session s(library);
      if (s.device == nullptr)
        return -1.0;
      s.buildFlatScene(objects);
      s.render();
      return (statusBytes("VmHWM") - before) / double(objects);
    });
  }
  if (perObject < 0)
    state.SkipWithError("cannot load the device library");
  state.counters["bytesPerObject"] = perObject;
}

BENCHMARK_CAPTURE(sceneMemory, sink, "sink")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(sceneMemory, barehelium, "barehelium")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(sceneMemory, capture, "capture")
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same bytes as the blob: the array's, FLOAT32_VEC3 values.
std::vector<float> largeValues(uint64_t count)
{
  std::vector<float> values(count * 3);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = float(i % 1000) * 0.5f + float(i % 7) * 0.125f;
  return values;
}

void BM_Fnv1aLoop(benchmark::State &state)
{
  const std::vector<float> values = largeValues(uint64_t(state.range(0)));
  const auto *bytes = reinterpret_cast<const uint8_t *>(values.data());
  const size_t n = values.size() * sizeof(float);
  for (auto _ : state) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
    benchmark::DoNotOptimize(h);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}

// The memory the application's array takes, per byte of it: the reference
// for the memory the device holds after rendering it.
void BM_ApplicationArrayMemory(benchmark::State &state)
{
  const uint64_t count = uint64_t(state.range(0));
  double perByte = 0;
  for (auto _ : state) {
    perByte = inChildProcess([&] {
      const double before = statusBytes("VmRSS");
      const std::vector<float> values = largeValues(count);
      benchmark::DoNotOptimize(values.data());
      return (statusBytes("VmRSS") - before) / double(count * 12);
    });
  }
  state.counters["memoryPerArrayByte"] = perByte;
}

// The memory of the device after a first and a second render of the array,
// per byte of the array.
void largeArrayMemory(benchmark::State &state, bool toDirectory)
{
  const uint64_t count = uint64_t(state.range(0));
  double perByte = 0;
  for (auto _ : state) {
    perByte = inChildProcess([&] {
      TemporaryDirectory dir;
      const double before = statusBytes("VmRSS");
      Session s("capture", toDirectory ? dir.path : std::string());
      if (s.device == nullptr)
        return -1.0;
      ANARIArray1D array = anariNewArray1D(s.device, nullptr, nullptr, nullptr,
                                           ANARI_FLOAT32_VEC3, count);
      {
        auto *p = static_cast<float *>(anariMapArray(s.device, array));
        const std::vector<float> values = largeValues(count);
        std::copy(values.begin(), values.end(), p);
        anariUnmapArray(s.device, array);
      }
      ANARIGeometry geometry = anariNewGeometry(s.device, "triangle");
      s.setObject(geometry, "vertex.position", ANARI_ARRAY1D, array);
      anariCommitParameters(s.device, geometry);
      s.setObject(s.frame, "geometry", ANARI_GEOMETRY, geometry);
      anariCommitParameters(s.device, s.frame);
      s.render();
      s.render();
      const double after = statusBytes("VmRSS");
      anariRelease(s.device, geometry);
      anariRelease(s.device, array);
      return (after - before) / double(count * 12);
    });
  }
  state.counters["memoryPerArrayByte"] = perByte;
}

// A render of one large array. First render: every iteration changes one
// value through a map and unmap, so the blob is new and its file is written.
// Second render: the array is unchanged and the blob file exists.
void largeArrayRender(benchmark::State &state, bool toDirectory, bool changed)
{
  TemporaryDirectory dir;
  Session s("capture", toDirectory ? dir.path : std::string());
  if (s.device == nullptr) {
    state.SkipWithError("cannot load the capture library");
    return;
  }
  const uint64_t count = uint64_t(state.range(0));
  ANARIArray1D array;
  {
    const std::vector<float> values = largeValues(count);
    array = s.array(ANARI_FLOAT32_VEC3, values.data(), count, 3);
  }
  ANARIGeometry geometry = anariNewGeometry(s.device, "triangle");
  s.setObject(geometry, "vertex.position", ANARI_ARRAY1D, array);
  anariCommitParameters(s.device, geometry);
  s.setObject(s.frame, "geometry", ANARI_GEOMETRY, geometry);
  anariCommitParameters(s.device, s.frame);
  s.render();

  float next = -1.0f;
  for (auto _ : state) {
    if (changed) {
      state.PauseTiming();
      auto *p = static_cast<float *>(anariMapArray(s.device, array));
      p[0] = next;
      next -= 1.0f;
      anariUnmapArray(s.device, array);
      std::error_code ignored;
      if (toDirectory)
        fs::remove_all(fs::path(dir.path) / "blobs", ignored);
      state.ResumeTiming();
    }
    s.render();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 12);
  anariRelease(s.device, geometry);
  anariRelease(s.device, array);
}

constexpr int64_t largeCount = 40 << 20; // 480 MB of FLOAT32_VEC3

BENCHMARK(BM_Fnv1aLoop)->Arg(largeCount)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(largeArrayRender, first_toDirectory, true, true)
    ->Arg(largeCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(largeArrayRender, first_inMemory, false, true)
    ->Arg(largeCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(largeArrayRender, second_toDirectory, true, false)
    ->Arg(largeCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(largeArrayRender, second_inMemory, false, false)
    ->Arg(largeCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK(BM_ApplicationArrayMemory)->Arg(largeCount)->Iterations(1);
BENCHMARK_CAPTURE(largeArrayMemory, toDirectory, true)
    ->Arg(largeCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(largeArrayMemory, inMemory, false)
    ->Arg(largeCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

#define LARGE(name) "largeArrayRender/" #name "/41943040/iterations:3"

const capture_bench::Ratio ratios[] = {
    {"flat scene capture beside fwrite of its text",
     "BM_FwriteOfTheSceneText/1048576",
     "BM_FlatSceneCapture/1048576/iterations:3", 0, 0.6},
    {"first render of a 480 MB array, to a directory", "BM_Fnv1aLoop/41943040",
     LARGE(first_toDirectory), 1.2},
    {"first render of a 480 MB array, in memory", "BM_Fnv1aLoop/41943040",
     LARGE(first_inMemory), 1.2},
    {"second render of the unchanged array, to a directory",
     "BM_Fnv1aLoop/41943040", LARGE(second_toDirectory), 0.02},
    {"second render of the unchanged array, in memory", "BM_Fnv1aLoop/41943040",
     LARGE(second_inMemory), 0.02},
    {"memory per object of the flat scene beside sink",
     "sceneMemory/sink/1048576/iterations:1",
     "sceneMemory/capture/1048576/iterations:1", 500.0 / 104.0, 0, nullptr,
     nullptr, "bytesPerObject"},
    {"memory per object of the flat scene beside bare helium",
     "sceneMemory/barehelium/1048576/iterations:1",
     "sceneMemory/capture/1048576/iterations:1", 0, 0, nullptr, nullptr,
     "bytesPerObject"},
    {"memory after two renders beside the array, to a directory",
     "BM_ApplicationArrayMemory/41943040/iterations:1",
     "largeArrayMemory/toDirectory/41943040/iterations:1", 1.1, 0, nullptr,
     nullptr, "memoryPerArrayByte"},
    {"memory after two renders beside the array, in memory",
     "BM_ApplicationArrayMemory/41943040/iterations:1",
     "largeArrayMemory/inMemory/41943040/iterations:1", 2.1, 0, nullptr,
     nullptr, "memoryPerArrayByte"},
};

} // namespace

int main(int argc, char **argv)
{
  return capture_bench::runWithRatios(argc, argv, ratios);
}
