// velcomp beside the tools it is measured against, on the same files in the
// same run: GNU diff and cmp on identical captures, numdiff on captures whose
// floats all moved within a tolerance, a plain read of two large blob files,
// and velcomp's own ordered comparison beside its unordered one; and how the
// comparison's time per object and memory per byte of capture grow from 10k
// to 1M objects. Each case runs the program as a child process, as a user
// would; the table at the end prints every ratio beside its target.
//
// The blob cases read files of gigabytes, which the page cache may or may
// not hold, on a machine whose load may change from one case to the next:
// velcomp and the plain read take turns within one case, after the files
// are read once (warm) or with the files dropped from the cache before each
// run (cold), so that both meet the files alike.
//
// Environment: VELCOMP_BENCH_DIR, where the capture pairs are made (default:
// the temporary directory); VELCOMP_BENCH_BLOB_MB, the size of each large
// blob (default 1024); VELCOMP_BENCH_KEEP, when set, keeps the files.

#include "BenchScenes.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

const char *const kVelcomp = VELCOMP_PATH;

// ---------------------------------------------------------------- processes

struct RunResult
{
  int exitCode{-1};
};

// Runs a program with its output thrown away; its exit code.
RunResult run(const std::vector<std::string> &args)
{
  std::vector<char *> argv;
  for (const std::string &arg : args)
    argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  RunResult result;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) ==
      0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid)
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

bool available(const std::string &program)
{
  return run({"sh", "-c", "command -v " + program}).exitCode == 0;
}

// ---------------------------------------------------------------- captures

fs::path benchDir()
{
  const char *dir = std::getenv("VELCOMP_BENCH_DIR");
  const fs::path root = dir ? fs::path(dir) : fs::temp_directory_path();
  return root / ("velcomp-beside-tools-" + std::to_string(::getpid()));
}

using velcomp_bench::identity;
using velcomp_bench::shuffled;

template <typename Shift>
void writeScene(const fs::path &path, const std::vector<size_t> &order,
                Shift shift)
{
  std::ofstream(path, std::ios::binary)
      << velcomp_bench::sceneText(order, shift);
}

// A capture of one float array in a blob file of `bytes` bytes.
void writeBlobCapture(const fs::path &dir, const std::string &name,
                      uint64_t bytes, float nudge)
{
  fs::create_directories(dir / "blobs");
  std::ofstream blob(dir / "blobs" / (name + ".bin"), std::ios::binary);
  std::vector<float> block(1 << 20);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(-100, 100);
  for (float &v : block)
    v = uniform(random);
  for (uint64_t written = 0; written < bytes;) {
    for (float &v : block)
      v += nudge;
    const uint64_t chunk =
        std::min<uint64_t>(bytes - written, block.size() * sizeof(float));
    blob.write(reinterpret_cast<const char *>(block.data()),
               std::streamsize(chunk));
    written += chunk;
    for (float &v : block)
      v -= nudge;
  }
  std::ofstream(dir / "c.capture", std::ios::binary)
      << "anari-capture 2\n\nframe@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n\n"
         "array1d@0 {\n  elementType ANARI_FLOAT32\n  dimensions ("
      << bytes / 4 << ")\n  count " << bytes / 4 << "\n  blob " << name
      << "\n}\n";
}

// ---------------------------------------------------------------- cases

struct Files
{
  fs::path dir;
  uint64_t blobBytes{0};
  fs::path expected10k, same10k;
  fs::path expected100k, same100k, shifted100k;
  fs::path expected1m, same1m;
  fs::path blobE, blobA;
  std::vector<fs::path> blobFiles; // the two blobs the captures name
  std::map<size_t, std::pair<fs::path, fs::path>> jittered; // by surfaces
  fs::path shiftedE, shiftedA;

  static Files &get()
  {
    static Files files = make();
    return files;
  }

  ~Files()
  {
    if (std::getenv("VELCOMP_BENCH_KEEP"))
      return;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

private:
  static Files make()
  {
    Files f;
    f.dir = benchDir();
    fs::create_directories(f.dir);
    const auto none = [](size_t) { return 0.0; };
    f.expected10k = f.dir / "e10k.capture";
    f.same10k = f.dir / "a10k.capture";
    writeScene(f.expected10k, identity(2500), none);
    fs::copy_file(f.expected10k, f.same10k);
    f.expected100k = f.dir / "e100k.capture";
    f.same100k = f.dir / "a100k.capture";
    f.shifted100k = f.dir / "s100k.capture";
    writeScene(f.expected100k, identity(25000), none);
    fs::copy_file(f.expected100k, f.same100k);
    writeScene(f.shifted100k, identity(25000),
               [](size_t k) { return 1e-6 * double(1 + k % 5); });
    f.expected1m = f.dir / "e1m.capture";
    f.same1m = f.dir / "a1m.capture";
    writeScene(f.expected1m, identity(250000), none);
    fs::copy_file(f.expected1m, f.same1m);

    const char *mb = std::getenv("VELCOMP_BENCH_BLOB_MB");
    f.blobBytes = uint64_t(mb ? std::atoll(mb) : 1024) << 20;
    writeBlobCapture(f.dir / "blobE", "00000000000000e1", f.blobBytes, 0);
    writeBlobCapture(f.dir / "blobA", "00000000000000a1", f.blobBytes, 1e-5f);
    f.blobE = f.dir / "blobE" / "c.capture";
    f.blobA = f.dir / "blobA" / "c.capture";
    f.blobFiles = {f.dir / "blobE" / "blobs" / "00000000000000e1.bin",
                   f.dir / "blobA" / "blobs" / "00000000000000a1.bin"};

    for (const size_t n : {1000, 2000, 4000, 8000}) {
      const fs::path e = f.dir / ("jitterE" + std::to_string(n) + ".capture");
      const fs::path a = f.dir / ("jitterA" + std::to_string(n) + ".capture");
      std::mt19937 random(5);
      std::vector<double> jitter(n);
      std::uniform_real_distribution<double> within(-4e-6, 4e-6);
      for (double &j : jitter)
        j = within(random);
      writeScene(e, identity(n), [](size_t) { return 0.0; });
      writeScene(a, shuffled(n), [&](size_t k) { return jitter[k]; });
      f.jittered[n] = {e, a};
    }
    f.shiftedE = f.dir / "shiftE.capture";
    f.shiftedA = f.dir / "shiftA.capture";
    writeScene(f.shiftedE, identity(5000), [](size_t) { return 0.0; });
    writeScene(f.shiftedA, shuffled(5000), [](size_t) { return 1e-3; });
    return f;
  }
};

std::map<std::string, long> &peakMemory()
{
  static std::map<std::string, long> peaks;
  return peaks;
}

// One more run of the command measures its peak resident memory, kept under
// the key. A spawned child starts out in this process's memory, which its
// peak resident size then includes; GNU time forks the program from a
// process of its own, so its figure is the program's alone.
void measurePeak(const std::vector<std::string> &args, const std::string &key,
                 benchmark::State &state)
{
  if (!available("/usr/bin/time"))
    return;
  long peak = 0;
  const fs::path file = Files::get().dir / "peak.txt";
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o",
                                    file.string()};
  timed.insert(timed.end(), args.begin(), args.end());
  run(timed);
  std::ifstream(file) >> peak;
  peakMemory()[key] = peak;
  state.counters["peakMB"] = double(peak) / 1024;
}

// Runs the command once per iteration; a failure to give `status` ends the
// case with an error. With a memory key, one more run measures the peak
// resident memory of the program under that key.
void runCase(benchmark::State &state, const std::vector<std::string> &args,
             int status, const std::string &memoryKey = {})
{
  for (auto _ : state) {
    const RunResult result = run(args);
    if (result.exitCode != status) {
      state.SkipWithError((args[0] + " exited with " +
                           std::to_string(result.exitCode) + ", not " +
                           std::to_string(status))
                              .c_str());
      return;
    }
  }
  if (!memoryKey.empty())
    measurePeak(args, memoryKey, state);
}

void Velcomp(benchmark::State &state, const std::vector<std::string> &extra,
             const fs::path &e, const fs::path &a, int status,
             const std::string &memoryKey = {})
{
  std::vector<std::string> args = {kVelcomp};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(e.string());
  args.push_back(a.string());
  runCase(state, args, status, memoryKey);
}

void Identical10k_velcomp(benchmark::State &state)
{
  const Files &f = Files::get();
  Velcomp(state, {}, f.expected10k, f.same10k, 0, "Identical10k_velcomp");
}
void Identical100k_velcomp(benchmark::State &state)
{
  const Files &f = Files::get();
  Velcomp(state, {}, f.expected100k, f.same100k, 0, "Identical100k_velcomp");
}
void Identical100k_diff(benchmark::State &state)
{
  const Files &f = Files::get();
  runCase(state, {"diff", f.expected100k.string(), f.same100k.string()}, 0);
}
void Identical100k_cmp(benchmark::State &state)
{
  const Files &f = Files::get();
  runCase(state, {"cmp", f.expected100k.string(), f.same100k.string()}, 0);
}
void Identical1m_velcomp(benchmark::State &state)
{
  const Files &f = Files::get();
  Velcomp(state, {}, f.expected1m, f.same1m, 0, "Identical1m_velcomp");
}
void Identical1m_diff(benchmark::State &state)
{
  const Files &f = Files::get();
  runCase(state, {"diff", f.expected1m.string(), f.same1m.string()}, 0);
}
void Shifted100k_velcomp(benchmark::State &state)
{
  const Files &f = Files::get();
  Velcomp(state, {"--abs-tol", "1e-5"}, f.expected100k, f.shifted100k, 0);
}
void Shifted100k_numdiff(benchmark::State &state)
{
  const Files &f = Files::get();
  if (!available("numdiff")) {
    state.SkipWithError("numdiff is not installed (apt-get install numdiff)");
    return;
  }
  runCase(state,
          {"numdiff", "-q", "-s", " \t\n(),", "-a", "1e-5",
           f.expected100k.string(), f.shifted100k.string()},
          0);
}
// The reference: a bare loop that reads both blob files into memory, a
// block at a time, as any comparison of them has to.
void readBlobs()
{
  static std::vector<char> block(1 << 20);
  for (const fs::path &path : Files::get().blobFiles) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ssize_t got;
    while ((got = ::read(fd, block.data(), block.size())) > 0)
      benchmark::DoNotOptimize(block.data());
    ::close(fd);
  }
}
// Drops the two blob files, and nothing else, from the page cache; their
// pages are written out first, as only clean pages can be dropped.
void dropBlobs()
{
  for (const fs::path &path : Files::get().blobFiles) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}
// velcomp on the two blob captures and the plain read of their blobs, in
// turns, so that both meet the same load of the machine and the same page
// cache (cold: neither file cached at any run). The time of each goes into
// a counter of its own.
void blobsInTurns(benchmark::State &state, bool cold)
{
  const Files &f = Files::get();
  const std::vector<std::string> args = {kVelcomp, "--abs-tol", "1e-3",
                                         f.blobE.string(), f.blobA.string()};
  using Clock = std::chrono::steady_clock;
  double velcomp = 0, read = 0;
  readBlobs();
  for (auto _ : state) {
    if (cold)
      dropBlobs();
    const Clock::time_point t0 = Clock::now();
    const RunResult result = run(args);
    const Clock::time_point t1 = Clock::now();
    if (cold)
      dropBlobs();
    const Clock::time_point t2 = Clock::now();
    readBlobs();
    const Clock::time_point t3 = Clock::now();
    if (result.exitCode != 0) {
      state.SkipWithError("velcomp found the blob captures different");
      return;
    }
    velcomp += std::chrono::duration<double>(t1 - t0).count();
    read += std::chrono::duration<double>(t3 - t2).count();
  }
  const double runs = double(state.iterations());
  state.counters["velcomp_s"] = velcomp / runs;
  state.counters["read_s"] = read / runs;
  if (!cold)
    measurePeak(args, "Blobs_velcomp", state);
}
void Blobs(benchmark::State &state)
{
  blobsInTurns(state, false);
}
void BlobsCold(benchmark::State &state)
{
  blobsInTurns(state, true);
}
void Jitter_unordered(benchmark::State &state)
{
  const auto &[e, a] = Files::get().jittered.at(size_t(state.range(0)));
  Velcomp(state, {"--unordered-array", "world.surface", "--abs-tol", "1e-5"}, e,
          a, 0);
}
void Jitter_ordered(benchmark::State &state)
{
  const auto &[e, a] = Files::get().jittered.at(size_t(state.range(0)));
  Velcomp(state, {"--abs-tol", "1e-5"}, e, a, 1);
}
void Shifted5000_unordered(benchmark::State &state)
{
  const Files &f = Files::get();
  Velcomp(state, {"--unordered-array", "world.surface", "--abs-tol", "1e-2"},
          f.shiftedE, f.shiftedA, 0);
}
void Shifted5000_ordered(benchmark::State &state)
{
  const Files &f = Files::get();
  Velcomp(state, {"--abs-tol", "1e-2"}, f.shiftedE, f.shiftedA, 1);
}

#define CASE(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->MinTime(0.5)
CASE(Identical10k_velcomp);
CASE(Identical100k_velcomp);
CASE(Identical100k_diff);
CASE(Identical100k_cmp);
CASE(Identical1m_velcomp);
CASE(Identical1m_diff);
CASE(Shifted100k_velcomp);
CASE(Shifted100k_numdiff);
BENCHMARK(Blobs)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BlobsCold)->Unit(benchmark::kMillisecond)->Iterations(2);
CASE(Jitter_unordered)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);
CASE(Jitter_ordered)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000);
CASE(Shifted5000_unordered);
CASE(Shifted5000_ordered);

// ---------------------------------------------------------------- ratios

// Keeps the time of every case and prints the ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    for (const Run &run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        // Without the "/min_time:..." and "/iterations:..." of the name.
        std::string name = run.benchmark_name();
        for (const char *tail : {"/min_time:", "/iterations:"}) {
          const size_t at = name.find(tail);
          if (at != std::string::npos)
            name.erase(at);
        }
        m_seconds[name] = run.GetAdjustedRealTime() / 1e3;
        // Cases that time two programs in turns keep each one's time in a
        // counter.
        for (const char *counter : {"velcomp_s", "read_s"}) {
          const auto found = run.counters.find(counter);
          if (found != run.counters.end())
            m_seconds[name + "/" + counter] = found->second.value;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override
  {
    ConsoleReporter::Finalize();
    const Files &f = Files::get();
    std::printf("\n%-58s %10s %10s %8s  %s\n", "work", "project", "reference",
                "ratio", "target");
    ratio("identical 100k objects: velcomp / GNU diff", "Identical100k_velcomp",
          "Identical100k_diff", "<= 1.5", 1.5, true);
    ratio("identical 100k objects: velcomp / cmp", "Identical100k_velcomp",
          "Identical100k_cmp", "(shown)", 0, true);
    ratio("identical 1M objects: velcomp / GNU diff", "Identical1m_velcomp",
          "Identical1m_diff", "<= 2", 2, true);
    peakRatio("identical 100k objects: peak RSS / size of the two files",
              "Identical100k_velcomp", f.expected100k, f.same100k, "<= 1.2",
              1.2);
    peakRatio("identical 1M objects: peak RSS / size of the two files",
              "Identical1m_velcomp", f.expected1m, f.same1m, "<= 1.2", 1.2);
    ratio("floats within 1e-5, 100k: velcomp / numdiff -a 1e-5",
          "Shifted100k_velcomp", "Shifted100k_numdiff", "<= 0.07", 0.07, true);
    ratio("two float blobs within tolerance: velcomp / plain read",
          "Blobs/velcomp_s", "Blobs/read_s", "<= 1.2", 1.2, true);
    ratio("the same, neither file cached: velcomp / plain read",
          "BlobsCold/velcomp_s", "BlobsCold/read_s", "<= 1.2", 1.2, true);
    const auto blobPeak = peakMemory().find("Blobs_velcomp");
    if (blobPeak != peakMemory().end()) {
      std::printf("%-58s %9.0fM %9.0fM %8.3f  %s\n",
                  "two float blobs: peak RSS / size of one blob",
                  double(blobPeak->second) / 1024,
                  double(f.blobBytes) / (1 << 20),
                  double(blobPeak->second) * 1024 / double(f.blobBytes),
                  "independent of the blob size");
    }
    for (const int n : {1000, 2000, 4000, 8000}) {
      const std::string arg = "/" + std::to_string(n);
      ratio(std::to_string(n) +
                " jittered surfaces: unordered / ordered velcomp",
            "Jitter_unordered" + arg, "Jitter_ordered" + arg,
            n == 4000 ? "<= 3" : "(growth)", n == 4000 ? 3 : 0, true);
    }
    ratio("growth per doubling, 4000 to 8000 surfaces, unordered",
          "Jitter_unordered/8000", "Jitter_unordered/4000", "near 2", 0, true);
    ratio("5000 surfaces shifted 1e-3: unordered / ordered velcomp",
          "Shifted5000_unordered", "Shifted5000_ordered", "<= 3", 3, true);
    growth();
  }

private:
  void peakRatio(const char *label, const std::string &key, const fs::path &e,
                 const fs::path &a, const char *target, double bound)
  {
    const double twoFiles = double(fs::file_size(e) + fs::file_size(a)) / 1024;
    const auto peak = peakMemory().find(key);
    if (peak == peakMemory().end()) {
      std::printf("%-58s %10s %10s %8s  %s (not measured)\n", label, "-", "-",
                  "-", target);
      return;
    }
    const double value = double(peak->second) / twoFiles;
    std::printf("%-58s %9.0fM %9.0fM %8.2f  %s %s\n", label,
                double(peak->second) / 1024, twoFiles / 1024, value, target,
                value <= bound ? "met" : "NOT MET");
  }

  // Time per object and peak memory per byte of capture of two identical
  // captures, each tenfold larger than the one before.
  void growth()
  {
    const Files &f = Files::get();
    struct Size
    {
      const char *name, *key;
      double objects;
      fs::path e, a;
    };
    const Size sizes[] = {
        {"10k", "Identical10k_velcomp", 4 * 2500 + 3, f.expected10k, f.same10k},
        {"100k", "Identical100k_velcomp", 4 * 25000 + 3, f.expected100k,
         f.same100k},
        {"1M", "Identical1m_velcomp", 4 * 250000 + 3, f.expected1m, f.same1m}};
    for (size_t i = 1; i < 3; ++i) {
      const Size &small = sizes[i - 1], &large = sizes[i];
      const std::string tenfold =
          std::string(small.name) + " to " + large.name + " objects";
      const auto t0 = m_seconds.find(small.key);
      const auto t1 = m_seconds.find(large.key);
      if (t0 != m_seconds.end() && t1 != m_seconds.end()) {
        const double per0 = t0->second / small.objects * 1e9;
        const double per1 = t1->second / large.objects * 1e9;
        std::printf("%-58s %8.0fns %8.0fns %8.2f  %s %s\n",
                    ("time per object, " + tenfold + ": velcomp").c_str(), per1,
                    per0, per1 / per0, "<= 1.2",
                    per1 / per0 <= 1.2 ? "met" : "NOT MET");
      }
      const auto m0 = peakMemory().find(small.key);
      const auto m1 = peakMemory().find(large.key);
      if (m0 != peakMemory().end() && m1 != peakMemory().end()) {
        const auto perByte = [](long peak, const Size &size) {
          return double(peak) * 1024 /
                 double(fs::file_size(size.e) + fs::file_size(size.a));
        };
        const double per0 = perByte(m0->second, small);
        const double per1 = perByte(m1->second, large);
        std::printf("%-58s %9.2fB %9.2fB %8.2f  %s %s\n",
                    ("peak RSS per byte of capture, " + tenfold).c_str(), per1,
                    per0, per1 / per0, "<= 1.2",
                    per1 / per0 <= 1.2 ? "met" : "NOT MET");
      }
    }
  }

  void ratio(const std::string &label, const std::string &project,
             const std::string &reference, const char *target, double bound,
             bool lowerIsBetter)
  {
    const auto p = m_seconds.find(project);
    const auto r = m_seconds.find(reference);
    if (p == m_seconds.end() || r == m_seconds.end()) {
      std::printf("%-58s %10s %10s %8s  %s (not measured)\n", label.c_str(),
                  "-", "-", "-", target);
      return;
    }
    const double value = p->second / r->second;
    const char *verdict = "";
    if (bound > 0)
      verdict =
          (lowerIsBetter ? value <= bound : value >= bound) ? "met" : "NOT MET";
    std::printf("%-58s %9.3fs %9.3fs %8.2f  %s %s\n", label.c_str(), p->second,
                r->second, value, target, verdict);
  }

  std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char **argv)
{
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
