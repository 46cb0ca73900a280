// Render time of a scene with one large array, rendered again and again
// through the API: after the first render the blob file exists, so each
// render costs the capture (one hash pass, the minimum and maximum, one copy)
// and one small capture file. The front end must find the device library:
// run with the build's library directory on LD_LIBRARY_PATH.

#include <anari/anari.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

void ignoreStatus(const void *, ANARIDevice, ANARIObject, ANARIDataType,
                  ANARIStatusSeverity, ANARIStatusCode, const char *)
{
}

void renderLargeArray(benchmark::State &state, bool toDirectory)
{
  ANARILibrary library = anariLoadLibrary("capture", ignoreStatus, nullptr);
  if (!library) {
    state.SkipWithError("cannot load the capture library");
    return;
  }
  ANARIDevice device = anariNewDevice(library, "default");

  std::string dir =
      (fs::temp_directory_path() / "capture-bench-XXXXXX").string();
  if (toDirectory && mkdtemp(dir.data())) {
    anariSetParameter(device, device, "captureDir", ANARI_STRING, dir.c_str());
    anariCommitParameters(device, device);
  }

  const uint64_t count = uint64_t(state.range(0));
  ANARIArray1D array = anariNewArray1D(device, nullptr, nullptr, nullptr,
                                       ANARI_FLOAT32_VEC3, count);
  auto *p = static_cast<float *>(anariMapArray(device, array));
  for (uint64_t i = 0; i < count * 3; ++i)
    p[i] = float(i % 1000) * 0.5f;
  anariUnmapArray(device, array);

  ANARIGeometry geometry = anariNewGeometry(device, "triangle");
  anariSetParameter(device, geometry, "vertex.position", ANARI_ARRAY1D, &array);
  anariCommitParameters(device, geometry);
  ANARIFrame frame = anariNewFrame(device);
  anariSetParameter(device, frame, "geometry", ANARI_GEOMETRY, &geometry);
  anariCommitParameters(device, frame);
  anariRenderFrame(device, frame); // writes the blob file once

  for (auto _ : state)
    anariRenderFrame(device, frame);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count) * 12);

  anariRelease(device, frame);
  anariRelease(device, geometry);
  anariRelease(device, array);
  anariRelease(device, device);
  anariUnloadLibrary(library);
  if (toDirectory) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
}

void BM_RenderLargeArrayToDirectory(benchmark::State &state)
{
  renderLargeArray(state, true);
}

void BM_RenderLargeArrayInMemory(benchmark::State &state)
{
  renderLargeArray(state, false);
}

BENCHMARK(BM_RenderLargeArrayToDirectory)
    ->Arg(1 << 16)
    ->Arg(1 << 20)
    ->Arg(1 << 23)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLargeArrayInMemory)
    ->Arg(1 << 20)
    ->Arg(1 << 23)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
