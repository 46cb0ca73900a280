/*
 * Gives a thread its counter number on first use, from one process-wide atomic; adding 1 keeps 0
 * for unnumbered threads.
 */
#include "core/CallCounters.h"

namespace capture_device {

namespace {

std::atomic<uint32_t> threadsSeen{0};

} // namespace

__attribute__((tls_model(
    "initial-exec"))) thread_local uint32_t callCounterThreadNumber = 0;

uint32_t numberCallCounterThread()
{
  callCounterThreadNumber =
      threadsSeen.fetch_add(1, std::memory_order_relaxed) + 1;
  return callCounterThreadNumber;
}

} // namespace capture_device
