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

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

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

// Work that runs in a fresh process of this program, so that what it measures
// (the peak memory above all) does not depend on the heap that earlier runs
// left behind: a freed block of the parent's heap would take a large
// allocation in a forked child and keep its pages resident after it is
// freed. The work's figures come back through a pipe.
using FreshWork = std::vector<double> (*)(int64_t argument);
FreshWork freshWorkNamed(const std::string &name);

constexpr const char *freshWorkOption = "--fresh-process-work=";

std::vector<double> inFreshProcess(const char *work, int64_t argument)
{
  int channel[2];
  if (pipe(channel) != 0)
    return {};
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const std::string option = freshWorkOption + std::string(work);
    const std::string argumentText = std::to_string(argument);
    const std::string fd = std::to_string(channel[1]);
    execl("/proc/self/exe", "capture_writer_bench", option.c_str(),
          argumentText.c_str(), fd.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  close(channel[1]);
  std::vector<double> figures;
  double figure = 0;
  while (child > 0 &&
         read(channel[0], &figure, sizeof(figure)) == ssize_t(sizeof(figure)))
    figures.push_back(figure);
  close(channel[0]);
  int status = 0;
  if (child > 0)
    waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    figures.clear();
  return figures;
}

// The child's side: argv is {program, option, argument, fd}.
int runFreshWork(int argc, char **argv)
{
  if (argc != 4)
    return 2;
  const FreshWork work =
      freshWorkNamed(argv[1] + std::string(freshWorkOption).size());
  if (work == nullptr)
    return 2;
  const std::vector<double> figures = work(std::atoll(argv[2]));
  const int fd = std::atoi(argv[3]);
  const size_t bytes = figures.size() * sizeof(double);
  if (figures.empty() || write(fd, figures.data(), bytes) != ssize_t(bytes))
    return 1;
  return 0;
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

// The flat scene's size in the rows beside fwrite and the helium device.
constexpr int64_t sceneObjects = 1000000;

// The text of the last flat-scene capture, for the fwrite beside it.
std::string lastSceneText;

// Later renders of the unchanged flat scene: its commits are applied.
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
    ->Arg(sceneObjects)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_FwriteOfTheSceneText)
    ->Arg(sceneObjects)
    ->Unit(benchmark::kMillisecond);

// In a fresh process: the flat scene of `objects` objects on the device
// library named, created through the API and then rendered once, the capture
// written to a file. Gives the seconds of the creation (every parameter set
// and committed), of the first render (from anariRenderFrame to its return,
// the deferred commits applied in it), the growth of the peak resident
// memory over both, per object, and that of the resident memory after the
// creation alone.
std::vector<double> freshScene(const char *library, int64_t objects)
{
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
  };
  TemporaryDirectory dir;
  const double before = statusBytes("VmRSS");
  const bool capture = std::string(library) == "capture";
  Session s(library, capture ? dir.path : std::string());
  if (s.device == nullptr)
    return {};
  const Clock::time_point start = Clock::now();
  s.buildFlatScene(objects);
  const Clock::time_point built = Clock::now();
  const double created = statusBytes("VmRSS");
  anariRenderFrame(s.device, s.frame);
  const Clock::time_point rendered = Clock::now();
  anariFrameReady(s.device, s.frame, ANARI_WAIT);
  return {seconds(start, built), seconds(built, rendered),
          (statusBytes("VmHWM") - before) / double(objects),
          (created - before) / double(objects)};
}

std::vector<double> freshCaptureScene(int64_t objects)
{
  return freshScene("capture", objects);
}
std::vector<double> freshBareHeliumScene(int64_t objects)
{
  return freshScene("barehelium", objects);
}
std::vector<double> freshSinkScene(int64_t objects)
{
  return freshScene("sink", objects);
}

enum SceneFigure
{
  Creation,
  FirstRender,
  PeakBytesPerObject,
  BytesPerObjectAfterCreation,
};

// The figures of fresh scene processes per library and size, shared by the
// runs that report them: below a million objects a run takes milliseconds,
// so the least of each figure over three processes is taken there.
const std::vector<double> &sceneFigures(const std::string &library,
                                        int64_t objects)
{
  static std::map<std::pair<std::string, int64_t>, std::vector<double>> runs;
  const auto key = std::make_pair(library, objects);
  auto found = runs.find(key);
  if (found == runs.end()) {
    const std::string work = "scene-" + library;
    std::vector<double> least = inFreshProcess(work.c_str(), objects);
    for (int run = 1; run < (objects < 1000000 ? 3 : 1) && !least.empty();
         ++run) {
      const std::vector<double> more = inFreshProcess(work.c_str(), objects);
      if (more.size() != least.size())
        least.clear();
      for (size_t i = 0; i < least.size(); ++i)
        least[i] = std::min(least[i], more[i]);
    }
    found = runs.emplace(key, std::move(least)).first;
  }
  return found->second;
}

// Reports a figure of the fresh scene as the run's time, divided by the
// objects when perObject.
void sceneTime(benchmark::State &state, const char *library, SceneFigure which,
               bool perObject)
{
  const int64_t objects = state.range(0);
  const std::vector<double> &figures = sceneFigures(library, objects);
  if (figures.empty()) {
    state.SkipWithError("cannot load the device library");
    return;
  }
  for (auto _ : state)
    state.SetIterationTime(figures[which] /
                           (perObject ? double(objects) : 1.0));
}

// What the capture adds to helium's own first render.
void BM_SceneFirstRenderOwnShare(benchmark::State &state)
{
  const std::vector<double> &capture = sceneFigures("capture", state.range(0));
  const std::vector<double> &bare = sceneFigures("barehelium", state.range(0));
  if (capture.empty() || bare.empty()) {
    state.SkipWithError("cannot load the device libraries");
    return;
  }
  for (auto _ : state)
    state.SetIterationTime(capture[FirstRender] - bare[FirstRender]);
}

void sceneMemory(benchmark::State &state, const char *library)
{
  const std::vector<double> &figures = sceneFigures(library, state.range(0));
  if (figures.empty()) {
    state.SkipWithError("cannot load the device library");
    return;
  }
  for (auto _ : state) {
  }
  state.counters["bytesPerObject"] = figures[PeakBytesPerObject];
  state.counters["afterCreation"] = figures[BytesPerObjectAfterCreation];
}

#define SCENE_TIME(name, library, which, perObject)                            \
  BENCHMARK_CAPTURE(sceneTime, name, library, which, perObject)                \
      ->UseManualTime()                                                        \
      ->Iterations(1)

SCENE_TIME(creation_capture, "capture", Creation, false)
    ->Arg(sceneObjects)
    ->Unit(benchmark::kMillisecond);
SCENE_TIME(creation_barehelium, "barehelium", Creation, false)
    ->Arg(sceneObjects)
    ->Unit(benchmark::kMillisecond);
SCENE_TIME(firstRender_capture, "capture", FirstRender, false)
    ->Arg(sceneObjects)
    ->Unit(benchmark::kMillisecond);
SCENE_TIME(firstRender_barehelium, "barehelium", FirstRender, false)
    ->Arg(sceneObjects)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFirstRenderOwnShare)
    ->Arg(sceneObjects)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// The growth of the capture's cost per object over ten and a hundred times
// the objects.
SCENE_TIME(creationPerObject_capture, "capture", Creation, true)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kNanosecond);
SCENE_TIME(firstRenderPerObject_capture, "capture", FirstRender, true)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kNanosecond);

BENCHMARK_CAPTURE(sceneMemory, sink, "sink")->Arg(sceneObjects)->Iterations(1);
BENCHMARK_CAPTURE(sceneMemory, barehelium, "barehelium")
    ->Arg(sceneObjects)
    ->Iterations(1);
BENCHMARK_CAPTURE(sceneMemory, capture, "capture")
    ->Arg(sceneObjects)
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

// In a fresh process: the memory the application's array takes, per byte
// of it; the reference for the memory the device holds after rendering it.
std::vector<double> freshApplicationArray(int64_t count)
{
  const double before = statusBytes("VmRSS");
  const std::vector<float> values = largeValues(uint64_t(count));
  benchmark::DoNotOptimize(values.data());
  return {(statusBytes("VmRSS") - before) / double(count * 12)};
}

// In a fresh process: the memory of the device after a first and a second
// render of the array, per byte of the array.
std::vector<double> freshLargeArray(int64_t count, bool toDirectory)
{
  TemporaryDirectory dir;
  const double before = statusBytes("VmRSS");
  Session s("capture", toDirectory ? dir.path : std::string());
  if (s.device == nullptr)
    return {};
  ANARIArray1D array = anariNewArray1D(s.device, nullptr, nullptr, nullptr,
                                       ANARI_FLOAT32_VEC3, uint64_t(count));
  {
    auto *p = static_cast<float *>(anariMapArray(s.device, array));
    const std::vector<float> values = largeValues(uint64_t(count));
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
  return {(after - before) / double(count * 12)};
}

std::vector<double> freshLargeArrayToDirectory(int64_t count)
{
  return freshLargeArray(count, true);
}
std::vector<double> freshLargeArrayInMemory(int64_t count)
{
  return freshLargeArray(count, false);
}

void arrayMemory(benchmark::State &state, const char *work)
{
  std::vector<double> figures;
  for (auto _ : state)
    figures = inFreshProcess(work, state.range(0));
  if (figures.empty()) {
    state.SkipWithError("the measuring process failed");
    return;
  }
  state.counters["memoryPerArrayByte"] = figures[0];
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

BENCHMARK_CAPTURE(arrayMemory, application, "application-array")
    ->Arg(largeCount)
    ->Iterations(1);
BENCHMARK_CAPTURE(arrayMemory, toDirectory, "large-array-to-directory")
    ->Arg(largeCount)
    ->Iterations(1);
BENCHMARK_CAPTURE(arrayMemory, inMemory, "large-array-in-memory")
    ->Arg(largeCount)
    ->Iterations(1);

FreshWork freshWorkNamed(const std::string &name)
{
  static const std::map<std::string, FreshWork> works = {
      {"scene-capture", freshCaptureScene},
      {"scene-barehelium", freshBareHeliumScene},
      {"scene-sink", freshSinkScene},
      {"application-array", freshApplicationArray},
      {"large-array-to-directory", freshLargeArrayToDirectory},
      {"large-array-in-memory", freshLargeArrayInMemory},
  };
  const auto found = works.find(name);
  return found == works.end() ? nullptr : found->second;
}

#define LARGE(name) "largeArrayRender/" #name "/41943040/iterations:3"
#define SCENE(name, objects)                                                   \
  "sceneTime/" #name "/" #objects "/iterations:1/manual_time"
#define SCENE_MEMORY(name) "sceneMemory/" #name "/1000000/iterations:1"
#define ARRAY_MEMORY(name) "arrayMemory/" #name "/41943040/iterations:1"

const capture_bench::Ratio ratios[] = {
    {"later renders of the 1M scene beside fwrite of its text",
     "BM_FwriteOfTheSceneText/1000000",
     "BM_FlatSceneCapture/1000000/iterations:3", 0, 0.6},
    {"first render of the 1M scene beside fwrite of its text",
     "BM_FwriteOfTheSceneText/1000000", SCENE(firstRender_capture, 1000000), 8},
    // Over half the target of the capture's render: its own share below
    // holds the capture then.
    {"bare helium's first render (over 4x: own share counts)",
     "BM_FwriteOfTheSceneText/1000000", SCENE(firstRender_barehelium, 1000000),
     4},
    {"the capture's own share of it beside that fwrite",
     "BM_FwriteOfTheSceneText/1000000",
     "BM_SceneFirstRenderOwnShare/1000000/iterations:1/manual_time", 4},
    {"creating the 1M scene beside bare helium",
     SCENE(creation_barehelium, 1000000), SCENE(creation_capture, 1000000),
     1.2},
    {"creation per object, 100k objects beside 10k",
     SCENE(creationPerObject_capture, 10000),
     SCENE(creationPerObject_capture, 100000), 1.2},
    {"creation per object, 1M objects beside 100k",
     SCENE(creationPerObject_capture, 100000),
     SCENE(creationPerObject_capture, 1000000), 1.2},
    {"first render per object, 100k objects beside 10k",
     SCENE(firstRenderPerObject_capture, 10000),
     SCENE(firstRenderPerObject_capture, 100000), 1.2},
    {"first render per object, 1M objects beside 100k",
     SCENE(firstRenderPerObject_capture, 100000),
     SCENE(firstRenderPerObject_capture, 1000000), 1.2},
    {"first render of a 480 MB array, to a directory", "BM_Fnv1aLoop/41943040",
     LARGE(first_toDirectory), 1.1},
    {"first render of a 480 MB array, in memory", "BM_Fnv1aLoop/41943040",
     LARGE(first_inMemory), 1.2},
    {"second render of the unchanged array, to a directory",
     "BM_Fnv1aLoop/41943040", LARGE(second_toDirectory), 0.02},
    {"second render of the unchanged array, in memory", "BM_Fnv1aLoop/41943040",
     LARGE(second_inMemory), 0.02},
    {"peak memory per object of the 1M scene beside sink", SCENE_MEMORY(sink),
     SCENE_MEMORY(capture), 500.0 / 104.0, 0, nullptr, nullptr,
     "bytesPerObject"},
    {"peak memory per object of the 1M scene beside bare helium",
     SCENE_MEMORY(barehelium), SCENE_MEMORY(capture), 1.3, 0, nullptr, nullptr,
     "bytesPerObject"},
    {"of which after creation, before the render", SCENE_MEMORY(barehelium),
     SCENE_MEMORY(capture), 0, 0, nullptr, nullptr, "afterCreation"},
    {"memory after two renders beside the array, to a directory",
     ARRAY_MEMORY(application), ARRAY_MEMORY(toDirectory), 1.1, 0, nullptr,
     nullptr, "memoryPerArrayByte"},
    {"memory after two renders beside the array, in memory",
     ARRAY_MEMORY(application), ARRAY_MEMORY(inMemory), 2.1, 0, nullptr,
     nullptr, "memoryPerArrayByte"},
};

} // namespace

int main(int argc, char **argv)
{
  if (argc > 1 &&
      std::strncmp(argv[1], freshWorkOption, std::strlen(freshWorkOption)) == 0)
    return runFreshWork(argc, argv);
  return capture_bench::runWithRatios(argc, argv, ratios);
}
