#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace anari::velcomp::cli {

// What the program knows of where it runs.
struct Environment
{
  bool outIsTerminal{false}; // standard output is a terminal
  bool errIsTerminal{false}; // standard error is a terminal
  bool noColor{false};       // NO_COLOR is set to a non-empty value
};

// The whole program: scans the arguments after the program name, compares
// the two captures (or the captures of two directories) and prints to out
// (usage on request, reports of matching or differing captures) or err
// (everything else). Returns the exit code: 0 match or help, 1 differ, 2
// error or bad command line.
int runVelcomp(const std::vector<std::string> &args, std::ostream &out,
               std::ostream &err, const Environment &environment = {});

} // namespace anari::velcomp::cli
