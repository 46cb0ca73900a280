#pragma once

// A main for benchmark programs that run a reference beside the project:
// after the ordinary benchmark output it prints, for each pair of runs, the
// ratio of the project's time to the reference's beside its target.
//
//   const capture_bench::Ratio ratios[] = {
//       {"blob capture beside an FNV loop", "BM_Fnv/1024", "BM_Blob/1024",
//        1.2},
//   };
//   int main(int argc, char **argv)
//   {
//     return capture_bench::runWithRatios(argc, argv, ratios);
//   }

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace capture_bench {

struct Ratio
{
  const char *what;
  const char *reference; // run names as Google Benchmark prints them
  const char *project;
  double atMost; // the target: project time / reference time
  // When not 0, the target is this time per iteration of the project
  // instead, in seconds; the ratio is printed all the same.
  double projectAtMostSeconds{0};
  // When given, the ratio is divided by the ratio of these two runs: how
  // much worse the project does here than there, as with more threads.
  const char *baseReference{nullptr};
  const char *baseProject{nullptr};
  // When given, the user counter of that name is compared instead of the
  // time (for example bytes of memory per object).
  const char *counter{nullptr};
  // When given with `counter`, the project's figure is this counter instead:
  // two figures of one run, measured side by side.
  const char *projectCounter{nullptr};
  // When given, the reference is the sum of this run's time and the
  // reference run's: two devices stacked beside each one alone.
  const char *addedReference{nullptr};
};

// "12.3 ns", "4.56 ms": times of very different sizes side by side.
inline std::string timeText(double seconds)
{
  const char *unit = "s";
  double v = seconds;
  if (seconds < 1e-6) {
    v = seconds * 1e9;
    unit = "ns";
  } else if (seconds < 1e-3) {
    v = seconds * 1e6;
    unit = "us";
  } else if (seconds < 1) {
    v = seconds * 1e3;
    unit = "ms";
  }
  char text[32];
  std::snprintf(text, sizeof(text), "%.4g %s", v, unit);
  return text;
}

inline std::string countText(double value)
{
  char text[32];
  std::snprintf(text, sizeof(text), "%.4g", value);
  return text;
}

// Records the real time per iteration of every run while
// the console reporter prints as usual.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.error_occurred) {
        // Its time is no figure: a ratio of it must not pass as met.
        failed.insert(run.benchmark_name());
        continue;
      }
      if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median")
        continue;
      std::string name = run.benchmark_name();
      const std::string suffix = "_median";
      if (run.run_type == Run::RT_Aggregate && name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.erase(name.size() - suffix.size());
      const double seconds = run.GetAdjustedRealTime() /
                             benchmark::GetTimeUnitMultiplier(run.time_unit);
      // A median, when there is one, replaces the single repetitions.
      if (run.run_type == Run::RT_Aggregate || figures.count(name) == 0) {
        figures[name] = seconds;
        for (const auto &[counter, value] : run.counters)
          counters[name + "#" + counter] = value.value;
      }
    }
  }

  std::map<std::string, double> figures;  // seconds per iteration
  std::map<std::string, double> counters; // "run#counter"
  std::set<std::string> failed;           // runs that ended in an error
};

// With Runs::Shuffled the repetitions of all benchmarks are taken in a
// shuffled order, so that a machine whose speed drifts (shared with other
// work) treats the reference and the project alike; a flag on the command
// line still decides.
enum class Runs
{
  InOrder,
  Shuffled,
};

template <size_t N>
int runWithRatios(int argc, char **argv, const Ratio (&ratios)[N],
                  Runs runs = Runs::InOrder)
{
  std::vector<char *> arguments(argv, argv + argc);
  static char shuffled[] = "--benchmark_enable_random_interleaving=true";
  if (runs == Runs::Shuffled && !arguments.empty())
    arguments.insert(arguments.begin() + 1, shuffled);
  argc = int(arguments.size());
  arguments.push_back(nullptr);
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-52s %12s %12s %9s %12s\n", "project beside reference",
              "reference", "project", "ratio", "target");
  for (const Ratio &r : ratios) {
    const std::map<std::string, double> &from =
        r.counter ? reporter.counters : reporter.figures;
    const std::string suffix = r.counter ? std::string("#") + r.counter : "";
    const std::string projectSuffix = r.counter && r.projectCounter
                                          ? std::string("#") + r.projectCounter
                                          : suffix;
    const auto ref = from.find(r.reference + suffix);
    const auto pro = from.find(r.project + projectSuffix);
    if (reporter.failed.count(r.reference) ||
        reporter.failed.count(r.project) ||
        (r.addedReference && reporter.failed.count(r.addedReference))) {
      std::printf("%-52s %12s %12s %9s %12s %s\n", r.what, "-", "-", "-", "-",
                  "FAILED: a run ended in an error");
      continue;
    }
    if (ref == from.end() || pro == from.end())
      continue; // filtered out
    double reference = ref->second;
    if (r.addedReference != nullptr) {
      const auto added = from.find(r.addedReference + suffix);
      if (added == from.end())
        continue;
      reference += added->second;
    }
    double ratio = reference > 0 ? pro->second / reference : 0;
    if (r.baseReference != nullptr) {
      const auto baseRef = reporter.figures.find(r.baseReference);
      const auto basePro = reporter.figures.find(r.baseProject);
      if (baseRef == reporter.figures.end() ||
          basePro == reporter.figures.end() || basePro->second <= 0)
        continue;
      ratio /= basePro->second / baseRef->second;
    }
    char target[32];
    bool met = false;
    if (r.atMost <= 0 && r.projectAtMostSeconds <= 0) {
      std::snprintf(target, sizeof(target), "-");
      met = true;
    } else if (r.projectAtMostSeconds > 0) {
      std::snprintf(target, sizeof(target), "<= %s",
                    timeText(r.projectAtMostSeconds).c_str());
      met = pro->second <= r.projectAtMostSeconds;
    } else {
      std::snprintf(target, sizeof(target), "<= %.3gx", r.atMost);
      met = ratio <= r.atMost;
    }
    const std::string refText =
        r.counter ? countText(reference) : timeText(reference);
    const std::string proText =
        r.counter ? countText(pro->second) : timeText(pro->second);
    std::printf("%-52s %12s %12s %8.3fx %12s %s\n", r.what, refText.c_str(),
                proText.c_str(), ratio, target,
                target[0] == '-' ? ""
                : met            ? "met"
                                 : "MISSED");
  }
  return 0;
}

} // namespace capture_bench
