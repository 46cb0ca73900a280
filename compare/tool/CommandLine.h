#pragma once

// The velcomp command line: what the arguments ask for, read without
// running anything, so that the scan can be checked on its own.

#include <velcomp/Compare.h>

#include "ReportFormats.h"

#include "capture_cli/BashCompletion.h"

#include <string>
#include <vector>

namespace anari::velcomp::cli {

enum class ColorMode
{
  Auto,   // on a terminal, unless NO_COLOR is set
  Always, // whatever the output is
  Never
};

struct CommandLine
{
  enum class Action
  {
    Compare,        // compare the two paths with the options
    Help,           // print the usage text on standard output, exit 0
    HelpAll,        // the usage text and the further options, exit 0
    Version,        // print the version on standard output, exit 0
    BashCompletion, // print the bash completion script, exit 0
    CheckOptions,   // the options are valid: print nothing, exit 0
    Fail            // print errorText on standard error, exit 2
  };

  Action action{Action::Fail};
  DiffOptions options;
  bool quiet{false};
  // The format of standard output; text unless --format names another.
  const ReportFormat *format{&reportFormats().front()};
  ColorMode color{ColorMode::Auto};
  // The file each file format is to be written to, by its place in
  // reportFormats(); empty for the formats not asked for.
  std::vector<std::string> reportFiles =
      std::vector<std::string>(reportFormats().size());
  bool deviations{false}; // end the report with the largest deviations
  ImageOptions images;    // compare the pictures beside the captures
  // The command that records the baseline again (given by the CTest
  // helper), shown in the HTML report; empty: none.
  std::string recordCommand;
  std::string expectedPath;
  std::string actualPath;
  // Everything a failed scan writes to standard error, usage text included.
  std::string errorText;
};

// The usage text: the options a CI job needs, each line ending in a line
// feed.
const std::string &usageText();

// The options beyond those of the usage text, printed by --help-all after it.
const std::string &moreOptionsText();

// Every option of the table, with what its value completes to.
std::vector<capture_cli::CompletedOption> completedOptions();

// Reads the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string> &args);

} // namespace anari::velcomp::cli
