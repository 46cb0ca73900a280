// formatFloat beside the shortest std::to_chars of the same values: the
// shortest digits are what formatFloat needs at least; its own rule costs
// the notation and, at powers of two, a second formatting.

#include "RatioMain.h"
#include "capture_text/FloatText.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <vector>

using capture_text::formatFloat;

namespace {

template <typename T> std::vector<T> sampleValues()
{
  std::mt19937 rng(7);
  std::uniform_real_distribution<T> dist(T(-1000), T(1000));
  std::vector<T> values(4096);
  for (T &v : values)
    v = dist(rng);
  return values;
}

template <typename T> void BM_ToCharsShortest(benchmark::State &state)
{
  const std::vector<T> values = sampleValues<T>();
  char text[64];
  size_t i = 0;
  for (auto _ : state) {
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof(text), values[i++ & 4095]);
    benchmark::DoNotOptimize(r.ptr);
    benchmark::ClobberMemory();
  }
}

template <typename T> void BM_FormatFloat(benchmark::State &state)
{
  const std::vector<T> values = sampleValues<T>();
  size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(formatFloat(values[i++ & 4095], sizeof(T) == 8));
}

BENCHMARK(BM_ToCharsShortest<float>);
BENCHMARK(BM_FormatFloat<float>);
BENCHMARK(BM_ToCharsShortest<double>);
BENCHMARK(BM_FormatFloat<double>);

const capture_bench::Ratio ratios[] = {
    {"formatFloat, single, beside to_chars shortest",
     "BM_ToCharsShortest<float>", "BM_FormatFloat<float>", 0, 80e-9},
    {"formatFloat, double, beside to_chars shortest",
     "BM_ToCharsShortest<double>", "BM_FormatFloat<double>", 0, 80e-9},
};

} // namespace

int main(int argc, char **argv)
{
  return capture_bench::runWithRatios(argc, argv, ratios);
}
