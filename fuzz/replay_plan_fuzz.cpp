// The replay plan from a capture file and its blobs (the input as
// writeReplayInput takes it): loadPlan accepts or refuses with a message,
// and a plan it accepts keeps the promises the replay and the emitter rely
// on.

#include "FuzzInput.h"
#include "PlanCheck.h"

#include "capture_replay/ReplayPlan.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static capture_fuzz::ScratchDir scratch;
  const auto path = capture_fuzz::writeReplayInput(data, size, scratch.path());
  capture_replay::Plan plan;
  std::string error;
  if (!capture_replay::loadPlan(path.string(), plan, error)) {
    if (error.empty())
      std::abort(); // a refusal always says why
    return 0;
  }
  const std::string fault = capture_fuzz::planFault(plan);
  if (!fault.empty()) {
    std::fprintf(stderr, "plan fault: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
