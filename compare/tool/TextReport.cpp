#include "TextReport.h"

#include <CaptureReader.h>

#include "capture_text/PrintableText.h"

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
  const std::string plain = result.report();
  if (!color || result.status != Outcome::Differ)
    return plain;
  // The report is one line per kept difference, then its count line.
  std::string text;
  size_t offset = 0;
  for (const Difference &d : result.differences) {
    offset += d.message().size() + 1;
    text += coloredMessage(d) + "\n";
  }
  return text + plain.substr(std::min(offset, plain.size()));
}

} // namespace anari::velcomp::cli
