#include "TextReport.h"

#include "ReportFormats.h"

#include <CaptureReader.h>

#include "capture_text/PrintableText.h"

#include <ostream>

namespace anari::velcomp::cli {

namespace {

const char kRed[] = "\033[31m";
const char kGreen[] = "\033[32m";
const char kReset[] = "\033[0m";

std::string painted(const std::string &text, const char *color)
{
  return color + text + kReset;
}

// The text, made printable, with the given components of its tuple painted.
// The tuple is rebuilt as the capture writes tuples, "(a, b, c)".
std::string paintedComponents(const std::string &text,
                              const std::vector<size_t> &which,
                              const char *color)
{
  const std::vector<std::string> parts = reader::splitTuple(text);
  std::string out = "(";
  size_t next = 0;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0)
      out += ", ";
    const std::string part = capture_text::printableText(parts[k]);
    if (next < which.size() && which[next] == k) {
      out += painted(part, color);
      ++next;
    } else {
      out += part;
    }
  }
  return out + ")";
}

bool isTuple(const std::string &text)
{
  return text.size() >= 2 && text.front() == '(' && text.back() == ')';
}

// The parts are made printable one by one, as message() makes the whole,
// so that the colours are the only control sequences.
std::string coloredMessage(const Difference &d)
{
  using capture_text::printableText;
  if (!d.note.empty())
    return d.message();
  const std::string path = printableText(d.path);
  const std::vector<size_t> which = differingComponents(d.expected, d.actual);
  if (which.empty()) {
    return path + ": expected " + painted(printableText(d.expected), kRed) +
           ", got " + painted(printableText(d.actual), kGreen);
  }
  return path + ": expected " + paintedComponents(d.expected, which, kRed) +
         ", got " + paintedComponents(d.actual, which, kGreen);
}

} // namespace

std::vector<std::string> tupleComponents(const std::string &text)
{
  return reader::splitTuple(text);
}

std::vector<size_t> differingComponents(const std::string &expected,
                                        const std::string &actual)
{
  if (!isTuple(expected) || !isTuple(actual))
    return {};
  const std::vector<std::string> e = reader::splitTuple(expected);
  const std::vector<std::string> a = reader::splitTuple(actual);
  if (e.size() != a.size() || e.size() < 2)
    return {};
  std::vector<size_t> which;
  for (size_t k = 0; k < e.size(); ++k) {
    if (e[k] != a[k])
      which.push_back(k);
  }
  return which;
}

std::string reportText(const DiffResult &result, bool color)
{
  if (result.status != Outcome::Differ)
    return result.report();
  std::string text;
  for (const Difference &d : result.differences)
    text += (color ? coloredMessage(d) : d.message()) + "\n";
  return text + result.countLine();
}

namespace {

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

// The report, with the lines of the largest deviations when asked for.
std::string reportWith(const DiffResult &result, const RunOutcome &run)
{
  return reportText(result, run.color) +
         (run.deviations ? result.deviationReport() : std::string());
}

// The text output of a directory pair: one part per capture, then a
// summary line. Reports of captures that could not be compared go to err.
void printDirectoryText(const RunOutcome &run, std::ostream &out,
                        std::ostream &err)
{
  size_t matching = 0, differing = 0, failed = 0;
  for (const PairOutcome &o : run.outcomes) {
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
      out << o.pair.name << ":\n" << indented(reportWith(r, run));
    } else {
      ++failed;
      err << o.pair.name << ": " << r.report();
    }
  }
  out << plural(run.outcomes.size(), "capture", "captures")
      << " compared: " << matching << " match, " << differing << " differ, "
      << failed << " could not be compared\n";
}

} // namespace

void writeTextReport(const RunOutcome &run, std::ostream &out,
                     std::ostream &err)
{
  // A bad command line has had its message on err already.
  if (run.quiet || run.commandLineError || run.outcomes.empty())
    return;
  if (run.directories) {
    printDirectoryText(run, out, err);
    return;
  }
  const DiffResult &result = run.outcomes.front().result;
  (result.status == Outcome::Error ? err : out) << reportWith(result, run);
}

} // namespace anari::velcomp::cli
