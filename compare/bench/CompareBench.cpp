// Speed of the comparison library on large captures: a whole identical
// scene, element-wise float blobs, and unordered surface arrays.

#include "velcomp/CaptureModel.h"
#include "velcomp/Compare.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using anari::velcomp::Capture;
using anari::velcomp::DiffOptions;
using anari::velcomp::DiffResult;

// A world of `surfaces` surfaces, each with its own geometry, material and
// index array: four objects per surface. order[i] is the surface listed at
// position i; radius[i] the radius of surface i.
std::string sceneText(const std::vector<size_t> &order,
                      const std::vector<std::string> &radius)
{
  const size_t n = order.size();
  std::string text =
      "anari-capture 2\ncalls {\n  total 1\n}\n"
      "frame@0 {\n  size ANARI_UINT32_VEC2 (640, 480)\n"
      "  world ANARI_WORLD world@0\n}\n"
      "world@0 {\n  surface ANARI_ARRAY1D array1d@0\n}\n"
      "array1d@0 {\n  elementType ANARI_SURFACE\n  dimensions (" +
      std::to_string(n) + ")\n  data [\n";
  for (size_t i = 0; i < n; ++i)
    text += "    surface@" + std::to_string(order[i]) + "\n";
  text += "  ]\n}\n";
  for (size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    text += "surface@" + k + " {\n  geometry ANARI_GEOMETRY geometry@" + k +
            "\n  material ANARI_MATERIAL material@" + k + "\n}\n";
    text += "geometry@" + k +
            " \"sphere\" {\n  primitive.index ANARI_ARRAY1D " + "array1d@" +
            std::to_string(i + 1) + "\n  radius ANARI_FLOAT32 " + radius[i] +
            "\n  vertex.position ANARI_FLOAT32_VEC3 (" + k + ", 0.5, -2)\n}\n";
    text += "material@" + k +
            " \"matte\" {\n  color ANARI_FLOAT32_VEC3 (0.8, " + "0.1, " + k +
            ")\n  opacity ANARI_FLOAT32 1\n}\n";
    text += "array1d@" + std::to_string(i + 1) +
            " {\n  elementType ANARI_UINT32_VEC3\n  dimensions (2)\n  data [\n"
            "    (0, 1, 2)\n    (2, 3, " +
            k + ")\n  ]\n}\n";
  }
  return text;
}

std::vector<size_t> identity(size_t n)
{
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  return order;
}

std::vector<std::string> radii(size_t n)
{
  std::vector<std::string> radius(n);
  for (size_t i = 0; i < n; ++i)
    radius[i] = std::to_string(i % 97) + ".5";
  return radius;
}

Capture capture(std::string text)
{
  Capture c;
  c.text = std::move(text);
  return c;
}

void checkStatus(benchmark::State &state, const DiffResult &result, int status)
{
  if (result.status != status)
    state.SkipWithError(("unexpected result: " + result.report()).c_str());
}

// Two identical captures of 100,000 objects (25,000 surfaces), parse included.
void IdenticalScene(benchmark::State &state)
{
  const size_t surfaces = 25000;
  const Capture e = capture(sceneText(identity(surfaces), radii(surfaces)));
  const Capture a = e;
  for (auto _ : state) {
    const DiffResult result = anari::velcomp::diffCaptures(e, a, {});
    checkStatus(state, result, 0);
  }
  state.counters["objects"] = double(4 * surfaces + 3);
}
BENCHMARK(IdenticalScene)->Unit(benchmark::kMillisecond);

// Parsing alone, for the share of the parser in IdenticalScene.
void ParseScene(benchmark::State &state)
{
  const size_t surfaces = 25000;
  const std::string text = sceneText(identity(surfaces), radii(surfaces));
  for (auto _ : state) {
    anari::velcomp::detail::Model model;
    std::string error;
    if (!anari::velcomp::detail::parseCapture(text, model, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(model);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ParseScene)->Unit(benchmark::kMillisecond);

// Two different float blobs of 100 MB each, every element within absTol,
// supplied in memory (range 0) or read from blob files (range 1).
void FloatBlobs(benchmark::State &state)
{
  const bool fromFiles = state.range(0) != 0;
  const size_t count = 100u * 1000 * 1000 / 4;
  std::vector<float> values(count);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-100, 100);
  for (float &v : values)
    v = uniform(random);
  std::vector<uint8_t> expectedBytes(count * 4), actualBytes(count * 4);
  std::memcpy(expectedBytes.data(), values.data(), count * 4);
  for (float &v : values)
    v = std::nextafter(v, 1000.0f);
  std::memcpy(actualBytes.data(), values.data(), count * 4);

  const std::string blocks = "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
                             "array1d@0 {\n  elementType ANARI_FLOAT32\n"
                             "  dimensions (" +
                             std::to_string(count) + ")\n  blob ";
  Capture e = capture("anari-capture 2\n" + blocks + "00000000000000a1\n}\n");
  Capture a = capture("anari-capture 2\n" + blocks + "00000000000000b2\n}\n");
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("velcomp-bench-" + std::to_string(std::random_device()()));
  if (fromFiles) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "00000000000000a1.bin", std::ios::binary)
        .write(reinterpret_cast<const char *>(expectedBytes.data()),
               std::streamsize(expectedBytes.size()));
    std::ofstream(dir / "00000000000000b2.bin", std::ios::binary)
        .write(reinterpret_cast<const char *>(actualBytes.data()),
               std::streamsize(actualBytes.size()));
    e.blobDir = a.blobDir = dir.string();
  } else {
    e.blobs["00000000000000a1"] = std::move(expectedBytes);
    a.blobs["00000000000000b2"] = std::move(actualBytes);
  }
  DiffOptions options;
  options.absTol = 1e-3;
  for (auto _ : state) {
    const DiffResult result = anari::velcomp::diffCaptures(e, a, options);
    checkStatus(state, result, 0);
  }
  // Bytes of one blob per comparison: the rate at which blob data is checked.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(count * 4));
  if (fromFiles)
    std::filesystem::remove_all(dir);
}
BENCHMARK(FloatBlobs)
    ->ArgName("fromFiles")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// A world of 100,000 surfaces against the same surfaces shuffled.
void ReorderedSurfaces(benchmark::State &state)
{
  const size_t surfaces = 100000;
  const bool unordered = state.range(0) != 0;
  std::vector<size_t> shuffled = identity(surfaces);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  const Capture e = capture(sceneText(identity(surfaces), radii(surfaces)));
  const Capture a = capture(sceneText(shuffled, radii(surfaces)));
  DiffOptions options;
  options.allArraysUnordered = unordered;
  for (auto _ : state) {
    const DiffResult result = anari::velcomp::diffCaptures(e, a, options);
    checkStatus(state, result, unordered ? 0 : 1);
  }
}
BENCHMARK(ReorderedSurfaces)
    ->ArgName("allArraysUnordered")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The same, with `changed` surfaces whose radius moved within absTol, so
// that only they go through the quadratic second pass.
void ReorderedWithinTolerance(benchmark::State &state)
{
  const size_t surfaces = 100000;
  const size_t changed = size_t(state.range(0));
  std::vector<size_t> shuffled = identity(surfaces);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  std::vector<std::string> moved = radii(surfaces);
  for (size_t i = 0; i < changed; ++i)
    moved[i * (surfaces / changed)] += "000001";
  const Capture e = capture(sceneText(identity(surfaces), radii(surfaces)));
  const Capture a = capture(sceneText(shuffled, moved));
  DiffOptions options;
  options.allArraysUnordered = true;
  options.absTol = 1e-4;
  for (auto _ : state) {
    const DiffResult result = anari::velcomp::diffCaptures(e, a, options);
    checkStatus(state, result, 0);
  }
}
BENCHMARK(ReorderedWithinTolerance)
    ->ArgName("changed")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
