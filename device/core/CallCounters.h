#pragma once

// One counter per API function, spread over cache-line aligned shards so that
// threads calling the device at the same time do not write the same memory.
// A thread keeps to one shard for its life; the totals are the sums over all
// shards, exact whenever no call is counted while they are read.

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
    // Relaxed and, for at most shardCount threads, never shared with another
    // thread: the increment stays in the thread's own cache line.
    shards[threadShard()].counts[counter].fetch_add(1,
                                                    std::memory_order_relaxed);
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

  static size_t threadShard();

  std::array<Shard, shardCount> shards{};
};

// The shard of the calling thread, the same for every device: threads are
// numbered in the order they first count a call.
size_t callCounterShardOfThisThread(size_t shardCount);

template <size_t CounterCount> size_t CallCounters<CounterCount>::threadShard()
{
  return callCounterShardOfThisThread(shardCount);
}

} // namespace capture_device
