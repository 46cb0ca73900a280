// Replay of a scene of 100,000 objects beside the application that built
// it: the application builds the scene through the ANARI API on the capture
// device and renders it once; the replay reads that capture and builds and
// renders the same scene on the capture device; the emitted C program does
// the same compiled. Each rebuilt capture must equal the original (velcomp
// without the call counts), or the run fails.

#include "RatioMain.h"

#include "capture_replay/EmitC.h"
#include "capture_replay/Replay.h"
#include "velcomp/Compare.h"

#include <anari/anari.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// 33,333 surfaces, each with a triangle geometry of its own and that
// geometry's position array, plus the world, its surface array, a shared
// material and the frame: 100,003 objects. A tenth of that shows how the
// times grow.
constexpr int kSurfaces = 33333;
constexpr int kFewerSurfaces = 3333;

fs::path workDir()
{
  static const fs::path dir =
      fs::temp_directory_path() /
      ("capture_replay_bench_" + std::to_string(::getpid()));
  return dir;
}

// The application: builds the scene, renders it once into `captureDir`.
void buildScene(const std::string &captureDir, int surfaceCount)
{
  ANARILibrary library = anariLoadLibrary("capture", nullptr, nullptr);
  ANARIDevice d = anariNewDevice(library, "default");
  anariSetParameter(d, d, "captureDir", ANARI_STRING, captureDir.c_str());
  anariCommitParameters(d, d);
  ANARIMaterial material = anariNewMaterial(d, "matte");
  anariCommitParameters(d, material);
  std::vector<ANARIObject> surfaces(surfaceCount);
  for (int i = 0; i < surfaceCount; ++i) {
    const float x = static_cast<float>(i);
    const float points[9] = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
    ANARIArray1D position =
        anariNewArray1D(d, nullptr, nullptr, nullptr, ANARI_FLOAT32_VEC3, 3);
    void *p = anariMapArray(d, position);
    std::memcpy(p, points, sizeof(points));
    anariUnmapArray(d, position);
    ANARIGeometry g = anariNewGeometry(d, "triangle");
    anariSetParameter(d, g, "vertex.position", ANARI_ARRAY1D, &position);
    anariCommitParameters(d, g);
    ANARISurface s = anariNewSurface(d);
    anariSetParameter(d, s, "geometry", ANARI_GEOMETRY, &g);
    anariSetParameter(d, s, "material", ANARI_MATERIAL, &material);
    anariCommitParameters(d, s);
    anariRelease(d, g);
    anariRelease(d, position);
    surfaces[i] = s;
  }
  ANARIArray1D list = anariNewArray1D(d, surfaces.data(), nullptr, nullptr,
                                      ANARI_SURFACE, surfaceCount);
  ANARIWorld world = anariNewWorld(d);
  anariSetParameter(d, world, "surface", ANARI_ARRAY1D, &list);
  anariCommitParameters(d, world);
  ANARIFrame frame = anariNewFrame(d);
  anariSetParameter(d, frame, "world", ANARI_WORLD, &world);
  anariCommitParameters(d, frame);
  anariRenderFrame(d, frame);
  anariFrameReady(d, frame, ANARI_WAIT);
  anariRelease(d, frame);
  anariRelease(d, world);
  anariRelease(d, list);
  for (ANARIObject s : surfaces)
    anariRelease(d, s);
  anariRelease(d, material);
  anariRelease(d, d);
  anariUnloadLibrary(library);
}

// The capture of the scene of that many surfaces, recorded once.
std::string originalCapture(int surfaceCount)
{
  const fs::path dir = workDir() / ("original" + std::to_string(surfaceCount));
  const fs::path capture = dir / "frame0000_render0000.capture";
  if (!fs::exists(capture))
    buildScene(dir.string(), surfaceCount);
  return capture.string();
}

// Whether a rebuilt scene's capture equals the original.
bool equalsOriginal(const std::string &original, const fs::path &dir,
                    benchmark::State &state)
{
  anari::velcomp::DiffOptions options;
  options.compareCalls = false;
  const anari::velcomp::DiffResult result = anari::velcomp::diffCaptureFiles(
      original, (dir / "frame0000_render0000.capture").string(), options);
  if (result.status != anari::velcomp::Outcome::Match) {
    state.SkipWithError(("the rebuilt scene differs: " + result.error +
                         result.report().substr(0, 500))
                            .c_str());
    return false;
  }
  return true;
}

void BM_Application(benchmark::State &state)
{
  const fs::path dir = workDir() / "application";
  for (auto _ : state)
    buildScene(dir.string(), static_cast<int>(state.range(0)));
}

void BM_Replay(benchmark::State &state)
{
  const std::string capture = originalCapture(static_cast<int>(state.range(0)));
  const fs::path dir = workDir() / "replay";
  setenv("ANARI_CAPTURE_DIR", dir.c_str(), 1);
  capture_replay::ReplayOptions options;
  options.library = "capture";
  for (auto _ : state) {
    capture_replay::Plan plan;
    std::string error;
    std::ostringstream messages;
    capture_replay::ReplayLog log(messages);
    if (!capture_replay::loadPlan(capture, plan, error) ||
        capture_replay::replayPlan(plan, options, log) != 0) {
      state.SkipWithError((error + messages.str()).c_str());
      break;
    }
  }
  unsetenv("ANARI_CAPTURE_DIR");
  equalsOriginal(capture, dir, state);
}

// The emitted program, compiled once before the timing; each iteration runs
// it.
void BM_EmittedProgram(benchmark::State &state)
{
  const fs::path dir = workDir() / "emitted";
  const std::string capture = originalCapture(kSurfaces);
  capture_replay::Plan plan;
  std::string error;
  if (!capture_replay::loadPlan(capture, plan, error) ||
      !capture_replay::emitCProgram(plan, (dir / "program").string(), error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string compile =
      std::string(EMITTED_CC) + " -std=c99 -O1 -w " + ANARI_INCLUDE_FLAGS +
      " -o '" + (dir / "program" / "scene").string() + "' '" +
      (dir / "program" / "scene.c").string() + "' '" + ANARI_FRONTEND +
      "' -Wl,-rpath,'" + fs::path(ANARI_FRONTEND).parent_path().string() + "'";
  if (std::system(compile.c_str()) != 0) {
    state.SkipWithError("the emitted program does not compile");
    return;
  }
  const std::string run = "cd '" + (dir / "program").string() +
                          "' && ANARI_CAPTURE_DIR='" + dir.string() +
                          "' ./scene capture >scene.out 2>&1";
  for (auto _ : state) {
    if (std::system(run.c_str()) != 0) {
      state.SkipWithError("the emitted program failed");
      break;
    }
  }
  equalsOriginal(capture, dir, state);
}

BENCHMARK(BM_Application)
    ->Arg(kFewerSurfaces)
    ->Arg(kSurfaces)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_Replay)
    ->Arg(kFewerSurfaces)
    ->Arg(kSurfaces)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_EmittedProgram)->Unit(benchmark::kMillisecond)->Iterations(3);

const capture_bench::Ratio ratios[] = {
    {"replay of 100,003 objects beside the application",
     "BM_Application/33333/iterations:3", "BM_Replay/33333/iterations:3", 3.0},
    {"emitted program beside the application",
     "BM_Application/33333/iterations:3", "BM_EmittedProgram/iterations:3",
     3.0},
    // The growth from 10,003 to 100,003 objects beside the application's:
    // near 1 when the replay is linear in the capture's size.
    {"replay growth x10 objects beside the application's",
     "BM_Replay/3333/iterations:3", "BM_Replay/33333/iterations:3", 1.3, 0,
     "BM_Application/3333/iterations:3", "BM_Application/33333/iterations:3"},
};

} // namespace

int main(int argc, char **argv)
{
  const int status = capture_bench::runWithRatios(argc, argv, ratios);
  if (!std::getenv("CAPTURE_REPLAY_BENCH_KEEP"))
    fs::remove_all(workDir());
  return status;
}
