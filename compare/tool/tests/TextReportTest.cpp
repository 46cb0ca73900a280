// The text report is built from the difference records: on random results
// it reads as the library's report, and colour only adds escape sequences
// around the components that differ.

#include "TextReport.h"

#include <gtest/gtest.h>

#include <random>

using anari::velcomp::Difference;
using anari::velcomp::DiffResult;
using anari::velcomp::cli::differingComponents;
using anari::velcomp::cli::reportText;

namespace {

std::string randomWord(std::mt19937_64 &random)
{
  // Bytes a capture may hold, control and invalid UTF-8 bytes among them.
  static const std::string bytes = "ab.[]0123\t\n\x1b\xff\xc3\xa9 \"";
  std::string word;
  for (size_t n = random() % 6; n > 0; --n)
    word += bytes[random() % bytes.size()];
  return word;
}

std::string randomValue(std::mt19937_64 &random)
{
  if (random() % 2)
    return randomWord(random);
  std::string tuple = "(";
  for (size_t k = 0, n = 2 + random() % 3; k < n; ++k)
    tuple += (k ? ", " : "") + std::to_string(random() % 3);
  return tuple + ")";
}

DiffResult randomResult(std::mt19937_64 &random)
{
  DiffResult result;
  result.status = anari::velcomp::Outcome(random() % 3);
  result.error = randomWord(random);
  for (size_t n = random() % 5; n > 0; --n) {
    Difference d;
    d.path = randomWord(random);
    if (random() % 3 == 0) {
      d.note = "3 more elements differ";
      d.summarizedElements = 3;
    } else {
      d.expected = randomValue(random);
      d.actual = randomValue(random);
    }
    result.differences.push_back(d);
    result.total += d.summarizedElements ? d.summarizedElements : 1;
  }
  result.total += random() % 3;
  return result;
}

// The text without its colour sequences.
std::string uncolored(std::string text)
{
  for (const char *sequence : {"\033[31m", "\033[32m", "\033[0m"}) {
    for (size_t at; (at = text.find(sequence)) != std::string::npos;)
      text.erase(at, std::char_traits<char>::length(sequence));
  }
  return text;
}

TEST(TextReport, ReadsAsTheLibraryReportWithColourOnlyAdded)
{
  std::mt19937_64 random(20241);
  for (int i = 0; i < 2000; ++i) {
    const DiffResult result = randomResult(random);
    SCOPED_TRACE(result.report());
    EXPECT_EQ(reportText(result, false), result.report());
    const std::string colored = reportText(result, true);
    EXPECT_EQ(uncolored(colored), result.report());
    if (result.status != anari::velcomp::Outcome::Differ) {
      EXPECT_EQ(colored, result.report());
      continue;
    }
    // A tuple against a tuple of its length colours each differing
    // component once on each side; anything else colours each whole text.
    size_t painted = 0;
    for (const Difference &d : result.differences) {
      if (!d.note.empty())
        continue;
      const size_t which = differingComponents(d.expected, d.actual).size();
      const bool tuples = d.expected.size() > 1 && d.expected[0] == '(' &&
                          d.actual.size() > 1 && d.actual[0] == '(' &&
                          which > 0;
      painted += tuples ? which : 1;
    }
    size_t resets = 0;
    for (size_t at = 0; (at = colored.find("\033[0m", at)) != std::string::npos;
         ++at)
      ++resets;
    EXPECT_EQ(resets, 2 * painted);
  }
}

} // namespace
