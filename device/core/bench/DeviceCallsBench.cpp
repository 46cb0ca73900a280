// The capture device beside a bare helium device ("barehelium", a device
// that adds nothing to helium) on the same call loops, at 1 and 8 threads,
// each thread on its own objects. What the capture device adds per call is
// the difference at one thread; a shared write of its own would show as a
// ratio that grows with the threads. What the bare device loses over threads
// is helium's own: the time stamp taken at every parameter change is one
// process-wide atomic counter, and a commit goes into the device's one commit
// buffer under its lock. Run with the build's lib directory on
// LD_LIBRARY_PATH.

#include "RatioMain.h"

#include <anari/anari.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

void ignoreStatus(const void *, ANARIDevice, ANARIObject, ANARIDataType,
                  ANARIStatusSeverity, ANARIStatusCode, const char *)
{
}

struct Loaded
{
  ANARILibrary library{nullptr};
  ANARIDevice device{nullptr};
};

std::map<std::string, Loaded> devices;

ANARIDevice deviceNamed(const char *name)
{
  Loaded &d = devices[name];
  if (d.library == nullptr) {
    d.library = anariLoadLibrary(name, ignoreStatus, nullptr);
    d.device = d.library ? anariNewDevice(d.library, "default") : nullptr;
  }
  return d.device;
}

void closeDevices()
{
  for (auto &[name, d] : devices) {
    if (d.device)
      anariRelease(d.device, d.device);
    if (d.library)
      anariUnloadLibrary(d.library);
  }
  devices.clear();
}

enum class Loop
{
  SetParameter,
  SetAndCommit,
  RetainRelease,
};

// The device is loaded before the threads start; every thread makes its own
// geometry.
void callLoop(benchmark::State &state, const char *library, Loop loop)
{
  ANARIDevice device = devices.at(library).device;
  if (device == nullptr) {
    state.SkipWithError("cannot load the device library");
    return;
  }
  ANARIGeometry geometry = anariNewGeometry(device, "sphere");
  float radius = 1.0f;
  for (auto _ : state) {
    switch (loop) {
    case Loop::SetParameter:
      anariSetParameter(device, geometry, "radius", ANARI_FLOAT32, &radius);
      break;
    case Loop::SetAndCommit:
      anariSetParameter(device, geometry, "radius", ANARI_FLOAT32, &radius);
      anariCommitParameters(device, geometry);
      break;
    case Loop::RetainRelease:
      anariRetain(device, geometry);
      anariRelease(device, geometry);
      break;
    }
    radius += 1.0f;
  }
  anariRelease(device, geometry);
}

void openBoth(const benchmark::State &)
{
  deviceNamed("barehelium");
  deviceNamed("capture");
}

#define CALL_LOOP(loop, name, library)                                         \
  BENCHMARK_CAPTURE(callLoop, loop##_##name, library, Loop::loop)              \
      ->Setup(openBoth)                                                        \
      ->Threads(1)                                                             \
      ->Threads(8)                                                             \
      ->UseRealTime()

CALL_LOOP(SetParameter, bare, "barehelium");
CALL_LOOP(SetParameter, capture, "capture");
CALL_LOOP(SetAndCommit, bare, "barehelium");
CALL_LOOP(SetAndCommit, capture, "capture");
CALL_LOOP(RetainRelease, bare, "barehelium");
CALL_LOOP(RetainRelease, capture, "capture");

#define RUN(loop, name, threads)                                               \
  "callLoop/" #loop "_" #name "/real_time/threads:" #threads

#define SCALING(loop, what)                                                    \
  {what ", 1 thread", RUN(loop, bare, 1), RUN(loop, capture, 1), 1.5},         \
      {what ", 8 threads", RUN(loop, bare, 8), RUN(loop, capture, 8), 1.5},    \
  {                                                                            \
    what ", 8 threads over 1", RUN(loop, bare, 8), RUN(loop, capture, 8), 1.2, \
        0, RUN(loop, bare, 1), RUN(loop, capture, 1)                           \
  }

const capture_bench::Ratio ratios[] = {
    SCALING(SetParameter, "anariSetParameter beside bare helium"),
    SCALING(SetAndCommit, "set and commit beside bare helium"),
    SCALING(RetainRelease, "retain and release beside bare helium"),
};

} // namespace

int main(int argc, char **argv)
{
  const int result = capture_bench::runWithRatios(argc, argv, ratios);
  closeDevices();
  return result;
}
