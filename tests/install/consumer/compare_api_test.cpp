// A user's own C++ test on the comparison library: compares the baseline
// capture of the "scene" test with the capture its last run wrote, which the
// workflow made with CONSUMER_MOVE_VERTEX=0.001.

#include <velcomp/Compare.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using anari::velcomp::diffCaptureFiles;
using anari::velcomp::DiffOptions;
using anari::velcomp::ErrorKind;
using anari::velcomp::exitStatus;
using anari::velcomp::Outcome;

// Turns an unset variable into an empty string, since a std::string must not be built from a null
// pointer. SetUp relies on this to detect it.
std::string pathFromEnvironment(const char *name)
{
  const char *path = std::getenv(name);
  return path ? path : "";
}

class CompareApi : public ::testing::Test
{
protected:
  // Runs after the two paths below are initialised. A failed ASSERT here makes GoogleTest skip the
  // test body, so no test compares an empty path.
  void SetUp() override
  {
    ASSERT_FALSE(baseline.empty()) << "BASELINE_CAPTURE is not set";
    ASSERT_FALSE(changed.empty()) << "CHANGED_CAPTURE is not set";
  }

  const std::string baseline = pathFromEnvironment("BASELINE_CAPTURE");
  const std::string changed = pathFromEnvironment("CHANGED_CAPTURE");
};

TEST_F(CompareApi, BaselineMatchesItself)
{
  const auto result = diffCaptureFiles(baseline, baseline, DiffOptions{});
  EXPECT_EQ(result.status, Outcome::Match) << result.report();
  EXPECT_EQ(result.total, 0u);
  EXPECT_TRUE(result.differences.empty());
}

TEST_F(CompareApi, MovedVertexIsTheOnlyDifference)
{
  const auto result = diffCaptureFiles(baseline, changed, DiffOptions{});
  ASSERT_EQ(result.status, Outcome::Differ) << result.report();
  EXPECT_EQ(result.total, 1u);
  // Has to be an ASSERT, because the next check reads element 0.
  ASSERT_EQ(result.differences.size(), 1u);
  // Indices count from 0, so this is the sixth vertex, the one whose x scene_app shifts.
  EXPECT_EQ(result.differences[0].path,
            "world.surface[0].geometry.vertex.position[5]");
  EXPECT_NE(result.report().find("1 difference"), std::string::npos)
      << result.report();
}

TEST_F(CompareApi, AbsoluteToleranceForgivesTheMove)
{
  DiffOptions options;
  // The move of 0.001 lies below this tolerance of 0.01, so the pair of files that differs in the
  // test above now matches.
  options.absTol = 0.01;
  const auto result = diffCaptureFiles(baseline, changed, options);
  EXPECT_EQ(result.status, Outcome::Match) << result.report();
}

TEST_F(CompareApi, MissingFileIsAnErrorResult)
{
  const auto result =
      diffCaptureFiles(baseline, baseline + ".missing", DiffOptions{});
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(exitStatus(result.status), 2);
  EXPECT_EQ(result.errorKind, ErrorKind::BadCapture);
  EXPECT_NE(result.error.find(".missing"), std::string::npos) << result.error;
}

} // namespace
