#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace anari::velcomp::cli {

// The whole program: scans the arguments after the program name, compares
// the two captures and prints to out (usage on request, reports of
// matching or differing captures) or err (everything else). Returns the
// exit code: 0 match or help, 1 differ, 2 error or bad command line.
int runVelcomp(const std::vector<std::string> &args, std::ostream &out,
               std::ostream &err);

} // namespace anari::velcomp::cli
