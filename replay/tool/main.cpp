// capture-replay: builds the scene of a capture again on an ANARI device, or
// writes a C program that does.

#include "RunReplay.h"

#include <iostream>

int main(int argc, char **argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  return capture_replay::runReplayTool(args, std::cout, std::cerr);
}
