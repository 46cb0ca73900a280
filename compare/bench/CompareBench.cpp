// Speed of the comparison library on large captures: a whole identical
// scene, element-wise float blobs, and unordered surface arrays.

#include "CaptureModel.h"
#include "velcomp/Compare.h"

#include "BenchScenes.h"
#include "RatioMain.h"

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

using velcomp_bench::identity;

std::string sceneText(const std::vector<size_t> &order)
{
  return velcomp_bench::sceneText(order, [](size_t) { return 0.0; });
}

Capture capture(std::string text)
{
  Capture c;
  c.text = std::move(text);
  return c;
}

void checkStatus(benchmark::State &state, const DiffResult &result, int status)
{
  if (anari::velcomp::exitStatus(result.status) != status)
    state.SkipWithError(("unexpected result: " + result.report()).c_str());
}

// Two identical captures of 100,000 objects (25,000 surfaces), parse included.
void IdenticalScene(benchmark::State &state)
{
  const size_t surfaces = 25000;
  const Capture e = capture(sceneText(identity(surfaces)));
  const Capture a = e;
  for (auto _ : state) {
    const DiffResult result = anari::velcomp::diffCaptures(e, a, {});
    checkStatus(state, result, 0);
  }
  state.counters["objects"] = double(4 * surfaces + 3);
}
BENCHMARK(IdenticalScene)->Unit(benchmark::kMillisecond);

// Parses the text into a fresh model at each iteration.
void parseEach(benchmark::State &state, const std::string &text)
{
  for (auto _ : state) {
    anari::velcomp::detail::Model model;
    std::string error;
    if (!anari::velcomp::detail::parseCapture(text, model, error))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(model);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

// Parsing alone, for the share of the parser in IdenticalScene.
void ParseScene(benchmark::State &state)
{
  parseEach(state, sceneText(identity(25000)));
}
BENCHMARK(ParseScene)->Unit(benchmark::kMillisecond);

// A capture of a million objects (250,000 surfaces), parsed into a fresh
// model each time, beside a plain scan of the same text for its line ends:
// what reading the text costs at least, the parser's reference.
const std::string &millionObjects()
{
  static const std::string text = sceneText(identity(250000));
  return text;
}

void ScanLines1m(benchmark::State &state)
{
  const std::string &text = millionObjects();
  for (auto _ : state) {
    size_t lines = 0;
    for (const char *p = text.data(), *end = p + text.size();; ++lines) {
      const void *feed = std::memchr(p, '\n', size_t(end - p));
      if (!feed)
        break;
      p = static_cast<const char *>(feed) + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ScanLines1m)->Unit(benchmark::kMillisecond)->UseRealTime();

void Parse1m(benchmark::State &state)
{
  parseEach(state, millionObjects());
}
BENCHMARK(Parse1m)->Unit(benchmark::kMillisecond)->UseRealTime();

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
                             std::to_string(count) + ")\n  count " +
                             std::to_string(count) + "\n  blob ";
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
  const Capture e = capture(sceneText(identity(surfaces)));
  const Capture a = capture(sceneText(shuffled));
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

// The same, with `changed` surfaces whose floats moved within absTol, so
// that only they go through the second pass.
void ReorderedWithinTolerance(benchmark::State &state)
{
  const size_t surfaces = 100000;
  const size_t changed = size_t(state.range(0));
  std::vector<size_t> shuffled = identity(surfaces);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
  const size_t every = surfaces / changed;
  const Capture e = capture(sceneText(identity(surfaces)));
  const Capture a = capture(velcomp_bench::sceneText(
      shuffled, [&](size_t k) { return k % every == 0 ? 1e-7 : 0.0; }));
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

// Path rules of a CI job: a transform left out, looser tolerances for the
// materials and for one element of a vertex array, and a pattern that names
// the chain's own parameter for a few levels.
DiffOptions withRules(bool rules)
{
  DiffOptions options;
  if (rules) {
    options.ignorePaths = {"world.instance[*].transform",
                           "next.next.next.next.colour"};
    options.pathTolerances = {{"world.surface.material", 1e-3, 0, 0},
                              {"world.surface[7].geometry.radius", 1e-2, 0, 0},
                              {"next.next.next.value", 1e-3, 0, 0}};
  }
  return options;
}

// A chain of 200,000 nested objects, each one float and a reference to the
// next; the last float differs.
std::string chainText(size_t depth, const std::string &last)
{
  std::string text = "anari-capture 2\n\nframe@0 {\n  next ANARI_GEOMETRY "
                     "geometry@0\n}\n";
  for (size_t i = 0; i < depth; ++i) {
    text += "\ngeometry@" + std::to_string(i) + " {\n";
    if (i + 1 < depth)
      text += "  next ANARI_GEOMETRY geometry@" + std::to_string(i + 1) + "\n";
    text += "  value ANARI_FLOAT32 " +
            (i + 1 < depth ? std::string("1") : last) + "\n}\n";
  }
  return text;
}

void DeepChain(benchmark::State &state)
{
  const size_t depth = 200000;
  const Capture e = capture(chainText(depth, "1"));
  const Capture a = capture(chainText(depth, "2"));
  const DiffOptions options = withRules(state.range(0) != 0);
  for (auto _ : state) {
    const DiffResult result = anari::velcomp::diffCaptures(e, a, options);
    checkStatus(state, result, 1);
  }
}
BENCHMARK(DeepChain)->ArgName("rules")->Arg(0)->Arg(1)->Unit(
    benchmark::kMillisecond);

// A world of 25,000 surfaces against the same with every float moved by
// 1e-4, beyond every tolerance but that of the materials.
void WideScene(benchmark::State &state)
{
  const size_t surfaces = 25000;
  const Capture e = capture(sceneText(identity(surfaces)));
  const Capture a = capture(velcomp_bench::sceneText(
      identity(surfaces), [](size_t) { return 1e-4; }));
  DiffOptions options = withRules(state.range(0) != 0);
  options.absTol = 1e-3;
  for (auto _ : state) {
    const DiffResult result = anari::velcomp::diffCaptures(e, a, options);
    checkStatus(state, result, 0);
  }
}
BENCHMARK(WideScene)->ArgName("rules")->Arg(0)->Arg(1)->Unit(
    benchmark::kMillisecond);

// The parser took 8.8 times the plain scan before it wrote entries in place
// and packed them; the target is half of that. Path rules took time in the
// square of the depth (14 s for a chain of 20,000 objects, 0.04 s without
// rules); they may cost at most about as much again as the walk.
const capture_bench::Ratio ratios[] = {
    {"parsing 1M objects beside scanning their lines", "ScanLines1m/real_time",
     "Parse1m/real_time", 4.4},
    {"a chain of 200,000 objects with path rules beside without",
     "DeepChain/rules:0", "DeepChain/rules:1", 2},
    {"25,000 surfaces with path rules beside without", "WideScene/rules:0",
     "WideScene/rules:1", 2},
};

} // namespace

int main(int argc, char **argv)
{
  return capture_bench::runWithRatios(argc, argv, ratios);
}
