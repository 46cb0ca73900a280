#include "RunVelcomp.h"

#include "CommandLine.h"

#include <exception>
#include <ostream>

namespace anari::velcomp::cli {

int runVelcomp(const std::vector<std::string> &args, std::ostream &out,
               std::ostream &err)
{
  const CommandLine cl = parseCommandLine(args);
  switch (cl.action) {
  case CommandLine::Action::Help:
    out << usageText();
    return 0;
  case CommandLine::Action::Fail:
    err << cl.errorText;
    return 2;
  case CommandLine::Action::Compare:
    break;
  }

  DiffResult result;
  try {
    result = diffCaptureFiles(cl.expectedPath, cl.actualPath, cl.options);
  } catch (const std::exception &e) {
    // The library reports bad captures as results; anything thrown is a
    // resource failure (such as memory), still an error and not a crash.
    err << "velcomp: " << e.what() << "\n";
    return 2;
  }

  if (!cl.quiet)
    (result.status == 2 ? err : out) << result.report();
  if (result.status == 0 || result.status == 1)
    return result.status;
  return 2;
}

} // namespace anari::velcomp::cli
