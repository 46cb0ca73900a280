/*
 * Collects the arguments and what runVelcomp needs to know of the terminal and of NO_COLOR, and
 * returns its result as the exit code.
 */
#include "RunVelcomp.h"

#include <cstdlib>
#include <iostream>

#include <unistd.h>

int main(int argc, char **argv)
{
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  anari::velcomp::cli::Environment environment;
  environment.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
  environment.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
  const char *noColor = std::getenv("NO_COLOR");
  // An unset and an empty variable both count as no request.
  environment.noColor = noColor && *noColor;
  const int code =
      anari::velcomp::cli::runVelcomp(args, std::cout, std::cerr, environment);
  std::cout.flush();
  return code;
}
