// Null handles, null names, handles of the wrong kind and impossible sizes:
// the device counts such calls and answers them with null or 0, where helium
// alone would dereference the handle.

#include "CaptureFixture.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace {

using capture_testing::CaptureFixture;

// The handles a bad call may combine with its bad argument. They are borrowed: the test body
// releases the geometry, so a call that retains one must release it again.
struct Scene
{
  ANARIDevice device;
  ANARIGeometry geometry;
};

struct BadCall
{
  const char *label;
  std::function<void(const Scene &)> call; // checks its own answer, if any
};

// Names the case in test listings.
void PrintTo(const BadCall &c, std::ostream *out)
{
  *out << c.label;
}

class BadArgument : public CaptureFixture,
                    public ::testing::WithParamInterface<BadCall>
{
};

// Surrounds each bad call with ordinary work. A geometry gets a committed radius first, the call
// runs, and then waiting queries, a release and a check for messages show that the device and the
// object came through.
TEST_P(BadArgument, IsIgnoredAndLeavesTheDeviceWorking)
{
  ANARIGeometry geometry = anariNewGeometry(device, "sphere");
  float radius = 2.f;
  anariSetParameter(device, geometry, "radius", ANARI_FLOAT32, &radius);
  anariCommitParameters(device, geometry);

  GetParam().call(Scene{device, geometry});

  // Still a working device and object: a flush runs the pending commit.
  int32_t version = 0;
  EXPECT_EQ(anariGetProperty(device, device, "version", ANARI_INT32, &version,
                             sizeof(version), ANARI_WAIT),
            1);
  char unused = 0;
  // The expected answer is 0; the query is made for its wait and for reaching the geometry once
  // more after the bad call.
  EXPECT_EQ(anariGetProperty(device, geometry, "radius", ANARI_FLOAT32, &unused,
                             sizeof(unused), ANARI_WAIT),
            0);
  anariRelease(device, geometry);
  // Bad calls are ignored without a warning or error, so a case whose call produces one fails here
  // even if its own answer was right.
  EXPECT_TRUE(messagesUpTo(ANARI_SEVERITY_WARNING).empty());
}

const ANARIObject noObject = nullptr;
const ANARIArray noArray = nullptr;
// The null handles have a type so that they can stand beside real ones: the braced list in the
// frame loop below needs one common element type, which a bare nullptr would not give.
const ANARIFrame noFrame = nullptr;

// Changes only the static type, which lets a geometry or the device go where an array is expected.
// The compiler is satisfied, so the real kind has to be told from the object at run time.
ANARIArray asArray(ANARIObject o)
{
  return static_cast<ANARIArray>(o);
}

ANARIFrame asFrame(ANARIObject o)
{
  return static_cast<ANARIFrame>(o);
}

// The destinations start with values that a refusal must overwrite: 7 and 7 become 0, and
// ANARI_FLOAT32 becomes ANARI_UNKNOWN. Starting from zero would pass even if the device wrote
// nothing.
void expectNoFrameMap(ANARIDevice d, ANARIFrame f, const char *channel)
{
  uint32_t width = 7;
  uint32_t height = 7;
  ANARIDataType type = ANARI_FLOAT32;
  EXPECT_EQ(anariMapFrame(d, f, channel, &width, &height, &type), nullptr);
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(height, 0u);
  EXPECT_EQ(type, ANARI_UNKNOWN);
}

void expectNoParameterArray(ANARIDevice d, ANARIObject o, const char *name)
{
  uint64_t stride = 99;
  EXPECT_EQ(anariMapParameterArray1D(d, o, name, ANARI_FLOAT32, 4, &stride),
            nullptr);
  EXPECT_EQ(stride, 0u);
  // Reset before each call, or the 0 written by the one before would satisfy the next check.
  stride = 99;
  EXPECT_EQ(anariMapParameterArray2D(d, o, name, ANARI_FLOAT32, 2, 2, &stride),
            nullptr);
  EXPECT_EQ(stride, 0u);
  stride = 99;
  EXPECT_EQ(
      anariMapParameterArray3D(d, o, name, ANARI_FLOAT32, 2, 2, 2, &stride),
      nullptr);
  EXPECT_EQ(stride, 0u);
}

// At namespace scope so that the lambdas can take its address without capturing it.
const float aFloat = 1.f;

INSTANTIATE_TEST_SUITE_P(
    Calls, BadArgument,
    ::testing::Values(
        BadCall{"setParameter null object",
                [](const Scene &s) {
                  anariSetParameter(s.device, noObject, "radius", ANARI_FLOAT32,
                                    &aFloat);
                }},
        BadCall{"setParameter null name",
                [](const Scene &s) {
                  anariSetParameter(s.device, s.geometry, nullptr,
                                    ANARI_FLOAT32, &aFloat);
                }},
        BadCall{"unsetParameter null object",
                [](const Scene &s) {
                  anariUnsetParameter(s.device, noObject, "radius");
                }},
        BadCall{"unsetParameter null name",
                [](const Scene &s) {
                  anariUnsetParameter(s.device, s.geometry, nullptr);
                }},
        BadCall{"unsetAllParameters null object",
                [](const Scene &s) {
                  anariUnsetAllParameters(s.device, noObject);
                }},
        BadCall{
            "commitParameters null object",
            [](const Scene &s) { anariCommitParameters(s.device, noObject); }},
        BadCall{"retain and release null object",
                [](const Scene &s) {
                  anariRetain(s.device, noObject);
                  anariRelease(s.device, noObject);
                }},
        BadCall{"mapParameterArray null object",
                [](const Scene &s) {
                  expectNoParameterArray(s.device, noObject, "data");
                }},
        BadCall{"mapParameterArray null name",
                [](const Scene &s) {
                  expectNoParameterArray(s.device, s.geometry, nullptr);
                }},
        BadCall{"unmapParameterArray null object or name",
                [](const Scene &s) {
                  anariUnmapParameterArray(s.device, noObject, "data");
                  anariUnmapParameterArray(s.device, s.geometry, nullptr);
                  anariUnmapParameterArray(s.device, s.device, nullptr);
                }},
        BadCall{"unmapParameterArray of a name that is no array",
                [](const Scene &s) {
                  // Two ways for a name to have no array: "radius" holds a float set by the test
                  // body, "never set" holds nothing.
                  anariUnmapParameterArray(s.device, s.geometry, "radius");
                  anariUnmapParameterArray(s.device, s.geometry, "never set");
                  anariUnmapParameterArray(s.device, s.device, "never set");
                }},
        BadCall{"mapArray and unmapArray of no array",
                [](const Scene &s) {
                  EXPECT_EQ(anariMapArray(s.device, noArray), nullptr);
                  // A handle of the wrong kind is not null, so a null check alone does not catch
                  // it; the geometry and the device handle each need their kind looked at.
                  EXPECT_EQ(anariMapArray(s.device, asArray(s.geometry)),
                            nullptr);
                  EXPECT_EQ(anariMapArray(s.device, asArray(s.device)),
                            nullptr);
                  anariUnmapArray(s.device, noArray);
                  anariUnmapArray(s.device, asArray(s.geometry));
                  anariUnmapArray(s.device, asArray(s.device));
                }},
        BadCall{"getProperty null object or name",
                [](const Scene &s) {
                  int32_t value = 5;
                  EXPECT_EQ(anariGetProperty(s.device, noObject, "version",
                                             ANARI_INT32, &value, sizeof(value),
                                             ANARI_WAIT),
                            0);
                  EXPECT_EQ(anariGetProperty(s.device, s.geometry, nullptr,
                                             ANARI_INT32, &value, sizeof(value),
                                             ANARI_WAIT),
                            0);
                  // A refused query leaves the destination as it was, unlike the map calls, which
                  // zero theirs.
                  EXPECT_EQ(value, 5);
                }},
        BadCall{"frame operations on no frame",
                [](const Scene &s) {
                  for (ANARIFrame f :
                       {noFrame, asFrame(s.geometry), asFrame(s.device)}) {
                    expectNoFrameMap(s.device, f, "channel.color");
                    anariUnmapFrame(s.device, f, "channel.color");
                    anariRenderFrame(s.device, f);
                    // Even with ANARI_WAIT this has to come back with 0, as there is no frame to
                    // wait for.
                    EXPECT_EQ(anariFrameReady(s.device, f, ANARI_WAIT), 0);
                    anariDiscardFrame(s.device, f);
                  }
                  // Null destinations are tolerated as well.
                  EXPECT_EQ(anariMapFrame(s.device, noFrame, "channel.color",
                                          nullptr, nullptr, nullptr),
                            nullptr);
                }}),
    [](const ::testing::TestParamInfo<BadCall> &info) {
      std::string name = info.param.label;
      // The labels hold only letters, digits and spaces, so replacing the spaces is enough to make
      // valid test names.
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

struct ParameterArrayCase
{
  const char *label;
  bool onDevice;
  int dimensions;
};

// Names the case in test listings.
void PrintTo(const ParameterArrayCase &c, std::ostream *out)
{
  *out << c.label;
}

class ParameterArray : public CaptureFixture,
                       public ::testing::WithParamInterface<ParameterArrayCase>
{
};

// Maps, writes and unmaps by target and name alone. The caller never gets an array handle, so the
// parameter is its only way back to the array.
TEST_P(ParameterArray, MapsWritesAndUnmapsTheArrayItAttached)
{
  const ParameterArrayCase &c = GetParam();
  ANARIObject target =
      c.onDevice ? ANARIObject(device) : anariNewGeometry(device, "sphere");
  uint64_t stride = 0;
  float *memory = nullptr;
  // Each shape has four elements (4, 2 x 2 and 1 x 2 x 2) of three floats, so the same 12 floats
  // can be written whichever call made the array.
  switch (c.dimensions) {
  case 1:
    memory = static_cast<float *>(anariMapParameterArray1D(
        device, target, "vertex.position", ANARI_FLOAT32_VEC3, 4, &stride));
    break;
  case 2:
    memory = static_cast<float *>(anariMapParameterArray2D(
        device, target, "vertex.position", ANARI_FLOAT32_VEC3, 2, 2, &stride));
    break;
  default:
    memory = static_cast<float *>(
        anariMapParameterArray3D(device, target, "vertex.position",
                                 ANARI_FLOAT32_VEC3, 1, 2, 2, &stride));
    break;
  }
  ASSERT_NE(memory, nullptr);
  // Three floats, 12 bytes: the elements lie packed without gaps.
  EXPECT_EQ(stride, 3 * sizeof(float));
  std::fill(memory, memory + 12, 0.5f);

  anariUnmapParameterArray(device, target, "vertex.position");
  EXPECT_TRUE(messagesUpTo(ANARI_SEVERITY_WARNING).empty());
  // helium warns about an array unmapped twice, which shows that the first
  // unmap reached the very array that was mapped.
  anariUnmapParameterArray(device, target, "vertex.position");
  EXPECT_EQ(messagesUpTo(ANARI_SEVERITY_WARNING).size(), 1u);

  if (!c.onDevice)
    anariRelease(device, target);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ParameterArray,
    ::testing::Values(ParameterArrayCase{"geometry1D", false, 1},
                      ParameterArrayCase{"geometry2D", false, 2},
                      ParameterArrayCase{"geometry3D", false, 3},
                      ParameterArrayCase{"device1D", true, 1},
                      ParameterArrayCase{"device3D", true, 3}),
    [](const ::testing::TestParamInfo<ParameterArrayCase> &info) {
      return std::string(info.param.label);
    });

using ParameterArrayStride = CaptureFixture;

// The stride is an optional answer: a caller may pass null for it and still gets the memory.
TEST_F(ParameterArrayStride, NullStrideDestinationStillMaps)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  void *memory = anariMapParameterArray1D(device, g, "vertex.radius",
                                          ANARI_FLOAT32, 8, nullptr);
  EXPECT_NE(memory, nullptr);
  anariUnmapParameterArray(device, g, "vertex.radius");
  anariRelease(device, g);
  EXPECT_TRUE(messagesUpTo(ANARI_SEVERITY_WARNING).empty());
}

struct HugeArrayCase
{
  const char *label;
  // Returns const void * because a case gives back either an array handle or mapped memory, and
  // the test only compares it with null. The object is the target for the case that maps a
  // parameter array.
  std::function<const void *(ANARIDevice, ANARIObject)> create;
};

// Names the case in test listings.
void PrintTo(const HugeArrayCase &c, std::ostream *out)
{
  *out << c.label;
}

class HugeArray : public CaptureFixture,
                  public ::testing::WithParamInterface<HugeArrayCase>
{
};

TEST_P(HugeArray, WhoseByteSizeOverflowsIsRefusedWithAnError)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  EXPECT_EQ(GetParam().create(device, g), nullptr);
  const auto errors = messagesUpTo(ANARI_SEVERITY_ERROR);
  // An ASSERT because the next check reads errors[0]. Exactly one error is allowed, so a refusal
  // must not be reported twice on its way out.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("too large"), std::string::npos)
      << errors[0].text;
  anariRelease(device, g);
}

// Gives 2 to the given power. Valid for 0 to 63, as shifting a 64-bit value by 64 or more is
// undefined.
constexpr uint64_t two(int power)
{
  return uint64_t(1) << power;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, HugeArray,
    ::testing::Values(
        HugeArrayCase{"elements1D",
                      [](ANARIDevice d, ANARIObject) -> const void * {
                        // 2^61 elements of 16 bytes are 2^65 bytes, which wraps to 0 in 64 bits
                        // and would look like an empty array.
                        return anariNewArray1D(d, nullptr, nullptr, nullptr,
                                               ANARI_FLOAT32_VEC4, two(61));
                      }},
        HugeArrayCase{"beyondAddressSpace",
                      [](ANARIDevice d, ANARIObject) -> const void * {
                        // 2^63 bytes still fits in uint64_t, so nothing wraps here; a check that
                        // looks only for overflow of the product would let this size through.
                        return anariNewArray1D(d, nullptr, nullptr, nullptr,
                                               ANARI_UINT8, two(63));
                      }},
        HugeArrayCase{"product2D",
                      [](ANARIDevice d, ANARIObject) -> const void * {
                        // Here the element count itself overflows: 2^32 x 2^32 is 2^64, which
                        // wraps to 0 before any element size comes in.
                        return anariNewArray2D(d, nullptr, nullptr, nullptr,
                                               ANARI_UINT8, two(32), two(32));
                      }},
        HugeArrayCase{"product3D",
                      [](ANARIDevice d, ANARIObject) -> const void * {
                        // The count, 2^63, still fits, but 8 bytes for each element make 2^66.
                        // Checking only the product of the dimensions would miss this.
                        return anariNewArray3D(d, nullptr, nullptr, nullptr,
                                               ANARI_FLOAT64, two(21), two(21),
                                               two(21));
                      }},
        HugeArrayCase{"parameterArray",
                      [](ANARIDevice d, ANARIObject o) -> const void * {
                        uint64_t stride = 5;
                        // 2^40 x 2^30 elements are 2^70, so mapping a parameter array needs the
                        // size check as well. The stride must go from 5 to 0, as for other refused
                        // maps.
                        void *p = anariMapParameterArray2D(
                            d, o, "data", ANARI_FLOAT32, two(40), two(30),
                            &stride);
                        EXPECT_EQ(stride, 0u);
                        return p;
                      }}),
    [](const ::testing::TestParamInfo<HugeArrayCase> &info) {
      return std::string(info.param.label);
    });

using UnusualValues = CaptureFixture;

TEST_F(UnusualValues, UnknownTypeCodesAreAccepted)
{
  const ANARIDataType unknown = 9999;
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  const uint32_t bytes = 42;
  // Nothing tells the device how large a value of this type is, yet it must take the call without
  // a warning.
  anariSetParameter(device, g, "mystery", unknown, &bytes);
  anariSetParameter(device, g, "nothing", ANARI_FLOAT32, nullptr);
  anariCommitParameters(device, g);

  ANARIArray1D a =
      anariNewArray1D(device, nullptr, nullptr, nullptr, unknown, 3);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(anariMapArray(device, a), nullptr);
  anariUnmapArray(device, a);
  anariSetParameter(device, g, "array", ANARI_ARRAY1D, &a);
  anariCommitParameters(device, g);
  char unused = 0;
  // The answer is ignored; the waiting query is there to run the pending commits, so that applying
  // the odd values is tested too.
  anariGetProperty(device, g, "flush", ANARI_UINT8, &unused, 1, ANARI_WAIT);

  anariRelease(device, a);
  anariRelease(device, g);
  EXPECT_TRUE(messagesUpTo(ANARI_SEVERITY_WARNING).empty());
}

// The device handle is refused as a value with a single warning that names the parameter. The
// geometry stays usable and can still be committed and released.
TEST_F(UnusualValues, TheDeviceItselfIsNoParameterValue)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  anariSetParameter(device, g, "self", ANARI_OBJECT, &device);
  const auto warnings = messagesUpTo(ANARI_SEVERITY_WARNING);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("'self'"), std::string::npos);
  anariCommitParameters(device, g);
  anariRelease(device, g);
}

} // namespace
