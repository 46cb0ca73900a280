// What the front end and helium's device base do with the calls an
// application makes: null devices, null objects and names, unknown type
// codes, exceptions from the device, deferred commits and callbacks that call
// back into the device.

#include "StatusLog.h"

#include <anari/ext/anari_ext_interface.h>
#include <anari/frontend/type_utility.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" {
// Defined in a C source file, hence the C linkage. No header is shared with it, so these
// signatures have to be kept in step by hand.
size_t standinSizeOfFromC(ANARIDataType type);
const char *standinNameFromC(ANARIDataType type);
ANARILibrary standinLoadFromC(const char *name);
}

namespace {

using standin_testing::StatusLog;

// The three functions only forward to the API, so this shows that the headers compile as C and
// that C callers reach the same functions as C++ ones.
TEST(CHeaders, AreUsableFromC)
{
  // A 4x4 matrix of 4-byte floats: 16 * 4 = 64.
  EXPECT_EQ(standinSizeOfFromC(ANARI_FLOAT32_MAT4), 64u);
  EXPECT_STREQ(standinNameFromC(ANARI_UINT32_VEC2), "ANARI_UINT32_VEC2");
  EXPECT_EQ(standinLoadFromC("standin_missing"), nullptr);
  ANARILibrary library = standinLoadFromC("standin_probe");
  // A mere expectation is enough, because unloading a null library is harmless, as the next test
  // shows.
  EXPECT_NE(library, nullptr);
  anariUnloadLibrary(library);
}

// The calls without a result are tested by returning at all; the others must answer null.
TEST(NullLibrary, IsIgnored)
{
  anariUnloadLibrary(nullptr);
  anariLoadModule(nullptr, "module");
  anariUnloadModule(nullptr, "module");
  EXPECT_EQ(anariNewDevice(nullptr, "default"), nullptr);
  EXPECT_EQ(anariNewInitializedDevice(nullptr, "default", nullptr), nullptr);
  EXPECT_EQ(anariGetDeviceSubtypes(nullptr), nullptr);
  EXPECT_EQ(anariGetDeviceExtensions(nullptr, "default"), nullptr);
}

// Goes through the API without any library loaded. Creation, mapping and info calls must give
// null, and output arguments must stay as they were.
TEST(NullDevice, EveryCallIsAnsweredWithNullOrZero)
{
  const ANARIDevice d = nullptr;
  float value = 1.f;
  uint64_t stride = 0;
  uint32_t width = 7;

  EXPECT_EQ(anariNewArray1D(d, &value, nullptr, nullptr, ANARI_FLOAT32, 1),
            nullptr);
  EXPECT_EQ(anariNewArray2D(d, nullptr, nullptr, nullptr, ANARI_FLOAT32, 1, 1),
            nullptr);
  EXPECT_EQ(
      anariNewArray3D(d, nullptr, nullptr, nullptr, ANARI_FLOAT32, 1, 1, 1),
      nullptr);
  EXPECT_EQ(anariMapArray(d, nullptr), nullptr);
  EXPECT_EQ(anariNewLight(d, "point"), nullptr);
  EXPECT_EQ(anariNewCamera(d, "perspective"), nullptr);
  EXPECT_EQ(anariNewGeometry(d, "sphere"), nullptr);
  EXPECT_EQ(anariNewSpatialField(d, "x"), nullptr);
  EXPECT_EQ(anariNewVolume(d, "x"), nullptr);
  EXPECT_EQ(anariNewSurface(d), nullptr);
  EXPECT_EQ(anariNewMaterial(d, "matte"), nullptr);
  EXPECT_EQ(anariNewSampler(d, "image1D"), nullptr);
  EXPECT_EQ(anariNewGroup(d), nullptr);
  EXPECT_EQ(anariNewInstance(d, "transform"), nullptr);
  EXPECT_EQ(anariNewWorld(d), nullptr);
  EXPECT_EQ(anariNewObject(d, "x", "y"), nullptr);
  EXPECT_EQ(anariNewRenderer(d, "default"), nullptr);
  EXPECT_EQ(anariNewFrame(d), nullptr);
  EXPECT_EQ(
      anariMapParameterArray1D(d, nullptr, "a", ANARI_FLOAT32, 1, &stride),
      nullptr);
  EXPECT_EQ(
      anariMapParameterArray2D(d, nullptr, "a", ANARI_FLOAT32, 1, 1, &stride),
      nullptr);
  EXPECT_EQ(anariMapParameterArray3D(d, nullptr, "a", ANARI_FLOAT32, 1, 1, 1,
                                     &stride),
            nullptr);
  EXPECT_EQ(anariGetObjectSubtypes(d, ANARI_GEOMETRY), nullptr);
  EXPECT_EQ(anariGetObjectInfo(d, ANARI_GEOMETRY, "sphere", "description",
                               ANARI_STRING),
            nullptr);
  EXPECT_EQ(anariGetParameterInfo(d, ANARI_GEOMETRY, "sphere", "radius",
                                  ANARI_FLOAT32, "description", ANARI_STRING),
            nullptr);
  // The result 0 says that no property was written, so value still holds 1 when it is checked at
  // the end.
  EXPECT_EQ(anariGetProperty(d, nullptr, "version", ANARI_INT32, &value,
                             sizeof(value), ANARI_WAIT),
            0);
  EXPECT_EQ(anariMapFrame(d, nullptr, "channel.color", &width, &width, nullptr),
            nullptr);
  EXPECT_EQ(anariDeviceGetProcAddress(d, "anything"), nullptr);
  // Ready, so that a polling loop on a null device ends.
  EXPECT_EQ(anariFrameReady(d, nullptr, ANARI_WAIT), 1);

  // These calls return nothing; getting past them without a crash is the test.
  anariUnmapArray(d, nullptr);
  anariSetParameter(d, nullptr, "a", ANARI_FLOAT32, &value);
  anariUnsetParameter(d, nullptr, "a");
  anariUnsetAllParameters(d, nullptr);
  anariUnmapParameterArray(d, nullptr, "a");
  anariCommitParameters(d, nullptr);
  anariRetain(d, nullptr);
  anariRelease(d, nullptr);
  anariUnmapFrame(d, nullptr, "channel.color");
  anariRenderFrame(d, nullptr);
  anariDiscardFrame(d, nullptr);
  EXPECT_EQ(value, 1.f);
  // Two arguments of anariMapFrame pointed here. A null device leaves them alone, whereas a live
  // device given a null frame sets them to 0, as NullObjectsAndNamesAreIgnored expects.
  EXPECT_EQ(width, 7u);
}

// Gives each test a device from the standin_probe library, with the messages of both going to log.
// If SetUp() fails an assertion, the test body is skipped but TearDown() still runs, which is why
// it checks both handles. Tests release the objects they create themselves.
class ProbeDeviceTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    library = anariLoadLibrary("standin_probe", StatusLog::callback, &log);
    ASSERT_NE(library, nullptr);
    // No subtype is named; the library's own list has "default" as its single entry.
    device = anariNewDevice(library, nullptr);
    ASSERT_NE(device, nullptr);
  }

  void TearDown() override
  {
    // Null after a failed SetUp() or when a test has already released the device itself. The
    // device goes before the library, because its code lives there.
    if (device)
      anariRelease(device, device);
    if (library)
      anariUnloadLibrary(library);
  }

  // Reads how many commits the object has run so far. ANARI_WAIT makes the query flush queued
  // commits first, while ANARI_NO_WAIT reports the count as it stands. The expectation inside
  // fails the calling test if the property is not answered.
  uint32_t processedCommits(ANARIObject object, ANARIWaitMask mask)
  {
    uint32_t commits = 0;
    EXPECT_EQ(anariGetProperty(device, object, "commits", ANARI_UINT32,
                               &commits, sizeof(commits), mask),
              1);
    return commits;
  }

  // The library keeps this address as callback user data, so the log must outlive both handles;
  // TearDown() drops them before the members are destroyed.
  StatusLog log;
  ANARILibrary library{nullptr};
  ANARIDevice device{nullptr};
};

TEST_F(ProbeDeviceTest, LibraryQueriesReachTheLibrary)
{
  const char **subtypes = anariGetDeviceSubtypes(library);
  ASSERT_NE(subtypes, nullptr);
  EXPECT_STREQ(subtypes[0], "default");
  // The lists end with a null pointer, so null at index 1 pins the list to exactly one entry.
  EXPECT_EQ(subtypes[1], nullptr);

  const char **extensions = anariGetDeviceExtensions(library, "default");
  ASSERT_NE(extensions, nullptr);
  EXPECT_STREQ(extensions[0], "ANARI_STANDIN_PROBE");
  EXPECT_EQ(extensions[1], nullptr);
}

// The probe device throws for the subtype "throw". The exception must not cross the C interface:
// the caller gets null, and the status callback gets one error made of the function's name and the
// exception's text.
TEST_F(ProbeDeviceTest, AnExceptionFromTheDeviceBecomesAnError)
{
  EXPECT_EQ(anariNewGeometry(device, "throw"), nullptr);
  const auto errors = log.upTo(ANARI_SEVERITY_ERROR);
  // Asserted rather than expected, since errors[0] is read below.
  ASSERT_EQ(errors.size(), 1u);
  // The source is the device, as no geometry came into being that could be named.
  EXPECT_EQ(errors[0].sourceType, ANARI_DEVICE);
  EXPECT_EQ(errors[0].text, "anariNewGeometry failed: probe geometry refused");
}

// The same idea as with a null device, but now the calls reach a live one. A real geometry is
// passed where only the name is null, so each missing argument is tried by itself.
TEST_F(ProbeDeviceTest, NullObjectsAndNamesAreIgnored)
{
  ANARIGeometry geometry = anariNewGeometry(device, "sphere");
  ASSERT_NE(geometry, nullptr);
  float radius = 2.f;
  uint64_t stride = 0;
  uint32_t width = 7;
  uint32_t value = 0;

  anariSetParameter(device, nullptr, "radius", ANARI_FLOAT32, &radius);
  anariSetParameter(device, geometry, nullptr, ANARI_FLOAT32, &radius);
  // The device is also an object with parameters, so the null name is tried on it too.
  anariSetParameter(device, device, nullptr, ANARI_FLOAT32, &radius);
  anariUnsetParameter(device, nullptr, "radius");
  anariUnsetParameter(device, geometry, nullptr);
  anariUnsetAllParameters(device, nullptr);
  anariCommitParameters(device, nullptr);
  anariRetain(device, nullptr);
  anariRelease(device, nullptr);
  anariUnmapArray(device, nullptr);
  anariUnmapParameterArray(device, geometry, nullptr);
  // A proper name this time, but nothing was mapped under it, so there is nothing to unmap.
  anariUnmapParameterArray(device, geometry, "never.mapped");
  anariRenderFrame(device, nullptr);
  anariDiscardFrame(device, nullptr);
  anariUnmapFrame(device, nullptr, "channel.color");
  EXPECT_EQ(anariMapArray(device, nullptr), nullptr);
  EXPECT_EQ(
      anariMapParameterArray1D(device, nullptr, "a", ANARI_FLOAT32, 4, &stride),
      nullptr);
  EXPECT_EQ(anariMapParameterArray1D(device, geometry, nullptr, ANARI_FLOAT32,
                                     4, &stride),
            nullptr);
  EXPECT_EQ(anariGetProperty(device, nullptr, "commits", ANARI_UINT32, &value,
                             sizeof(value), ANARI_WAIT),
            0);
  EXPECT_EQ(anariGetProperty(device, geometry, nullptr, ANARI_UINT32, &value,
                             sizeof(value), ANARI_WAIT),
            0);
  EXPECT_EQ(anariGetProperty(device, device, nullptr, ANARI_UINT32, &value,
                             sizeof(value), ANARI_WAIT),
            0);
  EXPECT_EQ(
      anariMapFrame(device, nullptr, "channel.color", &width, &width, nullptr),
      nullptr);
  // The sizes are zeroed along with the null result, so a caller that overlooks the null sees a
  // frame without pixels.
  EXPECT_EQ(width, 0u);
  EXPECT_EQ(anariFrameReady(device, nullptr, ANARI_WAIT), 1);

  // A handle of the wrong kind is refused with an error, not a crash.
  EXPECT_EQ(anariMapArray(device, reinterpret_cast<ANARIArray>(geometry)),
            nullptr);
  anariRenderFrame(device, reinterpret_cast<ANARIFrame>(geometry));
  // One error for each of the two wrong handles. The log is counted from the start of the test, so
  // this also shows that the null arguments before them raised none.
  EXPECT_EQ(log.upTo(ANARI_SEVERITY_ERROR).size(), 2u);

  // The geometry is untouched by all of the above.
  anariCommitParameters(device, geometry);
  // The commit is queued and flushed, but no change was recorded, so it is skipped. Had a call
  // with a null name stored something, the count would be 1.
  EXPECT_EQ(processedCommits(geometry, ANARI_WAIT), 0u);
  anariRelease(device, geometry);
}

// A type code that the headers do not define must still pass through parameters and arrays, with
// the size and name of ANARI_UNKNOWN standing in for its own.
TEST_F(ProbeDeviceTest, UnknownTypeCodesAreStoredAndSizedLikeAnariUnknown)
{
  const ANARIDataType unknown = 4242;
  EXPECT_EQ(anariSizeOf(unknown), anariSizeOf(ANARI_UNKNOWN));
  EXPECT_STREQ(anariToString(unknown), "ANARI_UNKNOWN");

  ANARIGeometry geometry = anariNewGeometry(device, "sphere");
  const uint32_t value = 5;
  anariSetParameter(device, geometry, "odd", unknown, &value);
  anariCommitParameters(device, geometry);
  // The count of 1 shows that the value was taken as a change; an ignored parameter would leave it
  // at 0.
  EXPECT_EQ(processedCommits(geometry, ANARI_WAIT), 1u);

  // Without application memory the device allocates the elements itself, so it has to work out a
  // size for the unknown type.
  ANARIArray1D array =
      anariNewArray1D(device, nullptr, nullptr, nullptr, unknown, 3);
  ASSERT_NE(array, nullptr);
  auto *mem = static_cast<uint8_t *>(anariMapArray(device, array));
  ASSERT_NE(mem, nullptr);
  // Writes exactly the bytes that three elements should have, so a smaller allocation would show
  // up under a memory checker.
  std::memset(mem, 0xab, 3 * anariSizeOf(unknown));
  anariUnmapArray(device, array);
  anariRelease(device, array);
  anariRelease(device, geometry);
}

TEST_F(ProbeDeviceTest, ImpossibleArraySizesAreRefusedWithAnError)
{
  // 2^62 floats need 2^64 bytes, one more than 64 bits can express. Unchecked, the product would
  // wrap to 0 and a tiny allocation would pass for a huge array.
  const uint64_t huge = UINT64_C(1) << 62;
  EXPECT_EQ(
      anariNewArray1D(device, nullptr, nullptr, nullptr, ANARI_FLOAT32, huge),
      nullptr);
  // With one-byte elements the overflow comes from the dimensions instead: 2^62 * 2^62 is already
  // too large before the 4 is reached.
  EXPECT_EQ(anariNewArray3D(device, nullptr, nullptr, nullptr, ANARI_UINT8,
                            huge, huge, 4),
            nullptr);
  const auto errors = log.upTo(ANARI_SEVERITY_ERROR);
  ASSERT_EQ(errors.size(), 2u);
  // Searching backwards from position 0 can match only at the very start, so this checks the
  // prefix and leaves the exception's own text open.
  EXPECT_EQ(errors[0].text.rfind("anariNewArray1D failed: ", 0), 0u);
  EXPECT_EQ(errors[1].text.rfind("anariNewArray3D failed: ", 0), 0u);
}

// A commit call only queues the object. The query that does not wait must come first and find 0
// commits; after the waiting one has forced the flush, both kinds would find 1.
TEST_F(ProbeDeviceTest, CommitsWaitForAFlushThatAWaitingQueryForces)
{
  ANARIGeometry geometry = anariNewGeometry(device, "sphere");
  const float radius = 1.f;
  anariSetParameter(device, geometry, "radius", ANARI_FLOAT32, &radius);
  anariCommitParameters(device, geometry);

  EXPECT_EQ(processedCommits(geometry, ANARI_NO_WAIT), 0u);
  EXPECT_EQ(processedCommits(geometry, ANARI_WAIT), 1u);
  // Nothing changed since: a second commit is skipped.
  anariCommitParameters(device, geometry);
  EXPECT_EQ(processedCommits(geometry, ANARI_WAIT), 1u);
  anariRelease(device, geometry);
}

TEST_F(ProbeDeviceTest, MappedParameterArrayIsOwnedByTheParameter)
{
  ANARIGeometry geometry = anariNewGeometry(device, "sphere");
  uint64_t stride = 0;
  // The pointer is all the test gets. No array handle comes with it, so there is no array to
  // release, only the geometry that holds it.
  auto *positions = static_cast<float *>(anariMapParameterArray1D(
      device, geometry, "vertex.position", ANARI_FLOAT32_VEC3, 4, &stride));
  ASSERT_NE(positions, nullptr);
  // The stride is in bytes from one element to the next: 3 floats of 4 bytes, tightly packed. Four
  // such elements make the 12 floats written below.
  EXPECT_EQ(stride, 12u);
  for (int i = 0; i < 12; i++)
    positions[i] = float(i);
  anariUnmapParameterArray(device, geometry, "vertex.position");
  anariCommitParameters(device, geometry);
  // Mapping counts as a parameter change although anariSetParameter was never called; otherwise
  // the commit would be skipped.
  EXPECT_EQ(processedCommits(geometry, ANARI_WAIT), 1u);
  EXPECT_TRUE(log.upTo(ANARI_SEVERITY_WARNING).empty());
  // Releasing the geometry frees the array with it (checked by the leak
  // sanitizer).
  anariRelease(device, geometry);
}

// Leaves an array and a geometry with no holder but the device's own parameters, then releases the
// device and looks for leak warnings.
TEST_F(ProbeDeviceTest, ObjectsHeldByDeviceParametersDieWithTheDevice)
{
  uint64_t stride = 0;
  ASSERT_NE(anariMapParameterArray1D(device, device, "lut", ANARI_FLOAT32, 8,
                                     &stride),
            nullptr);
  anariUnmapParameterArray(device, device, "lut");
  ANARIGeometry geometry = anariNewGeometry(device, "sphere");
  // Object parameters are passed as the address of the handle. Setting one takes a reference at
  // once, without a commit, so the geometry survives the release that follows.
  anariSetParameter(device, device, "held", ANARI_GEOMETRY, &geometry);
  anariRelease(device, geometry);

  // Released here rather than in TearDown(), because the log has to be checked once the device is
  // gone.
  anariRelease(device, device);
  device = nullptr;
  // Neither object counts as leaked: the device's parameters released them.
  EXPECT_TRUE(log.upTo(ANARI_SEVERITY_WARNING).empty());
}

// What the completion callback saw. The initial values differ from all the expected ones, so a
// callback that never ran fails every check.
struct CallbackProbe
{
  ANARIDevice device{nullptr};
  int calls{0};
  int readyInside{0};
  int propertyInside{0};
};

// Runs during anariRenderFrame on the probe device. The user data arrives as a pointer to const,
// but the CallbackProbe behind it is not const, so casting that away and writing to it is allowed.
void onFrameComplete(const void *userData, ANARIDevice device, ANARIFrame frame)
{
  auto *probe = static_cast<CallbackProbe *>(const_cast<void *>(userData));
  probe->calls++;
  probe->device = device;
  // Calls back into the frame while its render still holds the frame's lock.
  probe->readyInside = anariFrameReady(device, frame, ANARI_WAIT);
  uint32_t commits = 0;
  // Asks with ANARI_WAIT, so the query also goes through the flush while the render is under way.
  probe->propertyInside =
      anariGetProperty(device, frame, "commits", ANARI_UINT32, &commits,
                       sizeof(commits), ANARI_WAIT);
}

// If the frame's lock could not be taken again by the thread that holds it, this test would hang
// rather than fail.
TEST_F(ProbeDeviceTest, CompletionCallbackMayCallBackIntoTheFrame)
{
  CallbackProbe probe;
  ANARIFrame frame = anariNewFrame(device);
  const ANARIFrameCompletionCallback callback = onFrameComplete;
  const void *userData = &probe;
  anariSetParameter(device, frame, "frameCompletionCallback",
                    ANARI_FRAME_COMPLETION_CALLBACK, &callback);
  // The user pointer is passed as it is, not by its address, because for ANARI_VOID_POINTER the
  // argument itself is the value. The callback above, in contrast, is read through a pointer to
  // it.
  anariSetParameter(device, frame, "frameCompletionCallbackUserData",
                    ANARI_VOID_POINTER, userData);
  anariCommitParameters(device, frame);

  anariRenderFrame(device, frame);
  // Checked straight after the render call with no wait in between, so the callback must have
  // returned by then.
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(probe.device, device);
  EXPECT_EQ(probe.readyInside, 1);
  EXPECT_EQ(probe.propertyInside, 1);
  anariRelease(device, frame);
}

// Two logs tell the callbacks apart: the one given to the library at load time, and the one set as
// a device parameter. The warning must arrive in the second and leave the first empty.
TEST_F(ProbeDeviceTest, DeviceStatusCallbackParameterTakesOver)
{
  StatusLog deviceLog;
  const ANARIStatusCallback callback = StatusLog::callback;
  anariSetParameter(device, device, "statusCallback", ANARI_STATUS_CALLBACK,
                    &callback);
  anariSetParameter(device, device, "statusCallbackUserData",
                    ANARI_VOID_POINTER, &deviceLog);
  // Committed before the extra release below, so that the new callback is in force when the
  // warning is raised.
  anariCommitParameters(device, device);

  // The surface keeps the geometry alive, so a second release finds it.
  ANARISurface surface = anariNewSurface(device);
  ANARIGeometry geometry = anariNewGeometry(device, "sphere");
  anariSetParameter(device, surface, "geometry", ANARI_GEOMETRY, &geometry);
  anariRelease(device, geometry);
  // The test's single public reference went with the release above. This call has none left to
  // drop, which raises the one warning expected.
  anariRelease(device, geometry);
  const auto warnings = deviceLog.upTo(ANARI_SEVERITY_WARNING);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find("too many releases"), std::string::npos);
  EXPECT_TRUE(log.upTo(ANARI_SEVERITY_WARNING).empty());
  anariRelease(device, surface);
}

// One row of expected answers: size is in bytes, components counts the scalars, and normalized is
// 0 or 1.
struct TypeFacts
{
  ANARIDataType type;
  size_t size;
  size_t components;
  const char *name;
  int normalized;
};

// Needs no library or device, since type queries are plain functions.
class TypeUtility : public ::testing::TestWithParam<TypeFacts>
{
};

TEST_P(TypeUtility, AnswersFromTheDefinitions)
{
  const TypeFacts &f = GetParam();
  EXPECT_EQ(anariSizeOf(f.type), f.size);
  EXPECT_EQ(anariComponentsOf(f.type), f.components);
  EXPECT_STREQ(anariToString(f.type), f.name);
  EXPECT_EQ(anariIsNormalized(f.type), f.normalized);
  // The C++ function is the one helium's size arithmetic uses, so it has to agree with the C one.
  EXPECT_EQ(anari::sizeOf(f.type), f.size);
}

// The rows cover different kinds of type. A box holds two corners, so ANARI_FLOAT64_BOX4 has 2 * 4
// = 8 components and 8 * 8 = 64 bytes; a region holds two bounds, so ANARI_UINT64_REGION1 has 2 *
// 8 = 16 bytes. Strings, objects and callbacks are one component of pointer size. The UFIXED8 rows
// are the normalized ones.
INSTANTIATE_TEST_SUITE_P(
    Codes, TypeUtility,
    ::testing::Values(
        TypeFacts{ANARI_FLOAT32_VEC3, 12, 3, "ANARI_FLOAT32_VEC3", 0},
        TypeFacts{ANARI_UFIXED8_VEC4, 4, 4, "ANARI_UFIXED8_VEC4", 1},
        TypeFacts{ANARI_FLOAT64_BOX4, 64, 8, "ANARI_FLOAT64_BOX4", 0},
        TypeFacts{ANARI_FLOAT32_MAT3x4, 48, 12, "ANARI_FLOAT32_MAT3x4", 0},
        TypeFacts{ANARI_UINT64_REGION1, 16, 2, "ANARI_UINT64_REGION1", 0},
        TypeFacts{ANARI_STRING, sizeof(char *), 1, "ANARI_STRING", 0},
        TypeFacts{ANARI_WORLD, sizeof(void *), 1, "ANARI_WORLD", 0},
        TypeFacts{ANARI_FRAME_COMPLETION_CALLBACK, sizeof(void (*)()), 1,
                  "ANARI_FRAME_COMPLETION_CALLBACK", 0},
        TypeFacts{ANARI_UFIXED8_RGBA_SRGB, 4, 4, "ANARI_UFIXED8_RGBA_SRGB",
                  1}));

} // namespace
