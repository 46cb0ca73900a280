#pragma once

// One counter per API function, spread over cache-line aligned shards so that
// threads calling the device at the same time do not write the same memory.
// A thread keeps to one shard for its life; the totals are the sums over all
// shards, exact whenever no call is counted while they are read. The first
// shardCount threads each have a shard of their own, which only they write:
// their counts go up without a locked instruction, which would cost more than
// the rest of a cheap call such as a render that is not captured. Thread
// numbers are never given again, so in a process that keeps starting threads
// the later ones share a second set of shards, spread over them as before,
// with locked increments.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace capture_device {

template <size_t CounterCount> class CallCounters
{
public:
  void add(size_t counter)
  {
    const uint32_t thread = threadNumber();
    if (thread != 0 && thread <= shardCount) {
      std::atomic<uint64_t> &count = shards[thread - 1].counts[counter];
      count.store(count.load(std::memory_order_relaxed) + 1,
                  std::memory_order_relaxed);
    } else {
      // Later threads share the second set of shards, spread over them.
      shards[shardCount + (thread - 1) % shardCount].counts[counter].fetch_add(
          1, std::memory_order_relaxed);
    }
  }

  uint64_t total(size_t counter) const
  {
    uint64_t sum = 0;
    for (const Shard &s : shards)
      sum += s.counts[counter].load(std::memory_order_relaxed);
    return sum;
  }

private:
  static constexpr size_t shardCount = 64;

  struct alignas(64) Shard
  {
    std::array<std::atomic<uint64_t>, CounterCount> counts{};
  };

  static uint32_t threadNumber();

  std::array<Shard, 2 * shardCount> shards{};
};

// Threads are numbered from 1 in the order they first count a call, the same
// for every device. Initial-exec and constant-initialised, like the counting
// flag: reading it takes no call into the dynamic loader. 0: not numbered yet.
extern __attribute__((
    tls_model("initial-exec"))) thread_local uint32_t callCounterThreadNumber;
uint32_t numberCallCounterThread();

template <size_t CounterCount>
uint32_t CallCounters<CounterCount>::threadNumber()
{
  const uint32_t n = callCounterThreadNumber;
  return n ? n : numberCallCounterThread();
}

} // namespace capture_device
