// Verdicts and reports of comparisons whose outcome once depended on the
// report limit, on the storage form of an array or on earlier trials.

#include "CaptureFixtures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
using Bytes = std::vector<uint8_t>;
using Blobs = std::map<std::string, Bytes>;

// The two names differ on purpose: a case with one on each side can only match through the bytes
// stored under them, as typeCodeBlobsMatch demands.
const std::string kBlobA = "00000000000000a1";
const std::string kBlobB = "00000000000000b2";

// The array hangs from the frame's parameter "data", which is why the expected reports name places
// such as data[3]. The storage text must consist of whole lines, each with its line break, since
// the closing brace follows it directly.
std::string arrayOf(const std::string &type, const std::string &dimensions,
                    const std::string &storage)
{
  return "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
         "array1d@0 {\n  elementType " +
         type + "\n  dimensions " + dimensions + "\n" + storage + "}\n";
}

// Only the text is produced here. The bytes have to be put into the case's Blobs under the same
// name; pointerBlobMissing leaves them out for one side to get the error.
std::string blobArray(const std::string &type, size_t count,
                      const std::string &name)
{
  return arrayOf(type, "(" + std::to_string(count) + ")",
                 "  count " + std::to_string(count) + "\n  blob " + name +
                     "\n");
}

// The dimension is taken from the number of items, and the items are written as they stand, so a
// case can use texts such as <opaque>. {"true", "false"} gives dimensions (2) and two data lines.
std::string inlineArray(const std::string &type,
                        const std::vector<std::string> &items)
{
  std::string data = "  data [\n";
  for (const std::string &item : items)
    data += "    " + item + "\n";
  return arrayOf(type, "(" + std::to_string(items.size()) + ")",
                 data + "  ]\n");
}

template <typename T> Bytes bytesOf(const std::vector<T> &values)
{
  Bytes bytes(values.size() * sizeof(T));
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty())
    std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// 65 type codes, as an application may hand the device.
std::vector<int32_t> typeCodes(int32_t changedAt3)
{
  // Passing 1070 leaves all the codes equal. Any other value makes exactly one element differ, at
  // index 3, which the report then has to name as data[3].
  std::vector<int32_t> codes(65, 1070);
  codes[3] = changedAt3;
  return codes;
}

// The cases fill this aggregate by position, so a new or moved field shifts the values of each
// case in the table below.
struct VerdictCase
{
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores.
  const char *label;
  std::string expected;
  Blobs expectedBlobs;
  std::string actual;
  Blobs actualBlobs;
  DiffOptions options;
  // The whole text is compared, down to the count line and the last line break.
  std::string report;
};

// A limit of 0 keeps no difference at all, which shows whether an error still gets through. A
// limit of 3 keeps the first three and leaves the rest to the closing count.
DiffOptions limited(size_t maxDifferences)
{
  DiffOptions options;
  options.maxDifferences = maxDifferences;
  return options;
}

DiffOptions unordered()
{
  DiffOptions options;
  options.allArraysUnordered = true;
  return options;
}

class Verdicts : public testing::TestWithParam<VerdictCase>
{
};

// Both captures live in memory: the text goes through inMemory and the blobs are attached
// afterwards. One exact comparison of the report covers the verdict, the order of the lines, the
// wording and the total together.
TEST_P(Verdicts, ReportExactly)
{
  const VerdictCase &c = GetParam();
  Capture e = inMemory(c.expected);
  e.blobs = c.expectedBlobs;
  Capture a = inMemory(c.actual);
  a.blobs = c.actualBlobs;
  const DiffResult result = anari::velcomp::diffCaptures(e, a, c.options);
  EXPECT_EQ(result.report(), c.report);
}

const std::string kNullGeometry = "frame@0 {\n  g ANARI_GEOMETRY null\n}\n";
// No block defines geometry@9. Against the null of kNullGeometry this could also pass for a plain
// difference; the cases require the error instead, with the default limit and with a limit of 0.
const std::string kUndefinedGeometry =
    "frame@0 {\n  g ANARI_GEOMETRY geometry@9\n}\n";
const std::string kUndefinedError =
    "error: the actual capture refers to 'geometry@9', which it does not "
    "define\n";

// Two elements that cannot match in an unordered array, then two frame
// parameters that refer to distinct expected objects but to one actual
// object, which the failed trial of the array had also reached.
const std::string kTrialThenShared = R"(frame@0 {
  a ANARI_ARRAY1D array1d@0
  z ANARI_GEOMETRY geometry@1
  zz ANARI_GEOMETRY geometry@2
}
array1d@0 {
  elementType ANARI_GEOMETRY
  dimensions (1)
  data [
    geometry@0
  ]
}
geometry@0 "sphere" {
  v ANARI_INT32 1
}
geometry@1 {
  v ANARI_INT32 2
}
geometry@2 {
  v ANARI_INT32 2
}
)";
// Here a[0], z and zz all name the one geometry@0. Its trial against the expected "sphere" in the
// array fails. Then z pairs it with the expected geometry@1, so zz, which expects geometry@2, must
// be told that the object is also at z. Had the failed trial left its mark, the report would name
// a[0] instead.
const std::string kTrialThenSharedActual = R"(frame@0 {
  a ANARI_ARRAY1D array1d@0
  z ANARI_GEOMETRY geometry@0
  zz ANARI_GEOMETRY geometry@0
}
array1d@0 {
  elementType ANARI_GEOMETRY
  dimensions (1)
  data [
    geometry@0
  ]
}
geometry@0 {
  v ANARI_INT32 2
}
)";

// With changed set, the items read 0, 101, 102 and so on to 110, then 11: the first and the last
// stay equal and ten in between differ by 100.
std::vector<std::string> tenOfTwelveChanged(bool changed)
{
  std::vector<std::string> items;
  for (int i = 0; i < 12; ++i)
    items.push_back(std::to_string(changed && i >= 1 && i <= 10 ? i + 100 : i));
  return items;
}

// The changed elements are 1 to 10. The first eight get a line each, and 9 and 10 are left for the
// summary line. Index and expected value are the same number, so i serves for both.
std::string tenChangedLines()
{
  std::string text;
  for (int i = 1; i <= 8; ++i) {
    text += "data[" + std::to_string(i) + "]: expected " + std::to_string(i) +
            ", got " + std::to_string(i + 100) + "\n";
  }
  return text + "data: 2 more elements differ\n";
}

// A 2D array of geometries as the device writes it: handles it does not
// follow read "<opaque>".
std::string geometryGrid(const std::string &first, const std::string &second)
{
  // The dimensions are fixed at (2, 1), so there must be exactly two elements. The block of
  // geometry@0 is written even when neither handle names it, so that a handle that does name it is
  // defined.
  return arrayOf("ANARI_GEOMETRY", "(2, 1)",
                 "  data [\n    " + first + "\n    " + second + "\n  ]\n") +
         "geometry@0 {\n}\n";
}

// The label function gives names such as Verdict/Verdicts.ReportExactly/pointerBlobs. Blob sizes
// follow from the element type: 65 pointers of 8 bytes make the 520 bytes of the pointer cases. In
// the summary cases ten elements differ: listed in full, eight lines and a summary of two still
// count as 10 differences, and with a limit of 3 the rest is 10 - 3 = 7 more.
INSTANTIATE_TEST_SUITE_P(
    Verdict, Verdicts,
    testing::Values(
        // An undefined reference is an error whatever the report keeps.
        VerdictCase{"undefinedAgainstNull",
                    kNullGeometry,
                    {},
                    kUndefinedGeometry,
                    {},
                    {},
                    kUndefinedError},
        VerdictCase{"undefinedAgainstNullNothingKept",
                    kNullGeometry,
                    {},
                    kUndefinedGeometry,
                    {},
                    limited(0),
                    kUndefinedError},
        // Arrays of type codes compare by their codes; pointer arrays have
        // nothing to compare but are legitimate.
        VerdictCase{"typeCodeBlobsMatch",
                    blobArray("ANARI_DATA_TYPE", 65, kBlobA),
                    {{kBlobA, bytesOf(typeCodes(1070))}},
                    blobArray("ANARI_DATA_TYPE", 65, kBlobB),
                    {{kBlobB, bytesOf(typeCodes(1070))}},
                    {},
                    "the captures match\n"},
        VerdictCase{"typeCodeBlobsDiffer",
                    blobArray("ANARI_DATA_TYPE", 65, kBlobA),
                    {{kBlobA, bytesOf(typeCodes(1070))}},
                    blobArray("ANARI_DATA_TYPE", 65, kBlobB),
                    {{kBlobB, bytesOf(typeCodes(1013))}},
                    {},
                    "data[3]: expected 1070, got 1013\n1 difference\n"},
        VerdictCase{"typeCodesInlineAgainstBlob",
                    inlineArray("ANARI_DATA_TYPE", {"<opaque>", "<opaque>"}),
                    {},
                    blobArray("ANARI_DATA_TYPE", 2, kBlobB),
                    {{kBlobB, bytesOf<int32_t>({1070, 1013})}},
                    {},
                    "the captures match\n"},
        VerdictCase{"pointerBlobs",
                    blobArray("ANARI_STRING", 65, kBlobA),
                    {{kBlobA, Bytes(520, 1)}},
                    blobArray("ANARI_STRING", 65, kBlobB),
                    {{kBlobB, Bytes(520, 2)}},
                    {},
                    "the captures match\n"},
        VerdictCase{"pointerBlobMissing",
                    blobArray("ANARI_STRING", 65, kBlobA),
                    {{kBlobA, Bytes(520, 1)}},
                    blobArray("ANARI_STRING", 65, kBlobB),
                    {},
                    {},
                    "error: the blob '" + kBlobB +
                        "' of the actual capture is missing\n"},
        // Booleans by truth.
        VerdictCase{"boolBlobBytes",
                    blobArray("ANARI_BOOL", 3, kBlobA),
                    {{kBlobA, Bytes{2, 0, 1}}},
                    blobArray("ANARI_BOOL", 3, kBlobB),
                    {{kBlobB, Bytes{1, 0, 255}}},
                    {},
                    "the captures match\n"},
        VerdictCase{"boolInlineAgainstBlob",
                    inlineArray("ANARI_BOOL", {"true", "false"}),
                    {},
                    blobArray("ANARI_BOOL", 2, kBlobB),
                    {{kBlobB, Bytes{2, 0}}},
                    {},
                    "the captures match\n"},
        VerdictCase{"boolBlobsDiffer",
                    blobArray("ANARI_BOOL", 2, kBlobA),
                    {{kBlobA, Bytes{0, 2}}},
                    blobArray("ANARI_BOOL", 2, kBlobB),
                    {{kBlobB, Bytes{2, 2}}},
                    {},
                    "data[0]: expected false, got true\n1 difference\n"},
        // The count line counts the elements a summary stands for.
        VerdictCase{"summaryCountsAsListed",
                    inlineArray("ANARI_FLOAT32", tenOfTwelveChanged(false)),
                    {},
                    inlineArray("ANARI_FLOAT32", tenOfTwelveChanged(true)),
                    {},
                    {},
                    tenChangedLines() + "10 differences\n"},
        VerdictCase{"summaryNotKept",
                    inlineArray("ANARI_FLOAT32", tenOfTwelveChanged(false)),
                    {},
                    inlineArray("ANARI_FLOAT32", tenOfTwelveChanged(true)),
                    {},
                    limited(3),
                    "data[1]: expected 1, got 101\ndata[2]: expected 2, got "
                    "102\ndata[3]: expected 3, got 103\n... and 7 more "
                    "differences (10 differences in total)\n"},
        // Opaque handles are no references.
        VerdictCase{"opaqueHandles",
                    geometryGrid("<opaque>", "<opaque>"),
                    {},
                    geometryGrid("<opaque>", "<opaque>"),
                    {},
                    {},
                    "the captures match\n"},
        VerdictCase{"opaqueHandleAgainstObject",
                    geometryGrid("<opaque>", "null"),
                    {},
                    geometryGrid("geometry@0", "<opaque>"),
                    {},
                    {},
                    "data[0]: expected <opaque>, got a geometry\n"
                    "data[1]: expected null, got <opaque>\n2 differences\n"},
        VerdictCase{"opaqueHandlesUnordered",
                    geometryGrid("<opaque>", "geometry@0"),
                    {},
                    geometryGrid("geometry@0", "<opaque>"),
                    {},
                    unordered(),
                    "the captures match\n"},
        // A failed trial leaves no first path behind (the subtype keeps the
        // two elements from being explained as a pair).
        VerdictCase{"failedTrialLeavesNoFirstPath",
                    kTrialThenShared,
                    {},
                    kTrialThenSharedActual,
                    {},
                    unordered(),
                    "a[0]: no matching element, expected a geometry "
                    "\"sphere\"\n"
                    "a[0]: unexpected element, a geometry\n"
                    "zz: expected another object, got the object also at z\n"
                    "3 differences\n"}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
