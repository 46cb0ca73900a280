// What a device tells about itself: its library's device and extension
// lists, its version and extension properties, and the answers of the
// operations it does not offer.

#include "CaptureFixture.h"

#include <anari/ext/anari_ext_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using capture_testing::CaptureFixture;

// Copies a null-terminated list into strings that no longer depend on the device's memory. A null
// list gives an empty result, the same as a list without entries.
std::vector<std::string> toStrings(const char *const *list)
{
  std::vector<std::string> out;
  for (; list && *list; ++list)
    out.emplace_back(*list);
  return out;
}

std::vector<std::string> extensionProperty(ANARIDevice d)
{
  // The property's value is a pointer to the list, so the query fills in this pointer and the size
  // passed is that of a pointer.
  const char *const *list = nullptr;
  // An unanswered query returns a marker entry instead of an empty list, so that a failed
  // comparison shows which of the two happened.
  if (!anariGetProperty(d, d, "extension", ANARI_STRING_LIST, &list,
                        sizeof(list), ANARI_NO_WAIT))
    return {"<not answered>"};
  return toStrings(list);
}

// A property name and type to ask for, and whether the device must answer that combination.
struct PropertyCase
{
  const char *name;
  ANARIDataType type;
  bool answered;
  // Used only for answered rows; the 0 in the others is a filler that is never compared.
  int32_t value; // when answered
};

// Names the case in test listings.
void PrintTo(const PropertyCase &c, std::ostream *out)
{
  *out << c.name;
}

class DeviceProperty : public CaptureFixture,
                       public ::testing::WithParamInterface<PropertyCase>
{
};

TEST_P(DeviceProperty, AnswersOnlyItsNameWithItsType)
{
  const PropertyCase &c = GetParam();
  // No row expects this number, so a write to the destination by an unanswered query would be
  // noticed.
  const int32_t untouched = -12345;
  int32_t value = untouched;
  const int answered = anariGetProperty(device, device, c.name, c.type, &value,
                                        sizeof(value), ANARI_WAIT);
  EXPECT_EQ(answered, c.answered ? 1 : 0);
  // Both outcomes are checked here: an answer stores the expected number, a refusal leaves the
  // destination as it was.
  EXPECT_EQ(value, c.answered ? c.value : untouched);
}

// The answered numbers agree with each other: 17 x 100 + 1 is 1701, with a major version of 0. The
// refused rows miss by one detail, such as a known name with another type, a capital letter, a
// trailing dot or the plural "extensions", which is a parameter and not a property.
INSTANTIATE_TEST_SUITE_P(
    Versions, DeviceProperty,
    ::testing::Values(PropertyCase{"version", ANARI_INT32, true, 1701},
                      PropertyCase{"version.major", ANARI_INT32, true, 0},
                      PropertyCase{"version.minor", ANARI_INT32, true, 17},
                      PropertyCase{"version.patch", ANARI_INT32, true, 1},
                      PropertyCase{"version", ANARI_UINT32, false, 0},
                      PropertyCase{"version.minor", ANARI_INT64, false, 0},
                      PropertyCase{"Version", ANARI_INT32, false, 0},
                      PropertyCase{"version.", ANARI_INT32, false, 0},
                      PropertyCase{"extension", ANARI_INT32, false, 0},
                      PropertyCase{"extensions", ANARI_STRING_LIST, false, 0},
                      PropertyCase{"duration", ANARI_FLOAT32, false, 0}));

using DevicePropertyQuery = CaptureFixture;

// A missing name and a missing destination each have to give 0 instead of being dereferenced. The
// second query is otherwise valid, so only the null destination can be the reason for its refusal.
TEST_F(DevicePropertyQuery, NullNameOrDestinationIsNotAnswered)
{
  int32_t value = 7;
  EXPECT_EQ(anariGetProperty(device, device, nullptr, ANARI_INT32, &value,
                             sizeof(value), ANARI_WAIT),
            0);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(anariGetProperty(device, device, "version", ANARI_INT32, nullptr, 0,
                             ANARI_WAIT),
            0);
}

using Extensions = CaptureFixture;

// The property gives the names sorted, whereas the library's own list, tested next, has another
// order.
TEST_F(Extensions, FreshDeviceReportsTheDeclaredNamesSorted)
{
  const std::vector<std::string> names = extensionProperty(device);
  ASSERT_EQ(names.size(), 55u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Looking at neighbours finds every duplicate only because the list is sorted; the end iterator
  // means that there is none.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(names.front(), "ANARI_KHR_ARRAY1D_REGION");
  EXPECT_EQ(names.back(), "ANARI_KHR_VOLUME_TRANSFER_FUNCTION1D");
}

// The library's list must not depend on the subtype asked for, so a made-up name and null have to
// give the same result as "default".
TEST_F(Extensions, LibraryListsTheSameNamesInDeclaredOrder)
{
  // The cast gives all elements of the list one type; a bare nullptr beside string literals would
  // not compile here.
  for (const char *subtype : {"default", "anything", (const char *)nullptr}) {
    SCOPED_TRACE(subtype ? subtype : "null subtype");
    const std::vector<std::string> declared =
        toStrings(anariGetDeviceExtensions(library, subtype));
    // An ASSERT, because the checks below index up to 54 and a shorter list would be read past its
    // end.
    ASSERT_EQ(declared.size(), 55u);
    // Declared order puts the first twelve core extensions ahead of the
    // alphabetical rest.
    EXPECT_EQ(declared[0], "ANARI_KHR_CAMERA_SHUTTER");
    // Indices 0 to 11 are the twelve core names, so 11 is the last of them and 12 starts the
    // alphabetical part, which ends at 54.
    EXPECT_EQ(declared[11], "ANARI_KHR_SPATIAL_FIELD_STRUCTURED_REGULAR");
    EXPECT_EQ(declared[12], "ANARI_KHR_ARRAY1D_REGION");
    EXPECT_EQ(declared[35], "ANARI_KHR_GEOMETRY_SPHERE");
    EXPECT_EQ(declared[54], "ANARI_KHR_VOLUME_TRANSFER_FUNCTION1D");

    // Sorting a copy and comparing it with the device's property shows that both hold the same
    // names, equally often, and differ only in order.
    std::vector<std::string> sorted = declared;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, extensionProperty(device));
  }
}

// Only "default" is advertised, although creation accepts other subtypes too, as the next test
// shows.
TEST_F(Extensions, LibraryOffersTheDefaultDeviceSubtype)
{
  EXPECT_EQ(toStrings(anariGetDeviceSubtypes(library)),
            std::vector<std::string>{"default"});
}

using DeviceCreation = CaptureFixture;

TEST_F(DeviceCreation, EverySubtypeGivesAnIndependentCaptureDevice)
{
  // An unlisted name, an empty one and null must all create a device, not fail.
  for (const char *subtype : {"default", "helide", "", (const char *)nullptr}) {
    SCOPED_TRACE(subtype ? subtype : "null subtype");
    ANARIDevice other = anariNewDevice(library, subtype);
    ASSERT_NE(other, nullptr);
    // A new device each time, not another reference to the fixture's.
    EXPECT_NE(other, device);
    int32_t version = 0;
    EXPECT_EQ(anariGetProperty(other, other, "version", ANARI_INT32, &version,
                               sizeof(version), ANARI_WAIT),
              1);
    EXPECT_EQ(version, 1701);

    // Its settings are its own.
    const char *one[] = {"X_ONLY_HERE", nullptr};
    // The parameter "extensions" replaces the list that is read back through the property
    // "extension". A string list is passed as the pointer itself, not by its address.
    anariSetParameter(other, other, "extensions", ANARI_STRING_LIST, one);
    anariCommitParameters(other, other);
    EXPECT_EQ(extensionProperty(other),
              std::vector<std::string>{"X_ONLY_HERE"});
    // The fixture's device still reports its full list, so the override did not leak through
    // anything the two devices share.
    EXPECT_EQ(extensionProperty(device).size(), 55u);
    anariRelease(other, other);
  }
}

using OfferedNothing = CaptureFixture;

// Both calls answer null for unknown names, and null arguments must get the same answer rather
// than crash.
TEST_F(OfferedNothing, ExtensionObjectsAndFunctionsAreNull)
{
  EXPECT_EQ(anariNewObject(device, "customThing", "default"), nullptr);
  EXPECT_EQ(anariNewObject(device, nullptr, nullptr), nullptr);
  EXPECT_EQ(anariDeviceGetProcAddress(device, "anariCustomFunction"), nullptr);
  EXPECT_EQ(anariDeviceGetProcAddress(device, nullptr), nullptr);
}

// A kind of object, given as a function that creates one on the device passed in.
struct ObjectKind
{
  const char *label;
  // Returns the generic handle type, so that one test body can handle every kind.
  ANARIObject (*create)(ANARIDevice);
};

// Names the case in test listings.
void PrintTo(const ObjectKind &c, std::ostream *out)
{
  *out << c.label;
}

class ObjectProperty : public CaptureFixture,
                       public ::testing::WithParamInterface<ObjectKind>
{
};

TEST_P(ObjectProperty, ObjectsAnswerNoPropertyAndLeaveTheDestination)
{
  ANARIObject object = GetParam().create(device);
  ASSERT_NE(object, nullptr);
  // Gives the object a parameter with the very name queried below: setting a parameter must not
  // make it readable as a property.
  anariSetParameter(device, object, "name", ANARI_STRING, "thing");
  anariCommitParameters(device, object);

  // Waiting must make no difference: the answer is 0 before and after pending commits have been
  // applied.
  for (ANARIWaitMask wait : {ANARI_NO_WAIT, ANARI_WAIT}) {
    unsigned char memory[16];
    std::memset(memory, 0xab, sizeof(memory));
    EXPECT_EQ(anariGetProperty(device, object, "name", ANARI_STRING, memory,
                               sizeof(memory), wait),
              0);
    // Asks for a property under a different name and type, which the object has to refuse just
    // like its own parameter's name.
    EXPECT_EQ(anariGetProperty(device, object, "valid", ANARI_BOOL, memory,
                               sizeof(memory), wait),
              0);
    // Nothing measurable: no bounds either.
    float box[6];
    std::memset(box, 0xab, sizeof(box));
    EXPECT_EQ(anariGetProperty(device, object, "bounds", ANARI_FLOAT32_BOX3,
                               box, sizeof(box), wait),
              0);
    std::memcpy(memory, box, sizeof(memory));
    for (unsigned char byte : memory)
      ASSERT_EQ(byte, 0xab);
  }
  anariRelease(device, object);
  // Creating, committing and querying must stay silent, even for the rows with an unknown or a
  // null subtype.
  EXPECT_TRUE(messagesUpTo(ANARI_SEVERITY_WARNING).empty());
}

INSTANTIATE_TEST_SUITE_P(
    AllKinds, ObjectProperty,
    ::testing::Values(ObjectKind{"camera",
                                 [](ANARIDevice d) -> ANARIObject {
                                   // The explicit return type is required: a lambda returning
                                   // ANARICamera would not convert to a pointer to a function
                                   // returning ANARIObject.
                                   return anariNewCamera(d, "perspective");
                                 }},
                      ObjectKind{"geometry",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewGeometry(d, "sphere");
                                 }},
                      ObjectKind{"group",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewGroup(d);
                                 }},
                      ObjectKind{"instance",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewInstance(d, "transform");
                                 }},
                      ObjectKind{"light",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewLight(d, "point");
                                 }},
                      ObjectKind{"material",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewMaterial(d, "matte");
                                 }},
                      ObjectKind{"renderer",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewRenderer(d, "default");
                                 }},
                      ObjectKind{"sampler",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewSampler(d, "image2D");
                                 }},
                      ObjectKind{"spatialField",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewSpatialField(
                                       d, "structuredRegular");
                                 }},
                      ObjectKind{"surface",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewSurface(d);
                                 }},
                      ObjectKind{"volume",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewVolume(d,
                                                         "transferFunction1D");
                                 }},
                      ObjectKind{"world",
                                 [](ANARIDevice d) -> ANARIObject {
                                   return anariNewWorld(d);
                                 }},
                      ObjectKind{"unknown subtype",
                                 [](ANARIDevice d) -> ANARIObject {
                                   // Not a misspelling to correct: "spheres" differs from the
                                   // known "sphere" and must still give an object, not null.
                                   return anariNewGeometry(d, "spheres");
                                 }},
                      ObjectKind{"null subtype",
                                 [](ANARIDevice d) -> ANARIObject {
                                   // A null subtype also has to give a usable object, since the
                                   // test body asserts that the handle is not null.
                                   return anariNewLight(d, nullptr);
                                 }}),
    [](const ::testing::TestParamInfo<ObjectKind> &info) {
      std::string name = info.param.label;
      // Spaces are not allowed in test names, so "null subtype" is listed as "null_subtype".
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

} // namespace
