#include "RunVelcomp.h"

#include "CapturePairs.h"
#include "CommandLine.h"
#include "Progress.h"
#include "ReportFormats.h"
#include "ReportTarget.h"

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

// A bad command line still gives the document of standard output asked for
// before the scan stopped (a JSON document with the error), so that a CI job
// reads an error there. It writes no file: the file name may be a path that
// a missing value let the option take.
void reportCommandLineError(const CommandLine &cl, std::ostream &out,
                            std::ostream &err)
{
  DiffResult failed;
  failed.status = Outcome::Error;
  failed.errorKind = ErrorKind::Usage;
  failed.error = cl.errorText.compare(0, 6, "usage:") == 0
                     ? "velcomp: two capture paths are needed"
                     : cl.errorText.substr(0, cl.errorText.find('\n'));
  const std::vector<PairOutcome> outcomes{
      {{"velcomp", cl.expectedPath, cl.actualPath, true, true}, failed, {}}};
  const RunOutcome run{outcomes,  false,           cl.options, 2,
                       cl.quiet,  false,           false,      true,
                       cl.images, cl.recordCommand};
  cl.format->write(run, out, err);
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
    reportCommandLineError(cl, out, err);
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
        {{"", cl.expectedPath, cl.actualPath, true, true}, failed, {}});
    pairs.clear();
    directories = false;
  }

  for (size_t f = 0; f < reportFormats().size(); ++f) {
    const std::string &file = cl.reportFiles[f];
    const std::string refused =
        file.empty() ? std::string()
                     : refusedReportFile(file, pairs, cl.images.compare);
    if (!refused.empty()) {
      CommandLine failed = cl;
      failed.errorText = "velcomp: will not write the " +
                         std::string(reportFormats()[f].document) + " to '" +
                         file + "': " + refused + "\n";
      err << failed.errorText;
      reportCommandLineError(failed, out, err);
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
      outcomes.push_back(compareOutcome(pairs[i], cl.options, cl.images));
    }
  }
  int status = worstStatus(outcomes);

  // What is piped reads as the plain report unless asked for more.
  RunOutcome run{outcomes,
                 directories,
                 cl.options,
                 status,
                 cl.quiet,
                 useColor(cl.color, environment),
                 cl.deviations || environment.outIsTerminal,
                 false,
                 cl.images,
                 cl.recordCommand};
  for (size_t f = 0; f < reportFormats().size(); ++f) {
    if (!cl.reportFiles[f].empty() &&
        !writeReportFile(reportFormats()[f], cl.reportFiles[f], run, error)) {
      err << "velcomp: " << error << "\n";
      status = run.status = 2;
    }
  }
  if (!cl.quiet)
    warnUnusedPatterns(cl.options, outcomes, err);
  // Formats other than text are written whatever --quiet says: a CI job
  // that reads one must not find it empty.
  cl.format->write(run, out, err);
  return status;
}

} // namespace anari::velcomp::cli
