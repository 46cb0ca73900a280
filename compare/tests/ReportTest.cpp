/*
 * Checks the text that a comparison result turns into. Small builders make results with a chosen
 * status, a number of stored differences and a total that may be larger, and a parameterized test
 * compares the whole report of each with an exact string. The remaining tests cover the message of
 * one difference and the one-line description of a typed entry.
 */
#include "EntryText.h"

#include "velcomp/DiffResult.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using anari::velcomp::Difference;
using anari::velcomp::DiffResult;
using anari::velcomp::Outcome;

TEST(Report, DifferenceMessageIsTextsOrNote)
{
  EXPECT_EQ(
      (Difference{"camera.position", "(0, 0, 5)", "(0, 0, 6)", ""}.message()),
      "camera.position: expected (0, 0, 5), got (0, 0, 6)");
  // A note, when there is one, takes the place of the expected and got texts.
  EXPECT_EQ((Difference{"calls", "", "", "the note"}.message()),
            "calls: the note");
}

// A result of status 1 with `kept` stored differences out of `total`.
DiffResult differing(size_t kept, uint64_t total)
{
  DiffResult result;
  result.status = Outcome::Differ;
  result.total = total;
  for (size_t i = 0; i < kept; ++i)
    result.differences.push_back(
        Difference{"p" + std::to_string(i), "", "", "n"});
  return result;
}

std::string lines(size_t count)
{
  std::string text;
  for (size_t i = 0; i < count; ++i)
    text += "p" + std::to_string(i) + ": n\n";
  return text;
}

struct ReportCase
{
  const char *label;
  DiffResult result;
  std::string report;
};

class Reports : public testing::TestWithParam<ReportCase>
{
};

TEST_P(Reports, AreExact)
{
  EXPECT_EQ(GetParam().result.report(), GetParam().report);
}

DiffResult withStatus(int status, uint64_t total, const std::string &error)
{
  // Two differences are stored whatever the status, so the match and error cases also show that
  // the report leaves them out.
  DiffResult result = differing(2, total);
  result.status = Outcome(status);
  result.error = error;
  return result;
}

// The label becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores. twoOfFive stores 2 of 5, so 5 - 2 = 3 are announced as more; a count of 1 takes the
// singular.
INSTANTIATE_TEST_SUITE_P(
    Report, Reports,
    testing::Values(
        ReportCase{"matchIgnoresTotal", withStatus(0, 3, ""),
                   "the captures match\n"},
        ReportCase{"errorOnly", withStatus(2, 3, "bad"), "error: bad\n"},
        ReportCase{"emptyError", withStatus(2, 0, ""), "error: \n"},
        ReportCase{"oneKept", differing(1, 1), lines(1) + "1 difference\n"},
        ReportCase{"allKept", differing(3, 3), lines(3) + "3 differences\n"},
        ReportCase{"noneKept", differing(0, 3),
                   "... and 3 more differences (3 differences in total)\n"},
        ReportCase{"oneNotKept", differing(0, 1),
                   "... and 1 more difference (1 difference in total)\n"},
        ReportCase{"twoOfFive", differing(2, 5),
                   lines(2) +
                       "... and 3 more differences (5 differences in total)\n"},
        ReportCase{
            "fiftyOfFiftyOne", differing(50, 51),
            lines(50) +
                "... and 1 more difference (51 differences in total)\n"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Report, DescribeEntryShowsTypeAndValueOrList)
{
  using anari::velcomp::describeEntry;
  using anari::velcomp::detail::Entry;
  EXPECT_EQ(describeEntry(Entry{"n", "ANARI_FLOAT32", "0.5", false, {}}),
            "ANARI_FLOAT32 0.5");
  // The list is put together from its items, not from the text "[".
  EXPECT_EQ(
      describeEntry(Entry{"n", "ANARI_STRING_LIST", "[", true, {"x", "y"}}),
      "ANARI_STRING_LIST [x, y]");
  EXPECT_EQ(describeEntry(Entry{"n", "ANARI_STRING_LIST", "[]", true, {}}),
            "ANARI_STRING_LIST []");
}

} // namespace
