// The device's "extensions" setting: what the device reports after the
// application sets, retypes or removes it, and when the change takes effect.

#include "CaptureFixture.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using capture_testing::CaptureFixture;

// Reads back the list the device reports under "extension"; the parameter that feeds it is named
// "extensions". The strings are copied out, so a result stays valid whatever later calls do to the
// device's list. A refused query gives a one-element marker list, which keeps "no answer" apart
// from an answered empty list.
std::vector<std::string> extensionProperty(ANARIDevice d)
{
  const char *const *list = nullptr;
  if (!anariGetProperty(d, d, "extension", ANARI_STRING_LIST, &list,
                        sizeof(list), ANARI_NO_WAIT))
    return {"<not answered>"};
  std::vector<std::string> out;
  // A null list and a list holding just its terminator both come out as an empty vector.
  for (; list && *list; ++list)
    out.emplace_back(*list);
  return out;
}

// The default: the library's declared list, sorted.
std::vector<std::string> declaredSorted(ANARILibrary library)
{
  std::vector<std::string> out;
  for (const char **e = anariGetDeviceExtensions(library, "default"); e && *e;
       ++e)
    out.emplace_back(*e);
  std::sort(out.begin(), out.end());
  return out;
}

struct ExtensionsCase
{
  const char *label;
  void (*apply)(ANARIDevice);
  std::vector<std::string> expected; // empty with useDefault
  // Needed because an empty list is a real outcome of its own: "empty list" expects {}, while
  // "wrong type" expects the default.
  bool useDefault;
};

// Names the case in test listings.
void PrintTo(const ExtensionsCase &c, std::ostream *out)
{
  *out << c.label;
}

class ExtensionsSetting : public CaptureFixture,
                          public ::testing::WithParamInterface<ExtensionsCase>
{
};

TEST_P(ExtensionsSetting, IsReportedSortedWithoutDuplicates)
{
  GetParam().apply(device);
  anariCommitParameters(device, device);
  const std::vector<std::string> names = extensionProperty(device);
  if (GetParam().useDefault) {
    // Pins the size first, so that two lists that are both empty cannot pass as equal. A change in
    // the number of declared extensions has to be matched here and in
    // TakeEffectOnlyAtTheDeviceCommit.
    ASSERT_EQ(names.size(), 55u);
    EXPECT_EQ(names, declaredSorted(library));
  } else {
    EXPECT_EQ(names, GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtensionsSetting,
    ::testing::Values(
        ExtensionsCase{"duplicates",
                       [](ANARIDevice d) {
                         const char *list[] = {"b", "a", "b", nullptr};
                         anariSetParameter(d, d, "extensions",
                                           ANARI_STRING_LIST, list);
                       },
                       {"a", "b"},
                       false},
        ExtensionsCase{"byte order",
                       [](ANARIDevice d) {
                         // By byte value A is 0x41, B 0x42, _ 0x5F, a 0x61 and b 0x62, so the
                         // underscore lands between the capitals and the small letters. An order
                         // that ignores case would give another result.
                         const char *list[] = {"b", "_", "B",
                                               "a", "A", nullptr};
                         anariSetParameter(d, d, "extensions",
                                           ANARI_STRING_LIST, list);
                       },
                       {"A", "B", "_", "a", "b"},
                       false},
        ExtensionsCase{"empty list",
                       [](ANARIDevice d) {
                         // Only the terminator: a list that is set but empty is reported as empty
                         // and does not fall back to the default.
                         const char *list[] = {nullptr};
                         anariSetParameter(d, d, "extensions",
                                           ANARI_STRING_LIST, list);
                       },
                       {},
                       false},
        ExtensionsCase{"wrong type",
                       [](ANARIDevice d) {
                         // A value of type ANARI_STRING counts as if nothing had been set, so the
                         // default is expected and not a list holding "a".
                         anariSetParameter(d, d, "extensions", ANARI_STRING,
                                           "a");
                       },
                       {},
                       true},
        ExtensionsCase{"unset again",
                       [](ANARIDevice d) {
                         const char *list[] = {"a", nullptr};
                         anariSetParameter(d, d, "extensions",
                                           ANARI_STRING_LIST, list);
                         // The list has to take effect before it is unset; without this commit the
                         // case would only show a value that was dropped while still pending.
                         anariCommitParameters(d, d);
                         anariUnsetParameter(d, d, "extensions");
                       },
                       {},
                       true},
        ExtensionsCase{"all unset again",
                       [](ANARIDevice d) {
                         const char *list[] = {"a", nullptr};
                         anariSetParameter(d, d, "extensions",
                                           ANARI_STRING_LIST, list);
                         anariCommitParameters(d, d);
                         anariUnsetAllParameters(d, d);
                       },
                       {},
                       true}),
    [](const ::testing::TestParamInfo<ExtensionsCase> &info) {
      // GoogleTest allows no spaces in test names, so "byte order" becomes "byte_order".
      std::string name = info.param.label;
      for (char &c : name)
        c = c == ' ' ? '_' : c;
      return name;
    });

using DeviceSettings = CaptureFixture;

TEST_F(DeviceSettings, TakeEffectOnlyAtTheDeviceCommit)
{
  const char *list[] = {"only", nullptr};
  anariSetParameter(device, device, "extensions", ANARI_STRING_LIST, list);
  EXPECT_EQ(extensionProperty(device).size(), 55u);

  anariCommitParameters(device, device);
  EXPECT_EQ(extensionProperty(device), std::vector<std::string>{"only"});

  // The answer is the device's own copy, not the application's memory.
  list[0] = "changed";
  EXPECT_EQ(extensionProperty(device), std::vector<std::string>{"only"});
}

TEST_F(DeviceSettings, StatusCallbackSettingsStillReachHelium)
{
  // Unmapping an array that is not mapped makes helium warn.
  ANARIArray1D array =
      anariNewArray1D(device, nullptr, nullptr, nullptr, ANARI_FLOAT32, 4);
  anariUnmapArray(device, array);
  // Shows that the warning does arrive while the callback is in place; without this, the empty
  // result at the end would prove nothing.
  EXPECT_EQ(messagesUpTo(ANARI_SEVERITY_WARNING).size(), 1u);

  // The device's own commit passes the status callback settings on: with the
  // callback removed, messages stop arriving.
  ANARIStatusCallback none = nullptr;
  // The value is passed by address, so this sets a callback that is null rather than passing no
  // value.
  anariSetParameter(device, device, "statusCallback", ANARI_STATUS_CALLBACK,
                    &none);
  anariCommitParameters(device, device);
  // Drops the first warning, so that only the second unmap can add a message before the check.
  clearMessages();
  anariUnmapArray(device, array);
  EXPECT_TRUE(allMessages().empty());
  anariRelease(device, array);
}

} // namespace
