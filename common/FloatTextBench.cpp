/*
 * Times formatFloat at single and double precision on values drawn from -1000 to 1000. Each
 * benchmark fills its table from a fixed seed before the timed loop, so the random generator is
 * not part of the time.
 */
#include "capture_text/FloatText.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using capture_text::formatFloat;

namespace {

void BM_FormatFloatSingle(benchmark::State &state)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-1000.0f, 1000.0f);
  std::vector<float> values(4096);
  for (float &v : values)
    v = dist(rng);
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index, as 4096 is a power of two: 4095 is followed by 0.
    benchmark::DoNotOptimize(formatFloat(values[i++ & 4095], false));
  }
}
BENCHMARK(BM_FormatFloatSingle);

void BM_FormatFloatDouble(benchmark::State &state)
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
  std::vector<double> values(4096);
  for (double &v : values)
    v = dist(rng);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(formatFloat(values[i++ & 4095], true));
  }
}
BENCHMARK(BM_FormatFloatDouble);

} // namespace

BENCHMARK_MAIN();
