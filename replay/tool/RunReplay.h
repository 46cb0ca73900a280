#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace capture_replay {

// The usage text, which lists every option.
const char *replayUsage();

// The bash completion script of capture-replay.
std::string replayBashCompletion();

// The whole program: reads the arguments after the program name, replays
// or emits, and returns the exit code (0 done, 1 something was skipped and
// --strict was given, 2 an error). Messages go to `err`, help to `out`.
int runReplayTool(const std::vector<std::string> &args, std::ostream &out,
                  std::ostream &err);

} // namespace capture_replay
