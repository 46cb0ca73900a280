#pragma once

// The velcomp command line: what the arguments ask for, read without
// running anything, so that the scan can be checked on its own.

#include <velcomp/Compare.h>

#include <string>
#include <vector>

namespace anari::velcomp::cli {

struct CommandLine
{
  enum class Action
  {
    Compare, // compare the two paths with the options
    Help,    // print the usage text on standard output, exit 0
    Fail     // print errorText on standard error, exit 2
  };

  Action action{Action::Fail};
  DiffOptions options;
  bool quiet{false};
  std::string expectedPath;
  std::string actualPath;
  // Everything a failed scan writes to standard error, usage text included.
  std::string errorText;
};

// The usage text, 18 lines, each ending in a line feed.
const std::string &usageText();

// Reads the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string> &args);

} // namespace anari::velcomp::cli
