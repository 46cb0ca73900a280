#pragma once

// The check of an emitted C program: its literals and comments are well
// formed, and its code is the code of the program emitted for the same
// plan with every text of the capture turned into plain letters. So no text
// of a capture, however hostile, can become code.

#include "capture_replay/ReplayPlan.h"

#include <filesystem>
#include <string>

namespace capture_fuzz {

// Emits the plan into "<dir>/program" (and its plain twin into
// "<dir>/plain") and checks it. Returns what is wrong, or empty when the
// program passes or the emitter refused the plan with a message.
std::string emittedProgramFault(const capture_replay::Plan &plan,
                                const std::filesystem::path &dir);

} // namespace capture_fuzz
