#pragma once

// The formats velcomp writes the outcome of a run in, as one table. A
// format is either the report on standard output, chosen with --format, or
// a document written to the file its own option names (--junit <file>).
// The option scan, the help text and the one place that writes the outcome
// of every run (results and errors alike) all read this table.

#include "CapturePairs.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace anari::velcomp::cli {

// Everything a writer is given: the outcome of one run.
struct RunOutcome
{
  const std::vector<PairOutcome> &outcomes;
  bool directories;           // two directories compared pair by pair
  const DiffOptions &options; // the options in force
  int status;                 // the exit status of the run
  bool quiet;                 // --quiet: no report for a person to read
  bool color;                 // colour the report's expected and actual texts
  bool deviations;            // end each report with its largest deviations
  // The command line was bad and nothing was compared; outcomes hold one
  // pair with status 2 and the message.
  bool commandLineError;
  const ImageOptions &images;       // the picture options in force
  const std::string &recordCommand; // records the baseline again; or empty
};

struct ReportFormat
{
  const char *name; // the --format value, or the option without its dashes
  // Empty: the format goes to standard output and --format chooses it.
  // Otherwise the option that names its file ("--junit").
  const char *fileOption;
  // The help text: for --format the format as a choice ("JSON"), for a file
  // format the description of its option.
  const char *help;
  // How an error names the document ("JUnit report").
  const char *document;
  // Writes the document of the run to out; for a format on standard output
  // err takes what is not the report (a comparison that failed).
  void (*write)(const RunOutcome &run, std::ostream &out, std::ostream &err);
};

// Every format, the default one (text) first.
const std::vector<ReportFormat> &reportFormats();

// The format of standard output of that name, or the file format of that
// option; nullptr when there is none.
const ReportFormat *outputFormat(const std::string &name);
const ReportFormat *fileFormat(const std::string &option);

// Writes the document of a file format to path; false with a message in
// error when the file cannot be written.
bool writeReportFile(const ReportFormat &format, const std::string &path,
                     const RunOutcome &run, std::string &error);

} // namespace anari::velcomp::cli
