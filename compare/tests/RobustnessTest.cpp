#include "CaptureFixtures.h"
#include "Differ.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
using Bytes = std::vector<uint8_t>;

// A chain frame -> object@0 -> object@1 -> ... of the given length, whose
// last object holds the given value.
std::string chain(size_t length, const std::string &lastValue)
{
  std::string text = "frame@0 {\n  next ANARI_OBJECT object@0\n}\n";
  text.reserve(length * 48);
  for (size_t i = 0; i + 1 < length; ++i) {
    text += "object@" + std::to_string(i) + " {\n  next ANARI_OBJECT object@" +
            std::to_string(i + 1) + "\n}\n";
  }
  return text + "object@" + std::to_string(length - 1) +
         " {\n  value ANARI_INT32 " + lastValue + "\n}\n";
}

TEST(Robustness, MillionLevelChainEndsInAnError)
{
  const Capture deep = inMemory(chain(1000000, "1"));
  const DiffResult result = anari::velcomp::diffCaptures(deep, deep, {});
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::ToolLimit);

  EXPECT_EQ(result.error,
            "limit of this tool: the objects are nested more than 250000 "
            "levels deep");
}

TEST(Robustness, ChainWithinTheDepthLimitCompares)
{
  const DiffResult result = diffTexts(chain(990, "1"), chain(990, "2"));
  ASSERT_EQ(result.status, Outcome::Differ) << result.error;
  ASSERT_EQ(result.differences.size(), 1u);
  std::string path;
  for (int i = 0; i < 990; ++i)
    path += "next.";
  EXPECT_EQ(result.differences[0].path, path + "value");
}

// frame -> object@0 -> array1d@0 -> object@1 -> array1d@1 -> ..., every
// array holding one object; the last object holds the given value.
std::string arrayChain(size_t objects, const std::string &lastValue)
{
  std::string text = "frame@0 {\n  next ANARI_OBJECT object@0\n}\n";
  for (size_t i = 0; i + 1 < objects; ++i) {
    const std::string n = std::to_string(i);
    text += "object@" + n + " {\n  next ANARI_ARRAY1D array1d@" + n +
            "\n}\narray1d@" + n +
            " {\n  elementType ANARI_OBJECT\n  dimensions (1)\n  data [\n"
            "    object@" +
            std::to_string(i + 1) + "\n  ]\n}\n";
  }
  return text + "object@" + std::to_string(objects - 1) +
         " {\n  value ANARI_INT32 " + lastValue + "\n}\n";
}

TEST(Robustness, NestedUnorderedArraysWithinTheDepthLimitCompare)
{
  // Every level fails its exact match and runs a trial down to the bottom.
  DiffOptions options;
  options.allArraysUnordered = true;
  const DiffResult result =
      diffTexts(arrayChain(495, "1"), arrayChain(495, "2"), options);
  // Each level's leftover pair is explained, down to the changed value.
  std::string path = "next";
  for (int level = 0; level < 494; ++level)
    path += ".next[0]";
  EXPECT_EQ(messages(result),
            (std::vector<std::string>{path + ".value: expected 1, got 2"}));
  EXPECT_EQ(
      diffTexts(arrayChain(495, "1"), arrayChain(495, "1"), options).status,
      Outcome::Match);
}

// A chain of the given length whose first object is the one element of an
// array of the frame.
std::string chainInAnArray(size_t length)
{
  std::string text = chain(length, "1");
  text.replace(text.find("next ANARI_OBJECT object@0"), 26,
               "next ANARI_ARRAY1D array1d@0");
  return text + "array1d@0 {\n  elementType ANARI_OBJECT\n  dimensions (1)\n"
                "  data [\n    object@0\n  ]\n}\n";
}

TEST(Robustness, DeepChainInAnUnorderedArrayEndsInAnError)
{
  // Hashing the elements follows the chain too.
  const std::string text = chainInAnArray(5000);
  DiffOptions options;
  options.allArraysUnordered = true;
  anari::velcomp::EngineLimits limits;
  limits.maxDepth = 1000;
  const DiffResult result = anari::velcomp::diffCapturesWithLimits(
      inMemory(text), inMemory(text), options, limits);
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::ToolLimit);

  EXPECT_EQ(result.error,
            "limit of this tool: the objects are nested more than 1000 levels "
            "deep");
}

TEST(Robustness, ChainsFarDeeperThanTheMachineStackCompare)
{
  // The walk and the structural hashes keep their levels in memory.
  const size_t levels = 200000;
  const DiffResult result = diffTexts(chain(levels, "1"), chain(levels, "2"));
  ASSERT_EQ(result.status, Outcome::Differ) << result.error;
  ASSERT_EQ(result.differences.size(), 1u);
  std::string path;
  for (size_t i = 0; i < levels; ++i)
    path += "next.";
  EXPECT_EQ(result.differences[0].path, path + "value");

  EXPECT_EQ(
      diffTexts(arrayChain(100000, "1"), arrayChain(100000, "2")).report(),
      diffTexts(arrayChain(100000, "1"), arrayChain(100000, "2"))
              .differences.at(0)
              .message() +
          "\n1 difference\n");

  // The structural hashes of unordered elements follow the chain as deep.
  DiffOptions options;
  options.allArraysUnordered = true;
  const std::string deep = chainInAnArray(levels);
  EXPECT_EQ(diffTexts(deep, deep, options).report(), "the captures match\n");
}

TEST(Robustness, NestedUnorderedArraysAreBounded)
{
  // Matching an unordered array runs the comparisons of its elements from
  // the machine stack, one level per nested unordered array.
  DiffOptions options;
  options.allArraysUnordered = true;
  const DiffResult result =
      diffTexts(arrayChain(1002, "1"), arrayChain(1002, "1"), options);
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::ToolLimit);

  EXPECT_EQ(result.error, "limit of this tool: unordered arrays are nested "
                          "more than 1000 levels deep");
  EXPECT_EQ(exitStatus(
                diffTexts(arrayChain(1000, "1"), arrayChain(1000, "1"), options)
                    .status),
            0);
}

TEST(Robustness, QuadraticMatchingIsBounded)
{
  // No element has an exact partner, and every pair looks alike but for the
  // contents of an array, so every pair is tried.
  std::string e = "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
                  "world@0 {\n  surface ANARI_ARRAY1D array1d@0\n}\n"
                  "array1d@0 {\n  elementType ANARI_SURFACE\n"
                  "  dimensions (40)\n  data [\n";
  std::string a = e;
  std::string eSurfaces, aSurfaces;
  for (int i = 0; i < 40; ++i) {
    const std::string id = "surface@" + std::to_string(i);
    e += "    " + id + "\n";
    a += "    " + id + "\n";
    const std::string array = "array1d@" + std::to_string(i + 1);
    const std::string head = id + " {\n  id ANARI_ARRAY1D " + array + "\n}\n" +
                             array +
                             " {\n  elementType ANARI_INT32\n"
                             "  dimensions (1)\n  data [\n    ";
    eSurfaces += head + std::to_string(i) + "\n  ]\n}\n";
    aSurfaces += head + std::to_string(-i - 1) + "\n  ]\n}\n";
  }
  e += "  ]\n}\n" + eSurfaces;
  a += "  ]\n}\n" + aSurfaces;
  DiffOptions options;
  options.allArraysUnordered = true;

  const DiffResult unbounded = diffTexts(e, a, options);
  EXPECT_EQ(unbounded.status, Outcome::Differ);
  // No element matched on either side; each pair is explained by its id.
  EXPECT_EQ(unbounded.total, 40u);

  options.maxTrialWork = 100;
  const DiffResult bounded = diffTexts(e, a, options);
  EXPECT_EQ(bounded.status, Outcome::Error);
  EXPECT_EQ(bounded.errorKind, anari::velcomp::ErrorKind::ToolLimit);

  EXPECT_EQ(bounded.error,
            "limit of this tool: matching the elements of the unordered array "
            "at 'world.surface' takes more than 100 units of trial work");
}

// A world whose unordered surface array lists one surface `references`
// times; the surface holds `entries` float parameters and an array of one
// float of the given value.
std::string oneSurfaceListed(int references, int entries,
                             const std::string &value)
{
  std::vector<std::string> ids(size_t(references), "surface@0");
  std::string text = worldWithSurfaces(ids) + "surface@0 {\n";
  for (int i = 0; i < entries; ++i)
    text += "  p" + std::to_string(1000 + i) + " ANARI_FLOAT32 0.5\n";
  // The value lies in an array, whose contents only a trial compares.
  return text +
         "  q ANARI_ARRAY1D array1d@1\n}\narray1d@1 {\n"
         "  elementType ANARI_FLOAT32\n  dimensions (1)\n  data [\n"
         "    " +
         value + "\n  ]\n}\n";
}

TEST(Robustness, TrialWorkCountsTheEntriesCompared)
{
  // Every expected element is tried against every actual one, and every
  // trial compares all the entries of the surface.
  const std::string e = oneSurfaceListed(40, 400, "1");
  const std::string a = oneSurfaceListed(40, 400, "2");
  DiffOptions options;
  options.unorderedArrays = {"world.surface"};
  // The leftovers are explained as a pair: the one element of its array.
  EXPECT_EQ(
      messages(diffTexts(e, a, options)),
      (std::vector<std::string>{"world.surface[0].q[0]: expected 1, got 2"}));

  options.maxTrialWork = 1000000; // far more than 1600 trials
  const DiffResult bounded = diffTexts(e, a, options);
  EXPECT_EQ(bounded.status, Outcome::Error);
  EXPECT_EQ(bounded.errorKind, anari::velcomp::ErrorKind::ToolLimit);

  EXPECT_EQ(bounded.error,
            "limit of this tool: matching the elements of the unordered array "
            "at 'world.surface' takes more than 1000000 units of trial work");
}

TEST(Robustness, TrialWorkCountsTheFloatsOfTheCandidateSearch)
{
  // Every pair of elements has the same shape, and all but the last float
  // lie within the tolerance: the search for candidates compares them all,
  // though no trial runs.
  std::string e = oneSurfaceListed(40, 400, "1");
  std::string a = oneSurfaceListed(40, 400, "1.5");
  e.replace(e.find("}\n", e.find("surface@0 {")), 2,
            "  z ANARI_FLOAT32 1\n}\n");
  a.replace(a.find("}\n", a.find("surface@0 {")), 2,
            "  z ANARI_FLOAT32 3\n}\n");
  DiffOptions options;
  options.unorderedArrays = {"world.surface"};
  options.absTol = 1;
  EXPECT_EQ(diffTexts(e, a, options).status, Outcome::Differ);

  options.maxTrialWork = 100000; // 1600 pairs of 401 floats take more
  EXPECT_EQ(diffTexts(e, a, options).error,
            "limit of this tool: matching the elements of the unordered array "
            "at 'world.surface' takes more than 100000 units of trial work");
}

// Two captures in directories of their own, each with two surfaces whose
// float arrays are sparse blob files of zeros under different names.
class LargeBlobsInUnorderedArrays : public testing::Test
{
protected:
  void SetUp() override
  {
    for (const char *side : {"e", "a"}) {
      std::filesystem::create_directories(root / side / "blobs");
      std::string text =
          "anari-capture 2\n" + worldWithSurfaces({"surface@0", "surface@1"});
      for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        const std::string name = std::string("00000000000000") + side[0] + n;
        text += "surface@" + n + " {\n  data ANARI_ARRAY1D array1d@" +
                std::to_string(i + 1) + "\n}\narray1d@" +
                std::to_string(i + 1) +
                " {\n  elementType ANARI_FLOAT32\n  dimensions (" +
                std::to_string(kFloats) + ")\n  count " +
                std::to_string(kFloats) + "\n  blob " + name + "\n}\n";
        const auto blob = root / side / "blobs" / (name + ".bin");
        std::ofstream(blob, std::ios::binary).close();
        std::filesystem::resize_file(blob, kFloats * 4);
      }
      std::ofstream(root / side / "c.capture", std::ios::binary) << text;
    }
  }
  static constexpr uint64_t kFloats = 60000000;
  capture_testing::ScratchDir scratch{"velcomp-large"};
  std::filesystem::path root = scratch.path();
};

TEST_F(LargeBlobsInUnorderedArrays, AreMatchedWithinTheDefaultTrialWork)
{
  // The surfaces differ in their blob names only, so each is matched by a
  // trial that compares all its elements.
  DiffOptions options;
  options.allArraysUnordered = true;
  const DiffResult result = anari::velcomp::diffCaptureFiles(
      (root / "e" / "c.capture").string(), (root / "a" / "c.capture").string(),
      options);
  EXPECT_EQ(result.report(), "the captures match\n");
}

TEST(Robustness, LongPathsAreBounded)
{
  // One long parameter name, and an array of many objects below it.
  const std::string name(5000, 'n');
  std::string text = "frame@0 {\n  " + name +
                     " ANARI_ARRAY1D array1d@0\n}\n"
                     "array1d@0 {\n  elementType ANARI_OBJECT\n"
                     "  dimensions (300)\n  data [\n";
  for (int i = 0; i < 300; ++i)
    text += "    object@" + std::to_string(i) + "\n";
  text += "  ]\n}\n";
  for (int i = 0; i < 300; ++i)
    text += "object@" + std::to_string(i) + " {\n}\n";

  EXPECT_EQ(diffTexts(text, text).status, Outcome::Match);

  anari::velcomp::EngineLimits shortPaths;
  shortPaths.maxPathLength = 4096;
  DiffResult result = anari::velcomp::diffCapturesWithLimits(
      inMemory(text), inMemory(text), {}, shortPaths);
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::ToolLimit);

  EXPECT_EQ(result.error,
            "limit of this tool: a path in the object graph is longer than "
            "4096 characters");

  // The first paths keep each name once, however many paths it is part of.
  anari::velcomp::EngineLimits fewPaths;
  fewPaths.maxStoredPaths = 4096;
  result = anari::velcomp::diffCapturesWithLimits(inMemory(text),
                                                  inMemory(text), {}, fewPaths);
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::ToolLimit);

  EXPECT_EQ(result.error,
            "limit of this tool: the paths of the object graph take more than "
            "4096 bytes");
}

const std::string kSmall = R"(frame@0 "x" {
  size ANARI_UINT32_VEC2 (4, 4)
  world ANARI_WORLD world@0
}
calls {
  total 3
}
world@0 {
  surface ANARI_ARRAY1D array1d@0
}
array1d@0 {
  elementType ANARI_SURFACE
  dimensions (1)
  data [
    surface@0
  ]
}
surface@0 {
  data ANARI_ARRAY1D array1d@1
}
array1d@1 {
  elementType ANARI_FLOAT32
  dimensions (2)
  data [
    1
    2
  ]
}
warnings {
  "w"
}
)";

TEST(Robustness, EveryTruncationGivesAResult)
{
  const std::string full = captureText(kSmall);
  DiffOptions options;
  options.allArraysUnordered = true;
  for (size_t length = 0; length <= full.size(); ++length) {
    Capture truncated;
    truncated.text = full.substr(0, length);
    for (const DiffResult &result :
         {anari::velcomp::diffCaptures(truncated, inMemory(kSmall), options),
          anari::velcomp::diffCaptures(inMemory(kSmall), truncated, options)}) {
      ASSERT_TRUE(exitStatus(result.status) >= 0 &&
                  exitStatus(result.status) <= 2)
          << length;
      if (result.status == Outcome::Error)
        ASSERT_FALSE(result.error.empty()) << length;
      else
        ASSERT_TRUE(result.error.empty()) << length;
    }
  }
}

TEST(Robustness, MillionEntriesCompareOnce)
{
  std::string e = "frame@0 {\n";
  e.reserve(30000000);
  for (int i = 0; i < 1000000; ++i)
    e += "  p" + std::to_string(i) + " ANARI_INT32 " + std::to_string(i) + "\n";
  e += "}\n";
  std::string a = e;
  a.replace(a.find("p500000 ANARI_INT32 500000"), 26, "p500000 ANARI_INT32 7");
  const DiffResult result = diffTexts(e, a);
  EXPECT_EQ(messages(result),
            std::vector<std::string>{"p500000: expected 500000, got 7"});
}

struct OddTypeCase
{
  const char *type;
  size_t bytesPerElement; // as the reader lays the type out
  bool opaque{false};     // its values are never compared
};

class OddElementTypes : public testing::TestWithParam<OddTypeCase>
{
};

TEST_P(OddElementTypes, AreRefusedOrCompareTheirBlobsSafely)
{
  const std::string type = GetParam().type;
  const std::string blocks = "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
                             "array1d@0 {\n  elementType " +
                             type + "\n  dimensions (3)\n  count 3\n  blob ";
  const size_t size = 3 * GetParam().bytesPerElement;
  Capture e = inMemory(blocks + "00000000000000a1\n}\n");
  e.blobs["00000000000000a1"] = Bytes(size, 0x11);
  Capture a = inMemory(blocks + "00000000000000b2\n}\n");
  a.blobs["00000000000000b2"] = Bytes(size, 0x22);
  const DiffResult result = anari::velcomp::diffCaptures(e, a, {});
  // A name the device never writes is no element type at all.
  const bool known = type == "ANARI_STRING";
  EXPECT_EQ(exitStatus(result.status), known ? 0 : 2) << result.report();
  if (!known) {
    EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::BadCapture);
    EXPECT_EQ(result.error, "the expected capture: line 6: '" + type +
                                "' is not a type name");
  }

  // Inline texts that do not suit the type are no elements of it.
  Capture text = inMemory(
      "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
      "array1d@0 {\n  elementType " +
      type + "\n  dimensions (3)\n  data [\n    x\n    (1, 2)\n    \n  ]\n}\n");
  const DiffResult mixed = anari::velcomp::diffCaptures(text, a, {});
  EXPECT_EQ(mixed.status, Outcome::Error) << mixed.report();
}

INSTANTIATE_TEST_SUITE_P(
    Robustness, OddElementTypes,
    testing::Values(OddTypeCase{"ANARI_FLOAT8", 1},
                    OddTypeCase{"ANARI_FLOAT4", 0},
                    OddTypeCase{"ANARI_INT24_VEC2", 6},
                    OddTypeCase{"ANARI_UINT128", 16},
                    OddTypeCase{"ANARI_FLOAT128_VEC3", 48},
                    OddTypeCase{"ANARI_STRING", 8, true},
                    OddTypeCase{"ANARI_FLOAT00000000000000000000032", 4}));

} // namespace
