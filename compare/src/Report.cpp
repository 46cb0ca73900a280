/*
 * Turns the outcome of a comparison into text. A match or an error gives a single message;
 * otherwise the report joins the message of each stored difference and ends with the count line,
 * which also accounts for differences that are not listed. The deviation text is built separately
 * and is not part of the report.
 */
#include "velcomp/DiffResult.h"

#include "EntryText.h"
#include "capture_text/PrintableText.h"

#include <cstdio>

namespace anari::velcomp {

std::string Difference::message() const
{
  using capture_text::printableText;
  if (!note.empty())
    return printableText(path + ": " + note);
  return printableText(path + ": expected " + expected + ", got " + actual);
}

namespace {

std::string differencesText(uint64_t count)
{
  return std::to_string(count) + (count == 1 ? " difference" : " differences");
}

} // namespace

std::string DiffResult::report() const
{
  if (status == Outcome::Match)
    return "the captures match\n";
  if (status == Outcome::Error)
    return "error: " + error + "\n";

  std::string text;
  for (const Difference &difference : differences)
    text += difference.message() + "\n";
  return text + countLine();
}

std::string DiffResult::countLine() const
{
  // A summary note lists the elements it stands for.
  uint64_t listed = 0;
  for (const Difference &difference : differences)
    listed +=
        difference.summarizedElements == 0 ? 1 : difference.summarizedElements;
  // With a total of 10, one plain difference and one note that summarizes 4 elements, listed is 5
  // and the line reads "... and 5 more differences (10 in total)". The comparison also keeps the
  // unsigned subtraction from wrapping.
  if (total > listed) {
    const uint64_t more = total - listed;
    return "... and " + std::to_string(more) +
           (more == 1 ? " more difference" : " more differences") + " (" +
           differencesText(total) + " in total)\n";
  }
  return differencesText(total) + "\n";
}

namespace {

std::string deviationLine(const FloatDeviation &d, const char *kind)
{
  // Three significant digits with an exponent, such as -1.23e-308, fit easily.
  char value[32];
  std::snprintf(value, sizeof(value), "%.3g", d.value);
  std::string line = std::string("largest deviation: ") + value + " " + kind +
                     " at " + capture_text::printableText(d.path);
  if (d.components > 1) {
    line += " (component " + std::to_string(d.component) + " of " +
            std::to_string(d.components) + ")";
  }
  return line + "\n";
}

} // namespace

std::string DiffResult::deviationReport() const
{
  // Zero components means that no deviation was recorded; without an absolute one, the relative
  // one is not reported either.
  if (status != Outcome::Differ || largestAbsolute.components == 0)
    return {};
  std::string text = deviationLine(largestAbsolute, "absolute");
  if (largestRelative.components > 0)
    text += deviationLine(largestRelative, "relative");
  return text;
}

std::string describeEntry(const detail::Entry &entry)
{
  std::string text(entry.type);
  text += ' ';
  if (!entry.isList)
    return text += entry.value;
  // Items a and b give "[a, b]", an empty list "[]".
  text += '[';
  for (size_t i = 0; i < entry.items.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += entry.items[i];
  }
  return text + "]";
}

} // namespace anari::velcomp
