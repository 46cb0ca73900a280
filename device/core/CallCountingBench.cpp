// Cost of counting an API call: anariDeviceGetProcAddress does nothing on the
// device but count, so its time is the front end's dispatch plus one
// thread-local test and one atomic increment. Run with several threads, a
// lock on the counting path would show as time growing with the threads.
// Run with the build's lib directory on LD_LIBRARY_PATH.

#include <anari/anari.h>
#include <anari/ext/anari_ext_interface.h>
#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void ignoreStatus(const void *, ANARIDevice, ANARIObject, ANARIDataType,
                  ANARIStatusSeverity, ANARIStatusCode, const char *)
{
}

ANARILibrary library = nullptr;
ANARIDevice device = nullptr;

void openDevice(const benchmark::State &)
{
  library = anariLoadLibrary("capture", ignoreStatus, nullptr);
  device = library ? anariNewDevice(library, "default") : nullptr;
}

void closeDevice(const benchmark::State &)
{
  if (device)
    anariRelease(device, device);
  if (library)
    anariUnloadLibrary(library);
  device = nullptr;
  library = nullptr;
}

void countedCall(benchmark::State &state)
{
  if (!device) {
    state.SkipWithError("cannot load the capture library");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(anariDeviceGetProcAddress(device, "none"));
}
BENCHMARK(countedCall)
    ->Setup(openDevice)
    ->Teardown(closeDevice)
    ->ThreadRange(1, 8)
    ->UseRealTime();

// A call that also goes through helium's object lock, for comparison.
void countedRetainRelease(benchmark::State &state)
{
  if (!device) {
    state.SkipWithError("cannot load the capture library");
    return;
  }
  ANARIGroup group = anariNewGroup(device);
  for (auto _ : state) {
    anariRetain(device, group);
    anariRelease(device, group);
  }
  anariRelease(device, group);
}
BENCHMARK(countedRetainRelease)
    ->Setup(openDevice)
    ->Teardown(closeDevice)
    ->ThreadRange(1, 8)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
