/*
 * Checks how arrays are compared, from tiny captures in which a frame's data parameter refers to
 * one array. inlineArray and blobArray write the array's text and pass it to arrayScene; withBlob
 * or onDisk then turns blob-backed text into a capture with bytes in memory or a directory to read
 * them from. A test diffs two such captures and checks the messages, the total or the error, so
 * the exact wording and the reported line numbers are part of what is tested. The last test
 * instead counts the expected differences itself, over blobs too large to list.
 */
#include "CaptureFixtures.h"
#include "ScratchDir.h"

#include "CaptureModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Both names have the required form, 16 lower-case hexadecimal digits. Arrays with equal blob
// names match without a look at their bytes, so a test that wants the contents of two blobs
// compared must give them different names.
const std::string kBlobA = "00000000000000a1";
const std::string kBlobB = "00000000000000b2";

// The frame reaches the array through its data parameter, which is why the expected paths begin
// with data. The array body starts on the fifth line of this text; a line added before it would
// shift the line numbers in the expected errors.
std::string arrayScene(const std::string &arrayBody)
{
  return "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
         "array1d@0 {\n" +
         arrayBody + "}\n";
}

// Without dimensions the array is one-dimensional and sized by its items, so three items give (3).
// Pass them for any other shape, such as (3, 2) for six items.
std::string inlineArray(const std::string &type, const Lines &items,
                        const std::string &dimensions = "")
{
  std::string body =
      "  elementType " + type + "\n  dimensions " +
      (dimensions.empty() ? "(" + std::to_string(items.size()) + ")"
                          : dimensions) +
      "\n  data [\n";
  // Each item takes a line of its own, which lets an error point at a single element.
  for (const auto &item : items)
    body += "    " + item + "\n";
  return arrayScene(body + "  ]\n");
}

// The count line holds the product of the dimensions, as the device writes
// it; dimensions that are no sizes get a count of 1.
std::string blobArray(const std::string &type, const std::string &dimensions,
                      const std::string &name)
{
  uint64_t count = 1;
  // For (3, 2) the count is 6. A result without a value leaves the 1 in place, so the text still
  // has a count line and the blob line keeps its position.
  const auto n = anari::velcomp::detail::elementCountOf(dimensions);
  if (n)
    count = *n;
  return arrayScene("  elementType " + type + "\n  dimensions " + dimensions +
                    "\n  count " + std::to_string(count) + "\n  blob " + name +
                    "\n");
}

// Copies the values as they lie in memory, in the byte order of the machine that runs the test.
template <typename T> Bytes bytesOf(const std::vector<T> &values)
{
  Bytes bytes(values.size() * sizeof(T));
  // An empty vector may return a null pointer from data(), which memcpy must not be given even for
  // zero bytes.
  if (!bytes.empty())
    std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// The name is stored as given, without a check of its form, so a test can also supply a blob under
// a name that the comparison has to refuse.
Capture withBlob(const std::string &blocks, const std::string &name,
                 Bytes bytes)
{
  Capture capture = inMemory(blocks);
  capture.blobs[name] = std::move(bytes);
  return capture;
}

// Takes whole captures, for the cases where blobs or a blob directory matter; diffTexts serves
// where the text alone is enough.
DiffResult diff(const Capture &expected, const Capture &actual,
                const DiffOptions &options = {})
{
  return anari::velcomp::diffCaptures(expected, actual, options);
}

// Twelve floats of which the ten at 1 to 10 differ.
Lines twelveFloats(bool changed)
{
  Lines items;
  // Elements 0 and 11 stay equal in both versions, so the run of differences neither starts nor
  // ends at the border of the array. Element 3, for example, becomes 103.
  for (int i = 0; i < 12; ++i)
    items.push_back(std::to_string(changed && i >= 1 && i <= 10 ? i + 100 : i));
  return items;
}

// By default eight elements are listed and the other two of the ten go into one summary line. The
// total stays 10: it counts differing elements, not lines, so the summary adds nothing to it.
TEST(Arrays, ListsAtMostMaxElementDifferencesThenSummarises)
{
  const std::string e = inlineArray("ANARI_FLOAT32", twelveFloats(false));
  const std::string a = inlineArray("ANARI_FLOAT32", twelveFloats(true));
  DiffResult result = diffTexts(e, a);
  Lines lines;
  for (int i = 1; i <= 8; ++i) {
    lines.push_back("data[" + std::to_string(i) + "]: expected " +
                    std::to_string(i) + ", got " + std::to_string(i + 100));
  }
  lines.push_back("data: 2 more elements differ");
  EXPECT_EQ(messages(result), lines);
  EXPECT_EQ(result.total, 10u);
  EXPECT_EQ(result.status, Outcome::Differ);

  DiffOptions none;
  // With a limit of 0 no element is listed, and the summary has to account for all ten.
  none.maxElementDifferences = 0;
  result = diffTexts(e, a, none);
  EXPECT_EQ(messages(result), Lines{"data: 10 more elements differ"});
  EXPECT_EQ(result.total, 10u);

  // The summary is stored only while there is room for it.
  DiffOptions full;
  // The eight listed elements use up all the room, so the summary is dropped and data[8] remains
  // the last entry, while the total still reports 10.
  full.maxDifferences = 8;
  result = diffTexts(e, a, full);
  EXPECT_EQ(result.differences.size(), 8u);
  EXPECT_EQ(result.differences.back().path, "data[8]");
  EXPECT_EQ(result.total, 10u);
}

// The two values are about 1.2e-7 apart as floats. That is a difference under the default options
// and lies well within an absolute tolerance of 1e-6.
TEST(Arrays, FloatElementsUseTheTolerances)
{
  const std::string e = inlineArray("ANARI_FLOAT32", {"1", "2"});
  const std::string a = inlineArray("ANARI_FLOAT32", {"1.0000001", "2"});
  EXPECT_EQ(messages(diffTexts(e, a)),
            Lines{"data[0]: expected 1, got 1.0000001"});
  DiffOptions options;
  options.absTol = 1e-6;
  EXPECT_EQ(diffTexts(e, a, options).status, Outcome::Match);
}

TEST(Arrays, UlpsCountInThePrecisionOfTheElementType)
{
  // The next float after 1 is 1 + 2^-23. In single precision that is one step away and passes with
  // ulps = 1; among doubles, whose step at 1 is 2^-52, the same value is 2^29 steps away and must
  // differ.
  const float next = std::nextafter(1.0f, 2.0f);
  DiffOptions options;
  options.ulps = 1;
  for (const char *type : {"ANARI_FLOAT32", "ANARI_FLOAT64"}) {
    const bool single = std::string(type) == "ANARI_FLOAT32";
    const Capture e =
        withBlob(blobArray(type, "(1)", kBlobA), kBlobA,
                 single ? bytesOf<float>({1.0f}) : bytesOf<double>({1.0}));
    const Capture a = withBlob(blobArray(type, "(1)", kBlobB), kBlobB,
                               single ? bytesOf<float>({next})
                                      : bytesOf<double>({double(next)}));
    EXPECT_EQ(exitStatus(diff(e, a, options).status), single ? 0 : 1) << type;
  }
}

// One array stored both ways: the expected side as inline text, the actual side as blob bytes.
struct StorageCase
{
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char *label;
  std::string type;
  Lines items; // the expected array, inline
  std::string dimensions;
  Bytes blob; // the actual array
  // The messages the comparison should give, in order; empty when the arrays match, from which the
  // test also derives the exit status.
  Lines lines;
};

class InlineAgainstBlob : public testing::TestWithParam<StorageCase>
{
};

// Text and bytes can only be compared as element values, so a wrong element size, sign or
// precision on either side shows up as a message.
TEST_P(InlineAgainstBlob, ComparesElementValues)
{
  const StorageCase &c = GetParam();
  const Capture e = inMemory(inlineArray(c.type, c.items, c.dimensions));
  const Capture a =
      withBlob(blobArray(c.type, c.dimensions, kBlobA), kBlobA, c.blob);
  const DiffResult result = diff(e, a);
  EXPECT_EQ(messages(result), c.lines) << result.report();
  EXPECT_EQ(exitStatus(result.status), c.lines.empty() ? 0 : 1);
}

// No case sets a tolerance. The text 0.1 therefore has to equal the bytes of 0.1f, which works
// only if the text is read in the precision of the element type. The byte 0xff is tested as both
// -1 and 255 to pin down sign extension, and the float16 cases give their bytes low byte first, so
// 0x3c00 is 1 and 0x0001 is the smallest subnormal, 2^-24, printed as 5.9604645e-08.
INSTANTIATE_TEST_SUITE_P(
    Arrays, InlineAgainstBlob,
    testing::Values(
        StorageCase{"int32Equal",
                    "ANARI_INT32",
                    {"1", "-2", "3"},
                    "(3)",
                    bytesOf<int32_t>({1, -2, 3}),
                    {}},
        StorageCase{"int32Differs",
                    "ANARI_INT32",
                    {"1", "-2", "3"},
                    "(3)",
                    bytesOf<int32_t>({1, -2, 4}),
                    {"data[2]: expected 3, got 4"}},
        StorageCase{
            "int8SignExtends", "ANARI_INT8", {"-1"}, "(1)", Bytes{0xff}, {}},
        StorageCase{"uint8", "ANARI_UINT8", {"255"}, "(1)", Bytes{0xff}, {}},
        StorageCase{
            "bool", "ANARI_BOOL", {"true", "false"}, "(2)", Bytes{1, 0}, {}},
        StorageCase{"boolDiffers",
                    "ANARI_BOOL",
                    {"true", "false"},
                    "(2)",
                    Bytes{1, 1},
                    {"data[1]: expected false, got true"}},
        StorageCase{"float32Vec2",
                    "ANARI_FLOAT32_VEC2",
                    {"(0.5, 1)", "(0.1, 0.8)"},
                    "(2)",
                    bytesOf<float>({0.5f, 1.0f, 0.1f, 0.8f}),
                    {}},
        StorageCase{"float32Differs",
                    "ANARI_FLOAT32_VEC2",
                    {"(0.5, 1)"},
                    "(1)",
                    bytesOf<float>({0.1f, 1.0f}),
                    {"data[0]: expected (0.5, 1), got (0.1, 1)"}},
        StorageCase{"float64Text",
                    "ANARI_FLOAT64",
                    {"0.5"},
                    "(1)",
                    bytesOf<double>({0.1}),
                    {"data[0]: expected 0.5, got 0.1"}},
        StorageCase{"float16",
                    "ANARI_FLOAT16",
                    {"1", "inf"},
                    "(2)",
                    Bytes{0x00, 0x3c, 0x00, 0x7c},
                    {}},
        StorageCase{"float16Text",
                    "ANARI_FLOAT16",
                    {"0"},
                    "(1)",
                    Bytes{0x01, 0x00},
                    {"data[0]: expected 0, got 5.9604645e-08"}},
        StorageCase{"twoDimensional",
                    "ANARI_UINT16",
                    {"1", "2", "3", "4", "5", "6"},
                    "(3, 2)",
                    bytesOf<uint16_t>({1, 2, 3, 4, 5, 6}),
                    {}}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Arrays, InlineTextThatIsNoElementIsRefused)
{
  const std::string e = inlineArray("ANARI_INT32_VEC2", {"(1, 2)", "(1, 2)"});
  // Only the exact spelling "(1, 2)" is an element of this type: a missing or extra space, a wrong
  // number of components and missing parentheses are each refused.
  for (const char *item : {"(1,2)", "(1)", "( 1, 2)", "(1, 2, 3)", "1"}) {
    const DiffResult result =
        diffTexts(e, inlineArray("ANARI_INT32_VEC2", {"(1, 2)", item}));
    EXPECT_EQ(result.status, Outcome::Error) << item;
    EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::BadCapture);
    EXPECT_EQ(result.error, "the actual capture: line 10: '" +
                                std::string(item) +
                                "' is not a value of type ANARI_INT32_VEC2");
  }
}

TEST(Arrays, EqualBlobNamesMatchWithoutComparingBlobs)
{
  // Blobs of the size their arrays need, with other bytes: the equal names
  // stand for equal contents.
  const std::string text = blobArray("ANARI_FLOAT32", "(1000)", kBlobA);
  // 1000 floats need 4000 bytes, so both sizes are right. The fill bytes 1 and 2 differ
  // throughout; a match is possible only if the contents were not compared.
  EXPECT_EQ(exitStatus(diff(withBlob(text, kBlobA, Bytes(4000, 1)),
                            withBlob(text, kBlobA, Bytes(4000, 2)))
                           .status),
            0);
}

TEST(Arrays, BlobErrorsEndTheComparison)
{
  // This side is valid and serves first as the expected, then as the actual capture, so each error
  // can only come from the other side. Its blob name differs from the other one, which forces the
  // bytes to be fetched.
  const std::string four = blobArray("ANARI_FLOAT32", "(4)", kBlobB);
  const Capture e = withBlob(four, kBlobB, bytesOf<float>({1, 2, 3, 4}));

  DiffResult result =
      diff(e, inMemory(blobArray("ANARI_FLOAT32", "(4)", kBlobA)));
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.error,
            "the blob '" + kBlobA + "' of the actual capture is missing");
  // An error is not a difference: nothing may be listed beside it.
  EXPECT_TRUE(result.differences.empty());

  // Three floats are 12 bytes where dimensions of (4) call for 16.
  result = diff(withBlob(blobArray("ANARI_FLOAT32", "(4)", kBlobA), kBlobA,
                         bytesOf<float>({1, 2, 3})),
                e);
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.error,
            "the blob '" + kBlobA +
                "' of the expected capture has 12 bytes, not the 16 its array "
                "needs");
}

// The dimensions and the second element differ as well, yet only the type is reported, because
// elements of different types are not compared further.
TEST(Arrays, ElementTypeDifferenceEndsTheArray)
{
  const DiffResult result =
      diffTexts(inlineArray("ANARI_FLOAT32", {"1", "2"}),
                inlineArray("ANARI_INT32", {"1", "3", "4"}));
  EXPECT_EQ(
      messages(result),
      Lines{"data.@elementType: expected ANARI_FLOAT32, got ANARI_INT32"});
}

TEST(Arrays, DimensionDifferenceEndsOrderedArrays)
{
  // The first elements, 1 and 5, differ too, but the walk stops at the dimensions and leaves them
  // out.
  EXPECT_EQ(messages(diffTexts(inlineArray("ANARI_FLOAT32", {"1", "2"}),
                               inlineArray("ANARI_FLOAT32", {"5"}))),
            Lines{"data.@dimensions: expected (2), got (1)"});

  const std::string objects = "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
                              "array1d@0 {\n  elementType ANARI_GEOMETRY\n"
                              "  dimensions (2)\n  data [\n    geometry@0\n"
                              "    geometry@0\n  ]\n}\n"
                              "geometry@0 \"sphere\" {\n}\n";
  std::string fewer = objects;
  fewer.replace(fewer.find("(2)"), 3, "(1)");
  // Renames the definition to geometry@9, found by the subtype that follows it, so the references
  // to geometry@0 in the list are untouched and now lead nowhere. The erase after it removes one
  // of the two references. Looking up the remaining one would end in an error, so the single
  // message shows that the elements were not visited.
  fewer.replace(fewer.find("geometry@0 \"sphere\""), 10, "geometry@9");
  // One element, which refers to an object the capture does not define.
  fewer.replace(fewer.find("    geometry@0\n"), 15, "");
  EXPECT_EQ(messages(diffTexts(objects, fewer)),
            Lines{"data.@dimensions: expected (2), got (1)"});
}

// Blob files in a directory of their own, removed afterwards.
class BlobFiles : public testing::Test
{
protected:
  // A blob called name is kept in the file name.bin. The name goes into the path unchecked, which
  // lets a test write through a subdirectory.
  void writeBlob(const std::string &name, const Bytes &bytes)
  {
    std::ofstream out(m_dir / (name + ".bin"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              std::streamsize(bytes.size()));
  }

  // Leaves the supplied blobs empty, so the bytes have to come from the directory unless a test
  // adds some.
  Capture onDisk(const std::string &blocks) const
  {
    Capture capture = inMemory(blocks);
    capture.blobDir = m_dir.string();
    return capture;
  }

  // Must stay declared before m_dir, which is initialised from it; members are initialised in the
  // order of their declaration.
  capture_testing::ScratchDir m_scratch{"velcomp-blobs"};
  std::filesystem::path m_dir = m_scratch.path();
};

TEST_F(BlobFiles, AreReadFromTheBlobDirectory)
{
  writeBlob(kBlobA, bytesOf<int32_t>({1, 2}));
  const Capture e = inMemory(inlineArray("ANARI_INT32", {"1", "3"}));
  const Capture a = onDisk(blobArray("ANARI_INT32", "(2)", kBlobA));
  EXPECT_EQ(messages(diff(e, a)), Lines{"data[1]: expected 3, got 2"});
}

TEST_F(BlobFiles, SuppliedBlobsComeFirst)
{
  // The file holds 7, 7 and the supplied blob 1, 3, which equals the expected array. Reading the
  // file would give two differences, so a match proves that the supplied bytes win.
  writeBlob(kBlobA, bytesOf<int32_t>({7, 7}));
  Capture a = onDisk(blobArray("ANARI_INT32", "(2)", kBlobA));
  a.blobs[kBlobA] = bytesOf<int32_t>({1, 3});
  EXPECT_EQ(
      exitStatus(
          diff(inMemory(inlineArray("ANARI_INT32", {"1", "3"})), a).status),
      0);
}

// The size check holds for files as it does for supplied blobs, with the same message: three int32
// values are 12 bytes and four are needed.
TEST_F(BlobFiles, WrongSizeOnDiskIsReported)
{
  writeBlob(kBlobA, bytesOf<int32_t>({1, 2, 3}));
  const DiffResult result =
      diff(inMemory(inlineArray("ANARI_INT32", {"1", "2", "3", "4"})),
           onDisk(blobArray("ANARI_INT32", "(4)", kBlobA)));
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.error,
            "the blob '" + kBlobA +
                "' of the actual capture has 12 bytes, not the 16 its array "
                "needs");
}

TEST_F(BlobFiles, ADirectoryIsNoBlob)
{
  // The entry exists under exactly the right name but is no regular file, and has to be reported
  // like a blob that is not there.
  std::filesystem::create_directory(m_dir / (kBlobA + ".bin"));
  const DiffResult result =
      diff(inMemory(inlineArray("ANARI_INT32", {"1"})),
           onDisk(blobArray("ANARI_INT32", "(1)", kBlobA)));
  EXPECT_EQ(result.error,
            "the blob '" + kBlobA + "' of the actual capture is missing");
}

TEST_F(BlobFiles, NamesThatAreNoBlobNamesAreNeverOpened)
{
  // A file that a crafted name would reach from the blob directory.
  std::filesystem::create_directories(m_dir / "sub");
  // Needs the directory sub, created just before, for the path to resolve; the file then lands in
  // the blob directory itself.
  writeBlob("sub/../" + kBlobA, bytesOf<int32_t>({1}));
  std::ofstream(m_dir / "outside.bin", std::ios::binary).write("\1\0\0\0", 4);
  // The first three names contain path separators. The others miss the form by a little: an
  // upper-case digit, 15 digits, and a 17th character.
  const std::vector<std::string> names{
      "../outside",       "sub/../" + kBlobA, "/absolute/" + kBlobA,
      "00000000000000A1", "00000000000000a",  "00000000000000a1x"};
  for (const std::string &name : names) {
    const DiffResult result =
        diff(inMemory(inlineArray("ANARI_INT32", {"1"})),
             onDisk(blobArray("ANARI_INT32", "(1)", name)));
    EXPECT_EQ(result.status, Outcome::Error) << name;
    EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::BadCapture);
    // The complaint is about the line that holds the name, not about a missing blob: the name is
    // refused as text, before any file matters.
    EXPECT_EQ(result.error, "the actual capture: line 9: '" + name +
                                "' is not a blob name, 16 lower-case "
                                "hexadecimal digits")
        << name;
  }
}

TEST(Arrays, SuppliedBlobsAreLookedUpAsNamed)
{
  const Capture a = withBlob(blobArray("ANARI_INT32", "(1)", kBlobB), kBlobB,
                             bytesOf<int32_t>({1}));
  EXPECT_EQ(diff(inMemory(inlineArray("ANARI_INT32", {"1"})), a).status,
            Outcome::Match);
  // A name that is no blob name is refused wherever the blobs come from.
  const std::string name = "../any name";
  // The blob is supplied under the very name the array uses, so a lookup would succeed; the error
  // comes from the form of the name alone.
  const Capture b = withBlob(blobArray("ANARI_INT32", "(1)", name), name,
                             bytesOf<int32_t>({1}));
  EXPECT_EQ(diff(inMemory(inlineArray("ANARI_INT32", {"1"})), b).status,
            Outcome::Error);
}

struct DimensionCase
{
  const char *label;
  std::string dimensions;
  // Both sides get these same bytes, so a case can end only in a match or in an error.
  Bytes blob;
  std::string error; // empty: compares
};

class BlobDimensions : public testing::TestWithParam<DimensionCase>
{
};

// The two sides have different blob names, since equal ones would match without the bytes. Both
// carry the same dimensions, and the errors name the expected capture because that side is
// reported first.
TEST_P(BlobDimensions, AreCheckedAgainstTheRealBytes)
{
  const DimensionCase &c = GetParam();
  const DiffResult result = diff(
      withBlob(blobArray("ANARI_UINT8", c.dimensions, kBlobA), kBlobA, c.blob),
      withBlob(blobArray("ANARI_UINT8", c.dimensions, kBlobB), kBlobB, c.blob));
  if (c.error.empty()) {
    EXPECT_EQ(result.status, Outcome::Match) << result.error;
  } else {
    EXPECT_EQ(result.status, Outcome::Error);
    EXPECT_EQ(result.error, c.error);
  }
}

// The first two cases sit on either side of the 64-bit limit: 2^32 * (2^32 - 1) is
// 18446744069414584320 and still fits, so it fails only on the size of the blob, while 2^32 * 2^32
// is already 2^64 and is refused as a count. A single size too large for 64 bits is instead
// treated like text that is no size.
INSTANTIATE_TEST_SUITE_P(
    Arrays, BlobDimensions,
    testing::Values(
        DimensionCase{"huge", "(4294967296, 4294967295)", Bytes{1},
                      "the blob '" + kBlobA +
                          "' of the expected capture has 1 bytes, not the "
                          "18446744069414584320 its array needs"},
        DimensionCase{"productOverflows", "(4294967296, 4294967296, 2)",
                      Bytes{1},
                      "the expected capture: line 7: '(4294967296, "
                      "4294967296, 2)' calls for more elements than 64 bits "
                      "count"},
        DimensionCase{"itemOverflows", "(99999999999999999999999)", Bytes{1},
                      "the expected capture: line 7: "
                      "'(99999999999999999999999)' is not 1 to 3 sizes, "
                      "'(a, b, c)'"},
        DimensionCase{"negative", "(-1)", Bytes{1},
                      "the expected capture: line 7: '(-1)' is not 1 to 3 "
                      "sizes, '(a, b, c)'"},
        DimensionCase{"notANumber", "(x)", Bytes{},
                      "the expected capture: line 7: '(x)' is not 1 to 3 "
                      "sizes, '(a, b, c)'"},
        DimensionCase{"fourSizes", "(1, 1, 1, 1)", Bytes{1},
                      "the expected capture: line 7: '(1, 1, 1, 1)' is not 1 "
                      "to 3 sizes, '(a, b, c)'"},
        DimensionCase{"fits", "(1)", Bytes{1}, ""}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Arrays, BlobsWithoutElementBytesCompareNothing)
{
  // A type without a layout needs zero bytes, whatever the count.
  const std::string e = blobArray("ANARI_UNKNOWN", "(1000000000000)", kBlobA);
  const std::string a = blobArray("ANARI_UNKNOWN", "(1000000000000)", kBlobB);
  DiffResult result =
      diff(withBlob(e, kBlobA, Bytes{}), withBlob(a, kBlobB, Bytes{}));
  EXPECT_EQ(result.status, Outcome::Match) << result.report();
  // Pointers and handles take 8 bytes each, as the device writes them, and
  // their values are never compared.
  const std::string pe = blobArray("ANARI_STRING", "(3)", kBlobA);
  const std::string pa = blobArray("ANARI_STRING", "(3)", kBlobB);
  // Three elements of 8 bytes make 24, so the sizes are right. The bytes differ in every position
  // and the arrays must still match.
  result = diff(withBlob(pe, kBlobA, Bytes(24, 1)),
                withBlob(pa, kBlobB, Bytes(24, 2)));
  EXPECT_EQ(result.status, Outcome::Match) << result.report();
}

// Blobs of several blocks whose elements lie around the edge of the
// tolerances: every element beyond it is found, whichever way the blocks are
// checked, and nothing within it.
template <typename T> void expectEdgesFound(double absTol, double relTol)
{
  const size_t n = 700000;
  std::vector<T> e(n), a(n);
  for (size_t i = 0; i < n; ++i) {
    // The values run from -500.25 to 498.75 and repeat every 1000 elements. As multiples of a
    // quarter they are exact in float and double alike.
    e[i] = T(double(i % 1000) - 500.25);
    a[i] = e[i];
  }
  // Near the edge of the tolerance, on both sides of it, spread over the
  // blocks; and the special values.
  const double reach = absTol + relTol * 500;
  // The step is odd and leaves 1 when divided by 3, so the 71 positions go through every
  // combination of the sign (i % 2) and of landing on the edge, one step above it or one step
  // below (i % 3). With absTol 0.25, i = 1000 turns -500.25 into the float just above -500.5,
  // barely within; i = 30919 turns 418.75 into the float just above 419, barely beyond.
  for (size_t i = 1000; i < n; i += 9973) {
    const T edge = T(double(e[i]) + (i % 2 ? reach : -reach));
    a[i] = i % 3 == 0 ? edge
                      : std::nextafter(edge, i % 3 == 1 ? T(1e30) : T(-1e30));
  }
  const T inf = std::numeric_limits<T>::infinity();
  const T nan = std::numeric_limits<T>::quiet_NaN();
  // Two NaNs and two equal infinities count as equal. The three pairs after them must be found:
  // opposite infinities, then NaN and infinity against the finite values that a still holds there.
  e[300000] = a[300000] = nan;
  e[300001] = a[300001] = inf;
  e[300002] = inf;
  a[300002] = -inf;
  e[300003] = nan;
  e[300004] = inf;

  // Works out the expected count one element at a time in double, independently of the comparison
  // under test.
  uint64_t beyond = 0;
  for (size_t i = 0; i < n; ++i) {
    const double x = e[i], y = a[i];
    const double d = std::fabs(x - y);
    // The infinity tests are needed for the relative tolerance: for inf against 1 both d and the
    // scaled bound are infinite, and inf <= inf would accept the pair. Equal infinities have
    // already passed by x == y.
    const bool within =
        (std::isnan(x) && std::isnan(y)) || x == y ||
        (!std::isnan(x) && !std::isnan(y) && !std::isinf(x) && !std::isinf(y) &&
         (d <= absTol || d <= std::max(std::fabs(x), std::fabs(y)) * relTol));
    beyond += !within;
  }
  // The special values alone give 3, so this also requires a good number of edge elements beyond
  // the tolerance; otherwise the final check would prove little.
  ASSERT_GT(beyond, 10u);

  const std::string type = sizeof(T) == 8 ? "ANARI_FLOAT64" : "ANARI_FLOAT32";
  const std::string dims = "(" + std::to_string(n) + ")";
  DiffOptions options;
  options.absTol = absTol;
  options.relTol = relTol;
  const DiffResult result = diff(
      withBlob(blobArray(type, dims, kBlobA), kBlobA, bytesOf(e)),
      withBlob(blobArray(type, dims, kBlobB), kBlobB, bytesOf(a)), options);
  // Checks the total rather than the messages, as only the total goes on counting past the limits
  // on listed differences.
  EXPECT_EQ(result.total, beyond) << type << " " << absTol << " " << relTol;
}

// Covers an absolute tolerance alone, a relative one alone and both together. 0.25 can be added to
// the values without rounding, so there some elements lie exactly on the edge, which counts as
// within.
TEST(Arrays, LargeFloatBlobsFindEveryElementBeyondTheTolerance)
{
  expectEdgesFound<float>(1e-3, 0);
  expectEdgesFound<float>(0.25, 0);
  expectEdgesFound<float>(1e-4, 1e-6);
  expectEdgesFound<double>(1e-3, 0);
  expectEdgesFound<double>(0, 1e-9);
}

} // namespace
