// The two captures of a comparison are read and parsed at once. Two captures
// with one text are compared on one parsed model, and a capture file read
// against another keeps no copy of what equals it: both must give exactly
// what comparing two separately read and parsed copies gives. Errors keep the
// order of reading one after the other: the files, then the texts, expected
// before actual.

#include "CaptureFileLike.h"
#include "CaptureFixtures.h"
#include "Differ.h"
#include "ScratchFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using namespace velcomp_test;
namespace fs = std::filesystem;

// Everything a caller sees of a result.
std::string seen(const DiffResult &result)
{
  // Joining the fields into one string lets a single EXPECT_EQ compare two whole results, and a
  // failure prints both of them.
  std::string text = std::to_string(exitStatus(result.status)) + "|" +
                     result.error + "|" + std::to_string(result.total) + "|" +
                     result.report();
  // The patterns go in one by one, in their stored order, so two results that name the same unused
  // patterns in a different order count as different.
  for (const std::string &pattern : result.unusedUnorderedPatterns)
    text += "|unused " + pattern;
  return text;
}

// A case holds no expected outcome: the test only requires that both ways of comparing agree. The
// cases are filled by position, so the order of the fields matters.
struct SameTextCase
{
  const char *name;
  std::string blocks;
  DiffOptions options;
  anari::velcomp::EngineLimits limits;
};

// Every limit but the depth keeps its default, so a case built with this lowers one bound only.
anari::velcomp::EngineLimits depthLimit(size_t levels)
{
  anari::velcomp::EngineLimits limits;
  limits.maxDepth = levels;
  return limits;
}

anari::velcomp::EngineLimits pathLimit(size_t bytes)
{
  anari::velcomp::EngineLimits limits;
  limits.maxStoredPaths = bytes;
  return limits;
}

// Only the arrays named by the patterns become unordered; allArraysUnordered keeps its default.
DiffOptions unordered(std::vector<std::string> patterns)
{
  DiffOptions options;
  options.unorderedArrays = std::move(patterns);
  return options;
}

TEST(SameText, ComparesAsTwoParsedCopies)
{
  // The scene shares objects on two levels: surface@0 is listed twice, and both surfaces point to
  // geometry@0. The NaNs matter because a NaN is unequal to itself under ==, so comparing a model
  // with itself must still treat them as comparing two copies does.
  const std::string surfaces =
      worldWithSurfaces({"surface@0", "surface@1", "surface@0"}) +
      "surface@0 {\n  geometry ANARI_GEOMETRY geometry@0\n}\n"
      "surface@1 {\n  geometry ANARI_GEOMETRY geometry@0\n}\n"
      "geometry@0 \"sphere\" {\n  radius ANARI_FLOAT32 nan\n"
      "  vertex.position ANARI_FLOAT32_VEC3 (1, nan, -inf)\n}\n";
  // The pattern "world.light" names nothing in the scene, so the list of unused patterns is
  // compared too. The path limits 27 and 28 are neighbours, meant to lie on either side of the
  // point where the stored paths of this scene no longer fit.
  const SameTextCase cases[] = {
      {"shared objects and NaNs", surfaces, {}, {}},
      {"unordered with a repeated element and an unused pattern",
       surfaces,
       unordered({"world.surface", "world.light"}),
       {}},
      {"undefined reference",
       "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
       "world@0 {\n  surface ANARI_ARRAY1D array1d@7\n}\n",
       {},
       {}},
      {"blob that is nowhere",
       "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
       "array1d@0 {\n  elementType ANARI_FLOAT32\n  dimensions (4)\n"
       "  count 4\n  blob 00000000000000a1\n}\n",
       {},
       {}},
      {"limit of the tool", surfaces, {}, depthLimit(2)},
      {"limit of the stored paths", surfaces, {}, pathLimit(27)},
      {"within the limit of the stored paths", surfaces, {}, pathLimit(28)},
      {"unclosed block",
       "frame@0 {\n  size ANARI_UINT32_VEC2 (1, 1)\n",
       {},
       {}},
  };
  for (const SameTextCase &c : cases) {
    const Capture capture = inMemory(c.blocks);
    // A blank line more parses to the same model but is another text, so
    // the two copies are parsed and compared as any two captures are.
    Capture copy = capture;
    copy.text += "\n";
    // The same capture is passed for both sides, so the texts are equal and one parsed model
    // serves both.
    const DiffResult one = anari::velcomp::diffCapturesWithLimits(
        capture, capture, c.options, c.limits);
    const DiffResult two = anari::velcomp::diffCapturesWithLimits(
        capture, copy, c.options, c.limits);
    EXPECT_EQ(seen(one), seen(two)) << c.name;
  }
}

using SameTextFiles = ScratchFiles;

TEST_F(SameTextFiles, ActualIsKeptWholeWhereverItParts)
{
  // Large enough that the file is read in several pieces.
  std::string blocks = worldWithSurfaces({"surface@0"}) + "surface@0 {\n";
  // The loop stops once the blocks reach 5 * 65536 = 327680 bytes. That is more than the 262144 of
  // `piece` below, so there is text, and a '5', beyond that offset.
  for (int i = 0; blocks.size() < (size_t(5) << 16); ++i)
    blocks += "  p" + std::to_string(i) + " ANARI_FLOAT32 " +
              std::to_string(i) + ".5\n";
  blocks += "}\n";
  const std::string expectedText = captureText(blocks);
  const std::string expectedPath = write("e.capture", expectedText);

  const auto changedAt = [&](size_t at) {
    std::string text = expectedText;
    // Swapping one digit keeps the length, so the texts part at exactly this byte. A position that
    // does not hold a '5' would leave the text unchanged.
    text[at] = text[at] == '5' ? '7' : text[at];
    return text;
  };
  const size_t piece = size_t(1) << 18;
  const size_t lastFive = expectedText.rfind('5');
  const size_t fiveAfterPiece = expectedText.find('5', piece);
  const size_t fiveInFirstPiece = expectedText.find('5', 100);
  // The texts part from the expected one early, after the first piece, near the end, by stopping
  // short or by running on. The first is equal and the last is empty.
  const std::string actualTexts[] = {
      expectedText,
      changedAt(fiveInFirstPiece),
      changedAt(fiveAfterPiece),
      changedAt(lastFive),
      expectedText.substr(0, expectedText.rfind("  p")) + "}\n", // shorter
      expectedText.substr(0, piece),            // ends where a piece does
      expectedText + "calls {\n  total 3\n}\n", // longer
      "",
  };
  for (size_t i = 0; i < std::size(actualTexts); ++i) {
    const std::string &actualText = actualTexts[i];
    const std::string actualPath = write("a.capture", actualText);

    Capture read;
    bool same = false;
    std::string error;
    anari::velcomp::ErrorKind kind;
    ASSERT_TRUE(anari::velcomp::detail::readCaptureFileLike(
        actualPath, expectedText, read, same, error, kind))
        << error;
    EXPECT_EQ(same, actualText == expectedText) << i;
    // An equal file leaves read.text empty, and the caller has to use the expected text instead.
    // The empty actual file gives an empty text as well, so only `same` tells the two apart.
    EXPECT_EQ(read.text, same ? std::string() : actualText) << i;
    // The blob directory is filled in even when the text is not kept, as "blobs" next to the
    // capture file.
    EXPECT_EQ(read.blobDir, (m_dir / "blobs").string());

    // These captures hold both texts whole, which makes them the reference for the comparison from
    // files. Their blobDir is set by hand to what reading the files gives.
    Capture expected, actual;
    expected.text = expectedText;
    actual.text = actualText;
    expected.blobDir = actual.blobDir = (m_dir / "blobs").string();
    EXPECT_EQ(
        seen(anari::velcomp::diffCaptureFiles(expectedPath, actualPath, {})),
        seen(anari::velcomp::diffCaptures(expected, actual, {})))
        << i;
  }
}

// Run once more under ThreadSanitizer, as every suite named Concurrent...
class ConcurrentReading : public SameTextFiles
{
};

TEST_F(ConcurrentReading, KeepsTheOrderOfErrors)
{
  const std::string good =
      write("good.capture", captureText("frame@0 {\n  size ANARI_UINT32_VEC2 "
                                        "(1, 1)\n}\n"));
  const std::string other =
      write("other.capture", captureText("frame@0 {\n  size ANARI_UINT32_VEC2 "
                                         "(1, 2)\n}\n"));
  const std::string broken =
      write("broken.capture", captureText("frame@0 {\n"));
  const std::string empty = write("empty.capture", "");
  // This file is never written, so reading it fails.
  const std::string missing = (m_dir / "missing.capture").string();
  const std::string unclosed = "line 2: the block 'frame@0' is not closed";
  const std::string notACapture =
      "not a capture: the first line is not 'anari-capture <version>'";
  struct Case
  {
    std::string expected, actual, error;
    int status;
  };
  // Most pairs fail on both sides, and the message shows which failure wins. With broken and
  // missing, the expected text does not parse, yet the unreadable actual file is reported, since
  // both files are read before either text counts. With broken and empty, both files can be read,
  // so the expected text is reported first.
  const Case cases[] = {
      {missing, broken, "cannot read '" + missing + "'", 2},
      {broken, missing, "cannot read '" + missing + "'", 2},
      {broken, empty, "the expected capture: " + unclosed, 2},
      {empty, broken, "the expected capture: " + notACapture, 2},
      {good, broken, "the actual capture: " + unclosed, 2},
      {broken, broken, "the expected capture: " + unclosed, 2},
      {good, other, "", 1},
      {good, good, "", 0},
  };
  for (const Case &c : cases) {
    const DiffResult files =
        anari::velcomp::diffCaptureFiles(c.expected, c.actual, {});
    EXPECT_EQ(exitStatus(files.status), c.status)
        << c.expected << " " << c.actual;
    EXPECT_EQ(files.error, c.error) << c.expected << " " << c.actual;
    // A missing file has no text to load, and the ASSERT_TRUE on readCaptureFile below would end
    // the test.
    if (c.expected == missing || c.actual == missing)
      continue;
    // Here the files are read one after the other, and comparing them must give the same result as
    // diffCaptureFiles did, error text included.
    Capture expected, actual;
    std::string error;
    ASSERT_TRUE(anari::velcomp::readCaptureFile(c.expected, expected, error));
    ASSERT_TRUE(anari::velcomp::readCaptureFile(c.actual, actual, error));
    EXPECT_EQ(seen(anari::velcomp::diffCaptures(expected, actual, {})),
              seen(files));
  }
}

} // namespace
