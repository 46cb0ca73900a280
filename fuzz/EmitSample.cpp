// Emits the C program of each given input of the emitter's harness into
// "<out-dir>/<n>/out/program", checked as the harness checks it, so that a
// test can compile them. Exits 1 when an input gives no plan or its program
// fails the check.

#include "EmitCheck.h"
#include "FuzzInput.h"

#include "capture_replay/ReplayPlan.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
  if (argc < 3) {
    std::cerr << "usage: fuzz_emit_sample <out-dir> <input>...\n";
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string input((std::istreambuf_iterator<char>(in)),
                            std::istreambuf_iterator<char>());
    const std::filesystem::path dir = outDir / std::to_string(i - 2);
    const auto path = capture_fuzz::writeReplayInput(
        reinterpret_cast<const uint8_t *>(input.data()), input.size(),
        dir / "in");
    capture_replay::Plan plan;
    std::string error;
    std::string fault;
    if (!capture_replay::loadPlan(path.string(), plan, error))
      fault = "no plan: " + error;
    else
      fault = capture_fuzz::emittedProgramFault(plan, dir / "out");
    if (!fault.empty()) {
      std::cerr << argv[i] << ": " << fault << "\n";
      status = 1;
    }
  }
  return status;
}
