// Explaining the leftovers of an unordered array: 100,000 surfaces of which
// 1% changed their material colour, compared as an unordered set (every
// leftover explained by its closest partner) beside the ordered comparison
// of the same two captures.

#include "RatioMain.h"

#include "velcomp/Compare.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using anari::velcomp::Capture;
using anari::velcomp::DiffOptions;
using anari::velcomp::DiffResult;
using anari::velcomp::Outcome;

constexpr size_t kSurfaces = 100000;
// Must divide kSurfaces evenly: run() expects exactly kSurfaces / kChangedEvery differences, here
// 100000 / 100 = 1000.
constexpr size_t kChangedEvery = 100; // 1%

// Each surface has its own sphere and matte material; with `changed`, every
// hundredth material has another green.
Capture scene(bool changed)
{
  // The dimension written here has to match the number of surface lines the next loop adds, so
  // both come from kSurfaces.
  std::string text = "anari-capture 2\ncalls {\n  total 1\n}\n"
                     "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
                     "world@0 {\n  surface ANARI_ARRAY1D array1d@0\n}\n"
                     "array1d@0 {\n  elementType ANARI_SURFACE\n"
                     "  dimensions (" +
                     std::to_string(kSurfaces) + ")\n  data [\n";
  for (size_t i = 0; i < kSurfaces; ++i)
    text += "    surface@" + std::to_string(i) + "\n";
  text += "  ]\n}\n";
  for (size_t i = 0; i < kSurfaces; ++i) {
    const std::string k = std::to_string(i);
    // Picks surfaces 7, 107, 207 and so on up to 99907, which makes 1000 in all.
    const bool moved = changed && i % kChangedEvery == 7;
    text += "surface@" + k + " {\n  geometry ANARI_GEOMETRY geometry@" + k +
            "\n  material ANARI_MATERIAL material@" + k + "\n}\n";
    // The index is the x coordinate, so no two spheres are equal even though the radius repeats
    // every 89 surfaces.
    text += "geometry@" + k + " \"sphere\" {\n  radius ANARI_FLOAT32 " +
            std::to_string(i % 89) +
            ".25\n  vertex.position "
            "ANARI_FLOAT32_VEC3 (" +
            k + ", 0.5, -2)\n}\n";
    // Blue carries the index, so a changed material stays nearest to its own old self: for surface
    // 7, (0.2, 0.7, 7) against (0.2, 0.8, 7).
    text += "material@" + k +
            " \"matte\" {\n  color ANARI_FLOAT32_VEC3 (0.2, " +
            (moved ? "0.7" : "0.8") + ", " + k + ")\n}\n";
  }
  Capture capture;
  capture.text = std::move(text);
  return capture;
}

const Capture &expected()
{
  // Built on the first call and then shared by both cases.
  static const Capture c = scene(false);
  return c;
}

const Capture &actual()
{
  static const Capture c = scene(true);
  return c;
}

void run(benchmark::State &state, const DiffOptions &options)
{
  // Both captures are fetched before the loop, which keeps building their text out of the measured
  // time.
  const Capture &e = expected();
  const Capture &a = actual();
  for (auto _ : state) {
    const DiffResult result = anari::velcomp::diffCaptures(e, a, options);
    // Both cases must report the same 1000 differences. Otherwise the ratio would compare unequal
    // work, so the case ends with an error.
    if (result.status != Outcome::Differ ||
        result.total != kSurfaces / kChangedEvery) {
      state.SkipWithError(("unexpected result: " + result.report()).c_str());
      break;
    }
  }
}

void Ordered(benchmark::State &state)
{
  run(state, DiffOptions{});
}
BENCHMARK(Ordered)->Unit(benchmark::kMillisecond)->UseRealTime();

void UnorderedExplained(benchmark::State &state)
{
  DiffOptions options;
  // Both captures list the surfaces in the same order, so only this option sets the case apart
  // from Ordered.
  options.unorderedArrays = {"world.surface"};
  run(state, options);
}
BENCHMARK(UnorderedExplained)->Unit(benchmark::kMillisecond)->UseRealTime();

// UseRealTime() appends "/real_time" to a case's name, so the names here need that suffix to be
// found.
const capture_bench::Ratio ratios[] = {
    {"explained unordered beside ordered, 100k surfaces, 1% changed",
     "Ordered/real_time", "UnorderedExplained/real_time", 2.0},
};

} // namespace

int main(int argc, char **argv)
{
  return capture_bench::runWithRatios(argc, argv, ratios);
}
