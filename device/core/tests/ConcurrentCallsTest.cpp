// Many threads calling the device at once: every counter ends exact, and one
// thread's suppressed inner calls never hide another thread's calls.

#include "CaptureReading.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using capture_testing::CaptureReading;
using Counts = std::map<std::string, uint64_t>;

using ConcurrentCalls = CaptureReading;

TEST_F(ConcurrentCalls, AreEachCountedExactlyOnce)
{
  constexpr uint64_t threads = 8;
  constexpr uint64_t rounds = 250;
  std::atomic<uint64_t> waiting{threads};

  auto work = [&](bool withParameterArrays) {
    // Start together, so that the calls really overlap.
    --waiting;
    while (waiting.load() != 0)
      std::this_thread::yield();
    const float radius = 0.5f;
    for (uint64_t i = 0; i < rounds; ++i) {
      ANARIGeometry g = anariNewGeometry(device, "sphere");
      anariSetParameter(device, g, "radius", ANARI_FLOAT32, &radius);
      if (withParameterArrays) {
        uint64_t stride = 0;
        anariMapParameterArray1D(device, g, "vertex.position",
                                 ANARI_FLOAT32_VEC3, 4, &stride);
        anariUnmapParameterArray(device, g, "vertex.position");
      } else {
        ANARIArray1D a = anariNewArray1D(device, nullptr, nullptr, nullptr,
                                         ANARI_FLOAT32_VEC3, 4);
        anariMapArray(device, a);
        anariUnmapArray(device, a);
        anariSetParameter(device, g, "vertex.position", ANARI_ARRAY1D, &a);
        anariRelease(device, a);
      }
      anariCommitParameters(device, g);
      anariRelease(device, g);
    }
  };

  // Half the threads map parameter arrays (whose inner calls are suppressed)
  // while the other half make those same calls themselves.
  std::vector<std::thread> pool;
  for (uint64_t t = 0; t < threads; ++t)
    pool.emplace_back(work, t % 2 == 0);
  for (std::thread &t : pool)
    t.join();

  ANARIFrame frame = anariNewFrame(device);
  anariRenderFrame(device, frame);

  const uint64_t all = threads * rounds;
  const uint64_t half = all / 2;
  const Counts expected{{"anariCommitParameters", all},
                        {"anariMapArray", half},
                        {"anariMapParameterArray1D", half},
                        {"anariNewArray1D", half},
                        {"anariNewFrame", 1},
                        {"anariNewGeometry", all},
                        {"anariRelease", all + half},
                        {"anariRenderFrame", 1},
                        {"anariSetParameter", all + half},
                        {"anariUnmapArray", half},
                        {"anariUnmapParameterArray", half},
                        {"total", 7 * all + half + 2}};
  EXPECT_EQ(calls(lastCapture(frame)), expected);
  anariRelease(device, frame);
}

// More threads than there are counters of their own: those beyond share
// one, and every call is still counted once.
TEST_F(ConcurrentCalls, ThreadsBeyondTheirOwnCountersAreCountedExactly)
{
  constexpr uint64_t threads = 80;
  constexpr uint64_t rounds = 3000;
  std::atomic<uint64_t> waiting{threads};
  std::vector<std::thread> pool;
  for (uint64_t t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      --waiting;
      while (waiting.load() != 0)
        std::this_thread::yield();
      for (uint64_t i = 0; i < rounds; ++i)
        anariRelease(device, anariNewGeometry(device, "sphere"));
    });
  }
  for (std::thread &t : pool)
    t.join();

  ANARIFrame frame = anariNewFrame(device);
  anariRenderFrame(device, frame);
  const uint64_t all = threads * rounds;
  const Counts expected{{"anariNewFrame", 1},
                        {"anariNewGeometry", all},
                        {"anariRelease", all},
                        {"anariRenderFrame", 1},
                        {"total", 2 * all + 2}};
  EXPECT_EQ(calls(lastCapture(frame)), expected);
  anariRelease(device, frame);
}

} // namespace
