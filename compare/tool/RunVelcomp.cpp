#include "RunVelcomp.h"

#include "CapturePairs.h"
#include "CommandLine.h"
#include "JsonReport.h"
#include "JunitReport.h"
#include "Progress.h"
#include "ReportTarget.h"
#include "TextReport.h"

#include <algorithm>
#include <ostream>

#ifndef VELCOMP_VERSION
#define VELCOMP_VERSION "unknown"
#endif

namespace anari::velcomp::cli {

namespace {

// The exit status of several results: the worst of them.
int worstStatus(const std::vector<PairOutcome> &outcomes)
{
  int status = 0;
  for (const PairOutcome &o : outcomes) {
    status = std::max(status, exitStatus(o.result.status));
  }
  return status;
}

std::string indented(const std::string &text)
{
  std::string out;
  size_t begin = 0;
  while (begin < text.size()) {
    const size_t end = text.find('\n', begin);
    const size_t stop = end == std::string::npos ? text.size() : end + 1;
    out += "  " + text.substr(begin, stop - begin);
    begin = stop;
  }
  return out;
}

std::string plural(size_t n, const char *one, const char *many)
{
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The text output of a directory pair: one part per capture, then a
// summary line. Reports of captures that could not be compared go to err.
// The report, with the lines of the largest deviations when asked for.
std::string reportWith(const DiffResult &result, bool color, bool deviations)
{
  return reportText(result, color) +
         (deviations ? result.deviationReport() : std::string());
}

void printDirectoryText(const std::vector<PairOutcome> &outcomes, bool color,
                        bool deviations, std::ostream &out, std::ostream &err)
{
  size_t matching = 0, differing = 0, failed = 0;
  for (const PairOutcome &o : outcomes) {
    const DiffResult &r = o.result;
    if (r.status == Outcome::Match) {
      ++matching;
      out << o.pair.name << ": the captures match\n";
    } else if (!o.pair.inExpected || !o.pair.inActual) {
      ++differing;
      out << o.pair.name << ": "
          << (!o.pair.inActual ? "only in the expected directory"
                               : "only in the actual directory")
          << "\n";
    } else if (r.status == Outcome::Differ) {
      ++differing;
      out << o.pair.name << ":\n" << indented(reportWith(r, color, deviations));
    } else {
      ++failed;
      err << o.pair.name << ": " << r.report();
    }
  }
  out << plural(outcomes.size(), "capture", "captures")
      << " compared: " << matching << " match, " << differing << " differ, "
      << failed << " could not be compared\n";
}

// A scene may lose its last surface, so a pattern that matched nothing is
// not a failure; but it is often a typo. Of several pairs, a pattern is told
// of when it matched nothing in any pair compared.
void warnUnusedPatterns(const char *option,
                        const std::vector<std::string> &patterns,
                        std::vector<std::string> DiffResult::*unusedOf,
                        const char *what,
                        const std::vector<PairOutcome> &outcomes,
                        std::ostream &err)
{
  for (const std::string &pattern : patterns) {
    bool compared = false, used = false;
    for (const PairOutcome &o : outcomes) {
      if (o.result.status == Outcome::Error || !o.pair.inExpected ||
          !o.pair.inActual)
        continue;
      compared = true;
      const auto &unused = o.result.*unusedOf;
      used = used ||
             std::find(unused.begin(), unused.end(), pattern) == unused.end();
    }
    if (compared && !used) {
      err << "velcomp: warning: " << option << " '" << pattern << "' matches "
          << what << "\n";
    }
  }
}

void warnUnusedPatterns(const DiffOptions &options,
                        const std::vector<PairOutcome> &outcomes,
                        std::ostream &err)
{
  warnUnusedPatterns("--unordered-array", options.unorderedArrays,
                     &DiffResult::unusedUnorderedPatterns, "no object array",
                     outcomes, err);
  warnUnusedPatterns("--ignore", options.ignorePaths,
                     &DiffResult::unusedIgnorePatterns, "no path", outcomes,
                     err);
  std::vector<std::string> tolerances;
  for (const PathTolerance &tolerance : options.pathTolerances)
    tolerances.push_back(tolerance.pattern);
  warnUnusedPatterns("--tol", tolerances, &DiffResult::unusedTolerancePatterns,
                     "no path", outcomes, err);
}

// A bad command line still gives the JSON document asked for before the
// scan stopped, so that a CI job reads an error there. It writes no file: the
// file name may be a path that a missing value let the option take.
void reportCommandLineError(const CommandLine &cl, std::ostream &out)
{
  if (cl.format != OutputFormat::Json)
    return;
  DiffResult failed;
  failed.status = Outcome::Error;
  failed.errorKind = ErrorKind::Usage;
  failed.error = cl.errorText.compare(0, 6, "usage:") == 0
                     ? "velcomp: two capture paths are needed"
                     : cl.errorText.substr(0, cl.errorText.find('\n'));
  const std::vector<PairOutcome> outcomes{
      {{"velcomp", cl.expectedPath, cl.actualPath, true, true}, failed}};
  out << jsonReport(outcomes, false, cl.options, 2);
}

bool useColor(ColorMode mode, const Environment &environment)
{
  switch (mode) {
  case ColorMode::Always:
    return true;
  case ColorMode::Never:
    return false;
  case ColorMode::Auto:
    break;
  }
  return environment.outIsTerminal && !environment.noColor;
}

} // namespace

int runVelcomp(const std::vector<std::string> &args, std::ostream &out,
               std::ostream &err, const Environment &environment)
{
  const CommandLine cl = parseCommandLine(args);
  switch (cl.action) {
  case CommandLine::Action::Help:
    out << usageText();
    return 0;
  case CommandLine::Action::HelpAll:
    out << usageText() << moreOptionsText();
    return 0;
  case CommandLine::Action::Version:
    out << "velcomp " << VELCOMP_VERSION << "\n";
    return 0;
  case CommandLine::Action::BashCompletion:
    out << capture_cli::bashCompletion("velcomp", completedOptions());
    return 0;
  case CommandLine::Action::CheckOptions:
    return 0;
  case CommandLine::Action::Fail:
    err << cl.errorText;
    reportCommandLineError(cl, out);
    return 2;
  case CommandLine::Action::Compare:
    break;
  }

  bool directories = areDirectories(cl.expectedPath, cl.actualPath);
  std::vector<CapturePair> pairs;
  std::vector<PairOutcome> outcomes;
  std::string error = mixedPaths(cl.expectedPath, cl.actualPath);
  if (!directories && error.empty()) {
    pairs.push_back(
        {fileName(cl.actualPath), cl.expectedPath, cl.actualPath, true, true});
  } else if (!error.empty() ||
             !directoryPairs(cl.expectedPath, cl.actualPath, pairs, error) ||
             pairs.empty()) {
    // Nothing to compare is an error, never a pass.
    if (error.empty()) {
      error = "neither '" + cl.expectedPath + "' nor '" + cl.actualPath +
              "' holds a capture file";
    }
    DiffResult failed;
    failed.status = Outcome::Error;
    failed.errorKind = ErrorKind::BadCapture;
    failed.error = error;
    outcomes.push_back(
        {{"", cl.expectedPath, cl.actualPath, true, true}, failed});
    pairs.clear();
    directories = false;
  }

  if (!cl.junitPath.empty()) {
    const std::string refused = refusedReportFile(cl.junitPath, pairs);
    if (!refused.empty()) {
      CommandLine failed = cl;
      failed.errorText = "velcomp: will not write the JUnit report to '" +
                         cl.junitPath + "': " + refused + "\n";
      err << failed.errorText;
      reportCommandLineError(failed, out);
      return 2;
    }
  }

  {
    const auto label = [&](size_t i) {
      return directories
                 ? std::to_string(i + 1) + " of " +
                       std::to_string(pairs.size()) + ": " + pairs[i].name
                 : pairs[i].name;
    };
    ProgressLine progress(err, environment.errIsTerminal && !cl.quiet,
                          pairs.empty() ? std::string() : label(0));
    for (size_t i = 0; i < pairs.size(); ++i) {
      progress.setLabel(label(i));
      outcomes.push_back({pairs[i], comparePair(pairs[i], cl.options)});
    }
  }
  int status = worstStatus(outcomes);

  if (!cl.junitPath.empty() &&
      !writeJunitReport(cl.junitPath, outcomes, error)) {
    err << "velcomp: " << error << "\n";
    status = 2;
  }
  if (!cl.quiet)
    warnUnusedPatterns(cl.options, outcomes, err);
  // A document asked for by name is written whatever --quiet says: a CI job
  // that reads it must not find it empty.
  if (cl.format == OutputFormat::Json) {
    out << jsonReport(outcomes, directories, cl.options, status);
    return status;
  }
  if (cl.quiet)
    return status;

  const bool color = useColor(cl.color, environment);
  // What is piped reads as the plain report unless asked for more.
  const bool deviations = cl.deviations || environment.outIsTerminal;
  if (directories) {
    printDirectoryText(outcomes, color, deviations, out, err);
  } else {
    const DiffResult &result = outcomes.front().result;
    (result.status == Outcome::Error ? err : out)
        << reportWith(result, color, deviations);
  }
  return status;
}

} // namespace anari::velcomp::cli
