#include "RunVelcomp.h"

#include <iostream>

int main(int argc, char **argv)
{
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.emplace_back(argv[i]);
  const int code = anari::velcomp::cli::runVelcomp(args, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
