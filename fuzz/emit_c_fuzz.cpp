// The C emitter on the plans of fuzzed captures (the input as
// writeReplayInput takes it): the program it writes holds every text of
// the capture inside well formed literals and comments, never as code.

#include "EmitCheck.h"
#include "FuzzInput.h"

#include "capture_replay/ReplayPlan.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static capture_fuzz::ScratchDir scratch;
  const auto path =
      capture_fuzz::writeReplayInput(data, size, scratch.path() / "in");
  capture_replay::Plan plan;
  std::string error;
  if (!capture_replay::loadPlan(path.string(), plan, error))
    return 0;
  const std::string fault =
      capture_fuzz::emittedProgramFault(plan, scratch.path() / "out");
  if (!fault.empty()) {
    std::fprintf(stderr, "%s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
