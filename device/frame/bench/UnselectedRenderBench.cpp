// A render the capture device does not capture, on a capture device that
// passes its calls on to another, beside that other device's own render of
// the same scene: what choosing renders costs a frame loop that captures a
// few of its renders on a real device. The other device is the SDK's sink
// device, or on the stand-in the bare helium device (WRAPPED_LIBRARY names
// it; its render only applies the pending commits). Both hold the same
// scene of 100,000 objects, and each render is waited for, as an
// application does. The capture device leaves the render out by its render
// list (captureRenders "0", so every measured render is unselected) or by
// the frame's capture.enabled. A second loop moves the camera before each
// render: its commit is recorded, so that row shows what a changing scene
// costs beside the render, with no target. Run with the build's lib
// directory (and the SDK's) on LD_LIBRARY_PATH.

#include "RatioMain.h"

#include <anari/anari.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int sceneObjects = 100000;

void ignoreStatus(const void *, ANARIDevice, ANARIObject, ANARIDataType,
                  ANARIStatusSeverity, ANARIStatusCode, const char *)
{
}

enum class Leaving
{
  Nothing,     // the wrapped device alone
  RenderList,  // captureRenders "0"
  FrameSwitch, // capture.enabled false
};

struct Scene
{
  ANARILibrary library{nullptr};
  ANARIDevice device{nullptr};
  ANARIFrame frame{nullptr};
  ANARICamera camera{nullptr};
};

std::map<Leaving, Scene> scenes;

// A world of surfaces (a geometry and a material each, 3 objects per
// surface) in one object array, a camera, a renderer and a frame.
Scene build(const char *libraryName, Leaving leaving)
{
  Scene s;
  s.library = anariLoadLibrary(libraryName, ignoreStatus, nullptr);
  s.device = s.library ? anariNewDevice(s.library, "default") : nullptr;
  if (!s.device)
    return s;
  ANARIDevice d = s.device;
  if (leaving != Leaving::Nothing) {
    anariSetParameter(d, d, "wrappedLibrary", ANARI_STRING, WRAPPED_LIBRARY);
    if (leaving == Leaving::RenderList)
      anariSetParameter(d, d, "captureRenders", ANARI_STRING, "0");
    anariCommitParameters(d, d);
  }
  std::vector<ANARISurface> surfaces;
  for (int i = 0; i < sceneObjects / 3; ++i) {
    ANARIGeometry geometry = anariNewGeometry(d, "sphere");
    const float radius = float(i);
    anariSetParameter(d, geometry, "radius", ANARI_FLOAT32, &radius);
    anariCommitParameters(d, geometry);
    ANARIMaterial material = anariNewMaterial(d, "matte");
    anariCommitParameters(d, material);
    ANARISurface surface = anariNewSurface(d);
    anariSetParameter(d, surface, "geometry", ANARI_GEOMETRY, &geometry);
    anariSetParameter(d, surface, "material", ANARI_MATERIAL, &material);
    anariCommitParameters(d, surface);
    anariRelease(d, geometry);
    anariRelease(d, material);
    surfaces.push_back(surface);
  }
  ANARIArray1D array = anariNewArray1D(d, surfaces.data(), nullptr, nullptr,
                                       ANARI_SURFACE, surfaces.size());
  ANARIWorld world = anariNewWorld(d);
  anariSetParameter(d, world, "surface", ANARI_ARRAY1D, &array);
  anariCommitParameters(d, world);
  for (ANARISurface surface : surfaces)
    anariRelease(d, surface);
  anariRelease(d, array);

  s.camera = anariNewCamera(d, "perspective");
  anariCommitParameters(d, s.camera);
  ANARIRenderer renderer = anariNewRenderer(d, "default");
  anariCommitParameters(d, renderer);
  s.frame = anariNewFrame(d);
  anariSetParameter(d, s.frame, "world", ANARI_WORLD, &world);
  anariSetParameter(d, s.frame, "camera", ANARI_CAMERA, &s.camera);
  anariSetParameter(d, s.frame, "renderer", ANARI_RENDERER, &renderer);
  if (leaving == Leaving::FrameSwitch) {
    const int32_t off = 0;
    anariSetParameter(d, s.frame, "capture.enabled", ANARI_BOOL, &off);
  }
  anariCommitParameters(d, s.frame);
  anariRelease(d, world);
  anariRelease(d, renderer);
  // The render list's one capture, render 0, is taken here.
  anariRenderFrame(d, s.frame);
  anariFrameReady(d, s.frame, ANARI_WAIT);
  return s;
}

void buildAll(const benchmark::State &)
{
  if (!scenes.empty())
    return;
  scenes[Leaving::Nothing] = build(WRAPPED_LIBRARY, Leaving::Nothing);
  scenes[Leaving::RenderList] = build("capture", Leaving::RenderList);
  scenes[Leaving::FrameSwitch] = build("capture", Leaving::FrameSwitch);
}

void closeAll()
{
  for (auto &[leaving, s] : scenes) {
    if (!s.device)
      continue;
    anariRelease(s.device, s.camera);
    anariRelease(s.device, s.frame);
    anariRelease(s.device, s.device);
    anariUnloadLibrary(s.library);
  }
  scenes.clear();
}

void renderLoop(benchmark::State &state, Leaving leaving, bool moveCamera)
{
  const Scene &s = scenes.at(leaving);
  if (!s.device) {
    state.SkipWithError("cannot load the device library");
    return;
  }
  float position[3] = {0.f, 0.f, 0.f};
  for (auto _ : state) {
    if (moveCamera) {
      position[0] += 1.0f;
      anariSetParameter(s.device, s.camera, "position", ANARI_FLOAT32_VEC3,
                        position);
      anariCommitParameters(s.device, s.camera);
    }
    anariRenderFrame(s.device, s.frame);
    anariFrameReady(s.device, s.frame, ANARI_WAIT);
  }
}

// The wrapped device's render and wait, each called twice: what any device
// in front of it costs at least when it does nothing but pass each call on
// through the front end once more. Against a device whose render does no
// work, that alone is far beyond 5%.
void twiceOnTheWrappedDevice(benchmark::State &state)
{
  const Scene &s = scenes.at(Leaving::Nothing);
  if (!s.device) {
    state.SkipWithError("cannot load the device library");
    return;
  }
  for (auto _ : state) {
    anariRenderFrame(s.device, s.frame);
    anariRenderFrame(s.device, s.frame);
    anariFrameReady(s.device, s.frame, ANARI_WAIT);
    anariFrameReady(s.device, s.frame, ANARI_WAIT);
  }
}

BENCHMARK(twiceOnTheWrappedDevice)
    ->Setup(buildAll)
    ->MinTime(0.1)
    ->Repetitions(15)
    ->UseRealTime();

#define RENDER_LOOP(name, leaving, move)                                       \
  BENCHMARK_CAPTURE(renderLoop, name, leaving, move)                           \
      ->Setup(buildAll)                                                        \
      ->MinTime(0.1)                                                           \
      ->Repetitions(15)                                                        \
      ->UseRealTime()

RENDER_LOOP(unchanged_bare, Leaving::Nothing, false);
RENDER_LOOP(unchanged_render_list, Leaving::RenderList, false);
RENDER_LOOP(unchanged_frame_switch, Leaving::FrameSwitch, false);
RENDER_LOOP(camera_bare, Leaving::Nothing, true);
RENDER_LOOP(camera_render_list, Leaving::RenderList, true);
RENDER_LOOP(camera_frame_switch, Leaving::FrameSwitch, true);

#define RUN(name) "renderLoop/" #name "/min_time:0.100/repeats:15/real_time"

const capture_bench::Ratio ratios[] = {
    {"unselected render beside " WRAPPED_LIBRARY "'s own", RUN(unchanged_bare),
     RUN(unchanged_render_list), 1.05},
    {"render with capture.enabled off beside " WRAPPED_LIBRARY "'s own",
     RUN(unchanged_bare), RUN(unchanged_frame_switch), 1.05},
    {"floor: its render and wait called twice, beside once",
     RUN(unchanged_bare),
     "twiceOnTheWrappedDevice/min_time:0.100/repeats:15/real_time", 0},
    {"camera move and unselected render, beside " WRAPPED_LIBRARY,
     RUN(camera_bare), RUN(camera_render_list), 0},
    {"camera move and capture.enabled off, beside " WRAPPED_LIBRARY,
     RUN(camera_bare), RUN(camera_frame_switch), 0},
};

} // namespace

int main(int argc, char **argv)
{
  const int result = capture_bench::runWithRatios(
      argc, argv, ratios, capture_bench::Runs::Shuffled);
  closeAll();
  return result;
}
