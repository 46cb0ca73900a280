#include "core/CallCounters.h"

namespace capture_device {

namespace {

std::atomic<uint32_t> threadsSeen{0};

// Initial-exec and constant-initialised, like the counting flag: reading it
// takes no call into the dynamic loader. 0 means "not numbered yet".
__attribute__((tls_model("initial-exec"))) thread_local uint32_t threadNumber =
    0;

} // namespace

size_t callCounterShardOfThisThread(size_t shardCount)
{
  uint32_t n = threadNumber;
  if (n == 0) {
    n = threadsSeen.fetch_add(1, std::memory_order_relaxed) + 1;
    threadNumber = n;
  }
  return (n - 1) % shardCount;
}

} // namespace capture_device
