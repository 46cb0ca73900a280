// The reference judge on hand-made pairs: it must tell a match, each kind
// of difference and each kind of bad capture apart, or the differential
// test could agree with anything.

#include "ReferenceJudge.h"

#include "capture_text/BlobName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using anari::velcomp::Capture;
using anari::velcomp::DiffOptions;
using velcomp_reference::judge;

// Opening block of each well-formed capture here. Several pairs edit it by searching for
// "anariNewFrame 1", "total 2" and "TRIANGLE" and replacing what they find, so these spellings
// must stay: std::string::replace throws when find returns npos. The counts add up as well, 1 + 1
// = 2.
const std::string kHeader = "anari-capture 2\n\ndevice {\n"
                            "  extensions ANARI_STRING_LIST [\n"
                            "    \"ANARI_KHR_GEOMETRY_TRIANGLE\"\n  ]\n}\n\n"
                            "calls {\n  total 2\n  anariNewFrame 1\n"
                            "  anariRenderFrame 1\n}\n";

// A frame whose camera holds the given parameter lines.
std::string withCamera(const std::string &lines)
{
  // The lines land inside the camera block as they are, so each must bring its indent and its
  // newline. The names frame@0, camera and aspect together give the path "camera.aspect", which
  // the ignore and tolerance pairs use.
  return kHeader + "\nframe@0 {\n  camera ANARI_CAMERA camera@0\n}\n\n" +
         "camera@0 \"perspective\" {\n" + lines + "}\n";
}

// A frame whose world holds an array "a" of the given block lines.
std::string withArray(const std::string &lines)
{
  // The array hangs on the world's parameter "a", which is why options address its elements as
  // "world.a[0]" and "world.a[1]". Renaming the parameter would leave those rules matching
  // nothing.
  return kHeader + "\nframe@0 {\n  world ANARI_WORLD world@0\n}\n\n" +
         "world@0 {\n  a ANARI_ARRAY1D array1d@0\n}\n\narray1d@0 {\n" + lines +
         "}\n";
}

// An array with its elements written inline, one line for each item between semicolons. The
// semicolon is the separator because tuple items such as "(1, 0, 3)" hold commas themselves. The
// dimension is counted from the items, so "1;2;3" gives "dimensions (3)" and three data lines, and
// the text always agrees with itself.
std::string floats(const std::string &type, const std::string &items)
{
  std::string data;
  size_t count = 0;
  size_t start = 0;
  // The loop leaves through the break after the last item, when find returns npos; substr then
  // clamps the huge length to the rest of the text. Because of <=, an empty text still gives one
  // empty element line.
  while (start <= items.size()) {
    const size_t end = items.find(';', start);
    data += "    " + items.substr(start, end - start) + "\n";
    ++count;
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return withArray("  elementType " + type + "\n  dimensions (" +
                   std::to_string(count) + ")\n  data [\n" + data + "  ]\n");
}

// Two surfaces in a world, each with a geometry and a material.
std::string surfaces(const std::string &surface0, const std::string &surface1,
                     const std::string &objects)
{
  // The texts for both surfaces go inside their blocks, while objects is appended after the last
  // closing brace and so has to start with a newline and hold whole blocks. The order of the data
  // lines is fixed as surface@0, surface@1; pairs swap contents by swapping the geometry
  // references instead.
  return kHeader +
         "\nframe@0 {\n  world ANARI_WORLD world@0\n}\n\n"
         "world@0 {\n  surface ANARI_ARRAY1D array1d@0\n}\n\n"
         "array1d@0 {\n  elementType ANARI_SURFACE\n  dimensions (2)\n"
         "  data [\n    surface@0\n    surface@1\n  ]\n}\n\n"
         "surface@0 {\n" +
         surface0 + "}\n\nsurface@1 {\n" + surface1 + "}\n" + objects;
}

std::vector<uint8_t> floatBytes(const std::vector<float> &values)
{
  // Copies the object representation, four bytes for each float in the byte order of the machine,
  // so infinities reach the blob unchanged and without passing through text.
  std::vector<uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// The name is computed from the element count and the bytes, so different contents get different
// names and a pair that changes one element also changes the blob line in the text. The count
// passed is the number of four-byte elements: 12 bytes give 3.
std::string blobNameOf(const std::vector<uint8_t> &bytes)
{
  const uint64_t size = bytes.size() / 4;
  return capture_text::blobName(1068, &size, 1, bytes.data(), bytes.size());
}

// Writes the reference to a blob, not the blob itself. A pair using it must also put the bytes
// into Capture::blobs under blobNameOf, or the judge meets a missing blob, which the table expects
// to be status 2.
std::string blobArray(const std::vector<uint8_t> &bytes)
{
  return withArray("  elementType ANARI_FLOAT32\n  dimensions (" +
                   std::to_string(bytes.size() / 4) + ")\n  count " +
                   std::to_string(bytes.size() / 4) + "\n  blob " +
                   blobNameOf(bytes) + "\n");
}

// One row of the table. The status must hold in both directions, since the test also judges the
// pair with its sides swapped. The two functions default to doing nothing, so a row that needs
// only blobs still has to spell out an empty options function before them.
struct Pair
{
  const char *name;
  std::string expected;
  std::string actual;
  int status;
  std::function<void(DiffOptions &)> options = [](DiffOptions &) {};
  // Fills the blobs of the two captures. The first argument belongs to the text in expected and
  // the second to the text in actual, whichever side of the judge each one is on.
  std::function<void(Capture &, Capture &)> blobs = [](Capture &, Capture &) {};
};

const std::string kGeometry = "\ngeometry@0 \"sphere\" {\n"
                              "  radius ANARI_FLOAT32 1\n}\n";
// Both geometries have equal contents, so only identity tells them apart. Using geometry@0 twice
// on one side and geometry@0 with geometry@1 on the other is a difference in sharing, status 1,
// although each radius agrees; exchanging the two IDs throughout is a mere renaming, status 0.
const std::string kTwoGeometries = kGeometry + "\ngeometry@1 \"sphere\" {\n"
                                               "  radius ANARI_FLOAT32 1\n}\n";
const std::string kGeometry0 = "  geometry ANARI_GEOMETRY geometry@0\n";
const std::string kGeometry1 = "  geometry ANARI_GEOMETRY geometry@1\n";

// The leading newline lets blocks be joined with + and appended to surfaces(). The id is written
// in full, for example "geometry@1", because the pairs give different radii to the two IDs.
std::string sphere(const std::string &id, const std::string &radius)
{
  return "\n" + id + " \"sphere\" {\n  radius ANARI_FLOAT32 " + radius +
         "\n}\n";
}

std::vector<Pair> pairs()
{
  const std::vector<uint8_t> blob = floatBytes({1, 2, 3});
  const std::vector<uint8_t> blobInf = floatBytes({1, INFINITY, 3});
  // A finite value just below the largest float. With a relative tolerance of 1, an allowance
  // scaled by the infinity on the other side is itself infinite, so a plain "difference <=
  // allowance" test would let the two pass. The pair expects status 1.
  const std::vector<uint8_t> blobBig = floatBytes({1, 3.4e38f, 3});
  const auto hold = [](const std::vector<uint8_t> &e,
                       const std::vector<uint8_t> &a) {
    // Captures copies of both vectors, not references: the function is stored in a Pair and runs
    // after pairs() has returned, when its local vectors are gone.
    return [e, a](Capture &x, Capture &y) {
      // When both sides hold the same bytes the names are equal too, but each capture still needs
      // its own entry.
      x.blobs[blobNameOf(e)] = e;
      y.blobs[blobNameOf(a)] = a;
    };
  };
  // 1.5 is exact in binary, so the variants differ by known amounts: 1.5001 is 0.0001 away, inside
  // an absolute tolerance of 0.001, and 1.502 is 0.002 away, outside it. 1.5000001 reads as the
  // very next float, about 1.50000012, the smallest change a float can show.
  const std::string aspect = "  aspect ANARI_FLOAT32 1.5\n";
  // The two step pairs use the same texts with different types. As floats, 1 and 1.0000001 are
  // neighbours, one step apart; as doubles they are some 450 million steps apart, so one allowed
  // step is enough for the first and not for the second.
  return {
      {"the same capture", withCamera(aspect), withCamera(aspect), 0},
      {"other IDs", surfaces(kGeometry0, kGeometry1, kTwoGeometries),
       surfaces(kGeometry1, kGeometry0, kTwoGeometries), 0},
      {"a float changed", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 1.5000001\n"), 1},
      {"a float within abs-tol", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 1.5001\n"), 0,
       [](DiffOptions &o) { o.absTol = 1e-3; }},
      {"a float outside abs-tol", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 1.502\n"), 1,
       [](DiffOptions &o) { o.absTol = 1e-3; }},
      {"elements within rel-tol", floats("ANARI_FLOAT64", "100"),
       floats("ANARI_FLOAT64", "101"), 0,
       [](DiffOptions &o) { o.relTol = 0.01; }},
      {"one single step apart", floats("ANARI_FLOAT32", "1"),
       floats("ANARI_FLOAT32", "1.0000001"), 0,
       [](DiffOptions &o) { o.ulps = 1; }},
      {"many double steps apart", floats("ANARI_FLOAT64", "1"),
       floats("ANARI_FLOAT64", "1.0000001"), 1,
       [](DiffOptions &o) { o.ulps = 1; }},
      {"NaN and NaN", floats("ANARI_FLOAT32", "nan"),
       floats("ANARI_FLOAT32", "nan"), 0},
      {"NaN and a number", floats("ANARI_FLOAT32", "nan"),
       floats("ANARI_FLOAT32", "1"), 1,
       [](DiffOptions &o) { o.absTol = 1e30; }},
      {"-0 and 0", floats("ANARI_FLOAT32", "-0"), floats("ANARI_FLOAT32", "0"),
       0},
      {"inf and -inf", floats("ANARI_FLOAT32", "inf"),
       floats("ANARI_FLOAT32", "-inf"), 1,
       [](DiffOptions &o) { o.relTol = 10; }},
      {"an infinity in a blob and a finite value", blobArray(blobInf),
       blobArray(blobBig), 1, [](DiffOptions &o) { o.relTol = 1; },
       hold(blobInf, blobBig)},
      {"inline and blob alike", floats("ANARI_FLOAT32", "1;2;3"),
       blobArray(blob), 0, [](DiffOptions &) {}, hold(blob, blob)},
      {"a blob element changed", blobArray(blob),
       blobArray(floatBytes({1, 2, 4})), 1, [](DiffOptions &) {},
       hold(blob, floatBytes({1, 2, 4}))},
      {"a subtype changed", surfaces(kGeometry0, kGeometry0, kGeometry),
       surfaces(kGeometry0, kGeometry0,
                "\ngeometry@0 \"cone\" {\n  radius ANARI_FLOAT32 1\n}\n"),
       1},
      {"a parameter left out", withCamera(aspect + "  fovy ANARI_FLOAT32 1\n"),
       withCamera(aspect), 1},
      {"a type changed", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT64 1.5\n"), 1},
      {"a shared object split", surfaces(kGeometry0, kGeometry0, kGeometry),
       surfaces(kGeometry0, kGeometry1, kTwoGeometries), 1},
      {"two objects merged", surfaces(kGeometry0, kGeometry1, kTwoGeometries),
       surfaces(kGeometry0, kGeometry0, kGeometry), 1},
      {"a cycle",
       surfaces(kGeometry0, kGeometry0,
                "\ngeometry@0 {\n  back ANARI_SURFACE surface@1\n}\n"),
       surfaces(kGeometry0, kGeometry0,
                "\ngeometry@0 {\n  back ANARI_SURFACE surface@1\n}\n"),
       0},
      {"a cycle that closes elsewhere",
       surfaces(kGeometry0, kGeometry0,
                "\ngeometry@0 {\n  back ANARI_SURFACE surface@1\n}\n"),
       surfaces(kGeometry0, kGeometry0,
                "\ngeometry@0 {\n  back ANARI_SURFACE surface@0\n}\n"),
       1},
      {"surfaces swapped, ordered",
       surfaces(kGeometry0, kGeometry1,
                sphere("geometry@0", "1") + sphere("geometry@1", "2")),
       surfaces(kGeometry1, kGeometry0,
                sphere("geometry@0", "1") + sphere("geometry@1", "2")),
       1},
      {"surfaces swapped, unordered",
       surfaces(kGeometry0, kGeometry1,
                sphere("geometry@0", "1") + sphere("geometry@1", "2")),
       surfaces(kGeometry1, kGeometry0,
                sphere("geometry@0", "1") + sphere("geometry@1", "2")),
       0, [](DiffOptions &o) { o.unorderedArrays = {"world.surface"}; }},
      // Element 0 fits both partners within the tolerance and element 1
      // only the first: only the second of the two pairings matches.
      {"a pairing that a greedy choice misses",
       surfaces(kGeometry0, kGeometry1,
                sphere("geometry@0", "1.5") + sphere("geometry@1", "1")),
       surfaces(kGeometry0, kGeometry1,
                sphere("geometry@0", "1") + sphere("geometry@1", "2")),
       0,
       [](DiffOptions &o) {
         // By numbers: 1.5 lies 0.5 from both 1 and 2, while 1 lies 0 from 1 and 1 from 2. Taking
         // 1.5 with 1 first leaves 1 with 2, which is too far; 1.5 with 2 and 1 with 1 works. The
         // limit itself must count as within the tolerance. Swapped, the same trap waits for 1,
         // which fits both 1.5 and 1.
         o.allArraysUnordered = true;
         o.absTol = 0.5;
       }},
      {"no pairing matches",
       surfaces(kGeometry0, kGeometry1,
                sphere("geometry@0", "1.5") + sphere("geometry@1", "3")),
       surfaces(kGeometry0, kGeometry1,
                sphere("geometry@0", "1") + sphere("geometry@1", "2")),
       1,
       [](DiffOptions &o) {
         // Here 1.5 still fits both partners, but 3 is 2 away from 1 and 1 away from 2, so it fits
         // neither and no order of choices helps.
         o.allArraysUnordered = true;
         o.absTol = 0.5;
       }},
      {"an ignored parameter", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 2\n"), 0,
       [](DiffOptions &o) { o.ignorePaths = {"camera.aspect"}; }},
      {"an ignored element", floats("ANARI_FLOAT32", "1;2"),
       floats("ANARI_FLOAT32", "1;2.5"), 0,
       [](DiffOptions &o) { o.ignorePaths = {"world.a[1]"}; }},
      {"another element ignored", floats("ANARI_FLOAT32", "1;2"),
       floats("ANARI_FLOAT32", "1;2.5"), 1,
       [](DiffOptions &o) { o.ignorePaths = {"world.a[0]"}; }},
      {"an element rule beats the global tolerance",
       floats("ANARI_FLOAT32", "1;2"), floats("ANARI_FLOAT32", "1;2.5"), 1,
       [](DiffOptions &o) {
         // The global tolerance alone would accept 2 against 2.5. The rule for that element holds
         // zeros and must replace the global values, not widen or join them.
         o.absTol = 1;
         o.pathTolerances = {{"world.a[1]", 0, 0, 0}};
       }},
      {"the rule with more segments wins", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 2\n"), 0,
       [](DiffOptions &o) {
         // The longer path stands first on purpose: if the last matching rule won regardless of
         // length, the zeros of "camera" would apply and 1.5 against 2 would differ.
         o.pathTolerances = {{"camera.aspect", 1, 0, 0}, {"camera", 0, 0, 0}};
       }},
      {"the later of two equal rules wins", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 2\n"), 1,
       [](DiffOptions &o) {
         // With equal paths the order decides. The first rule would allow the step from 1.5 to 2,
         // the second allows nothing, so status 1 shows that the second was used.
         o.pathTolerances = {{"camera", 1, 0, 0}, {"camera", 0, 0, 0}};
       }},
      {"an array against a geometry",
       kHeader +
           "\nframe@0 {\n  x ANARI_OBJECT array1d@0\n}\n\narray1d@0 {\n"
           "  elementType ANARI_FLOAT32\n  dimensions (0)\n  data [\n  ]\n}\n",
       kHeader + "\nframe@0 {\n  x ANARI_OBJECT geometry@0\n}\n" + kGeometry,
       1},
      {"a geometry against an array",
       kHeader + "\nframe@0 {\n  x ANARI_OBJECT geometry@0\n}\n" + kGeometry,
       kHeader +
           "\nframe@0 {\n  x ANARI_OBJECT array1d@0\n}\n\narray1d@0 {\n"
           "  elementType ANARI_FLOAT32\n  dimensions (0)\n  data [\n  ]\n}\n",
       1},
      {"a call count changed", withCamera(aspect),
       [&] {
         std::string text = withCamera(aspect);
         // 15 is the length of "anariNewFrame 1", so the whole entry is exchanged. The total stays
         // at 2, which leaves this line as the one difference.
         text.replace(text.find("anariNewFrame 1"), 15, "anariNewFrame 2");
         return text;
       }(),
       1},
      {"a call count changed, names only", withCamera(aspect),
       [&] {
         std::string text = withCamera(aspect);
         // The counts 1 and 2 both mean that the call was made, which is all that a comparison by
         // names looks at.
         text.replace(text.find("anariNewFrame 1"), 15, "anariNewFrame 2");
         return text;
       }(),
       0, [](DiffOptions &o) { o.callNamesOnly = true; }},
      {"a call made on one side only, names only", withCamera(aspect),
       [&] {
         std::string text = withCamera(aspect);
         // A count of 0 must be taken as a call that was not made, even though its name is still
         // listed.
         text.replace(text.find("anariNewFrame 1"), 15, "anariNewFrame 0");
         return text;
       }(),
       1, [](DiffOptions &o) { o.callNamesOnly = true; }},
      {"calls ignored", withCamera(aspect),
       [&] {
         std::string text = withCamera(aspect);
         text.replace(text.find("total 2"), 7, "total 3");
         return text;
       }(),
       0, [](DiffOptions &o) { o.compareCalls = false; }},
      {"an extension changed", withCamera(aspect),
       [&] {
         std::string text = withCamera(aspect);
         text.replace(text.find("TRIANGLE"), 8, "SPHERE");
         return text;
       }(),
       1},
      {"a warning more", withCamera(aspect),
       withCamera(aspect) + "\nwarnings {\n  \"x\"\n}\n", 1},
      {"a malformed float", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 1.5x\n"), 2},
      {"a float with a second number", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 1.5 7\n"), 2},
      {"a hexadecimal float", withCamera(aspect),
       withCamera("  aspect ANARI_FLOAT32 0x1.8p0\n"), 2},
      {"an integer out of range", withCamera("  n ANARI_UINT32_VEC2 (96, 4)\n"),
       withCamera("  n ANARI_UINT32_VEC2 (96, 4294967360)\n"), 2},
      {"a tuple of four for a VEC3",
       withCamera("  p ANARI_FLOAT32_VEC3 (1, 0, 3)\n"),
       withCamera("  p ANARI_FLOAT32_VEC3 (1, 0, 3, 4)\n"), 2},
      {"a malformed element", floats("ANARI_FLOAT32_VEC3", "(1, 0, 3)"),
       floats("ANARI_FLOAT32_VEC3", "(1, 0, 3q)"), 2},
      {"a parameter given twice", withCamera(aspect),
       withCamera(aspect + aspect), 2},
      {"an unquoted string", withCamera("  n ANARI_STRING \"a\"\n"),
       withCamera("  n ANARI_STRING a\n"), 2},
      {"a missing blob", blobArray(blob), blobArray(blob), 2,
       [](DiffOptions &) {},
       [blob](Capture &x, Capture &) { x.blobs[blobNameOf(blob)] = blob; }},
      {"a blob of the wrong size", blobArray(blob), blobArray(blob), 2,
       [](DiffOptions &) {},
       [blob](Capture &x, Capture &y) {
         // Both sides are named after the three-float blob, but the second stores 8 bytes where
         // the array needs 12. The name matches, so the size has to be checked against the element
         // type and count.
         x.blobs[blobNameOf(blob)] = blob;
         y.blobs[blobNameOf(blob)] = floatBytes({1, 2});
       }},
      {"an array without element type", floats("ANARI_FLOAT32", "1"),
       withArray("  dimensions (1)\n  data [\n    1\n  ]\n"), 2},
      {"an array without dimensions", floats("ANARI_FLOAT32", "1"),
       withArray("  elementType ANARI_FLOAT32\n  data [\n    1\n  ]\n"), 2},
      {"a reference to nothing", withCamera(aspect),
       kHeader + "\nframe@0 {\n  camera ANARI_CAMERA camera@7\n}\n", 2},
      {"no capture", withCamera(aspect), "hello\n", 2},
  };
}

TEST(ReferenceJudge, TellsMatchesDifferencesAndErrorsApart)
{
  // Each row runs with its sides both ways round, so a rule that looked at one side only, such as
  // a parameter missing from actual but not from expected, would fail here.
  for (const Pair &pair : pairs()) {
    for (int direction = 0; direction < 2; ++direction) {
      Capture expected, actual;
      expected.text = direction == 0 ? pair.expected : pair.actual;
      actual.text = direction == 0 ? pair.actual : pair.expected;
      // The blobs must follow their texts: in the swapped direction the arguments are swapped too,
      // so that the function's first capture is again the one holding pair.expected.
      if (direction == 0)
        pair.blobs(expected, actual);
      else
        pair.blobs(actual, expected);
      DiffOptions options;
      pair.options(options);
      const velcomp_reference::Verdict verdict =
          judge(expected, actual, options);
      // EXPECT rather than ASSERT, so that one failing row does not hide the rest; the name,
      // direction and error text tell which row it was.
      EXPECT_EQ(verdict.status, pair.status)
          << pair.name << (direction ? " (swapped)" : "") << ": "
          << verdict.error;
    }
  }
}

// Elements 1 and 3 differ, 2 against 2.5 and 4 against 4.5, and both must be counted rather than
// the array as one. No array is unordered under the default options, so the count has to be
// certain.
TEST(ReferenceJudge, CountsEachDifference)
{
  Capture expected, actual;
  expected.text = floats("ANARI_FLOAT32", "1;2;3;4");
  actual.text = floats("ANARI_FLOAT32", "1;2.5;3;4.5");
  const velcomp_reference::Verdict verdict =
      judge(expected, actual, DiffOptions{});
  EXPECT_EQ(verdict.status, 1);
  EXPECT_EQ(verdict.differences, 2u);
  EXPECT_TRUE(verdict.countCertain);
}

} // namespace
