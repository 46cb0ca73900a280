#pragma once

#include "capture_replay/ReplayPlan.h"

#include <string>

namespace capture_replay {

// The name of the C source file that emitCProgram writes.
constexpr const char *kEmittedSourceName = "scene.c";

// Writes into outDir (created when missing) a standalone C99 program,
// scene.c, that builds the plan's scene through the ANARI C API on the
// library named on its command line and renders its frame, and the blob
// files it reads, in "blobs". Writes nothing outside outDir. On failure
// returns false with a message.
bool emitCProgram(const Plan &plan, const std::string &outDir,
                  std::string &error);

} // namespace capture_replay
