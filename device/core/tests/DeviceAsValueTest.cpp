// A device handle where an object belongs (a parameter value, an element
// of an object array) is refused with a warning the application sees:
// helium would count references on it as on an object and corrupt the
// device.

#include "CaptureReading.h"

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

namespace {

using capture_testing::CaptureReading;

// One way of passing a device where an object is expected, with the warning and the capture text
// that must result.
struct DeviceRoute
{
  const char *label;
  // Hands a device to `renderer` by one route; returns the array it made,
  // if any, for the caller to release.
  std::function<ANARIArray1D(ANARIDevice self, ANARIDevice other,
                             ANARIRenderer renderer)>
      hand;
  // Only a part of the message, so the rest of its wording may change without breaking the test.
  const char *warningPart;
  const char *captured; // the renderer's block in the capture
};

void PrintTo(const DeviceRoute &c, std::ostream *out)
{
  *out << c.label;
}

class DeviceAsValue : public CaptureReading,
                      public ::testing::WithParamInterface<DeviceRoute>
{
};

TEST_P(DeviceAsValue, IsRefusedWithAWarning)
{
  // A second device from the same library, for the routes that pass a device other than the one
  // being called.
  ANARIDevice other = anariNewDevice(library, "default");
  ANARIRenderer renderer = anariNewRenderer(device, "default");
  // The route runs before the renderer is committed, so whatever it managed to set is part of that
  // commit and reaches the capture.
  ANARIArray1D made = GetParam().hand(device, other, renderer);
  anariCommitParameters(device, renderer);
  ANARIFrame frame = anariNewFrame(device);
  anariSetParameter(device, frame, "renderer", ANARI_RENDERER, &renderer);
  const std::string capture = render(frame);

  const auto warnings = messagesUpTo(ANARI_SEVERITY_WARNING);
  // Exactly one: neither the commit nor the render may repeat the warning or add another. The
  // check also guards the access to warnings[0].
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].text.find(GetParam().warningPart), std::string::npos)
      << warnings[0].text;
  EXPECT_NE(capture.find(GetParam().captured), std::string::npos) << capture;

  // Null for routes that made no array or whose array was refused.
  if (made)
    anariRelease(device, made);
  anariRelease(device, frame);
  anariRelease(device, renderer);
  // A device is released by passing it as its own object. This one goes last, after the objects
  // that were offered its handle.
  anariRelease(other, other);
}

// Puts `value` next to a valid surface in a mapped array and sets that array on the renderer. The
// caller owns the returned reference.
ANARIArray1D viaMap(ANARIDevice d, ANARIDevice value, ANARIRenderer r)
{
  // No application memory is given, so the device provides the storage that is mapped below.
  ANARIArray1D a =
      anariNewArray1D(d, nullptr, nullptr, nullptr, ANARI_OBJECT, 2);
  ANARISurface s = anariNewSurface(d);
  auto *handles = static_cast<ANARIObject *>(anariMapArray(d, a));
  // The valid neighbour shows that only the offending element is replaced: the capture lists
  // surface@0, then null.
  handles[0] = s;
  // A plain memory write, which the device can't see as a call; it can look at the handle only
  // once the array is unmapped.
  handles[1] = value;
  anariUnmapArray(d, a);
  anariRelease(d, s); // the array keeps it
  anariSetParameter(d, r, "objects", ANARI_ARRAY1D, &a);
  return a;
}

// With no prefix given here, the tests are listed under DeviceAsValue alone.
INSTANTIATE_TEST_SUITE_P(
    , DeviceAsValue,
    ::testing::Values(
        DeviceRoute{"thisDeviceAsParameter",
                    [](ANARIDevice d, ANARIDevice, ANARIRenderer r) {
                      // The generic object type, while the next route claims a specific one. Both
                      // are refused, and the renderer's block stays empty because nothing was
                      // stored.
                      anariSetParameter(d, r, "self", ANARI_OBJECT, &d);
                      return ANARIArray1D(nullptr);
                    },
                    "parameter 'self' ignored: a device cannot be",
                    "\nrenderer@0 \"default\" {\n}\n"},
        DeviceRoute{"anotherDeviceAsParameter",
                    [](ANARIDevice d, ANARIDevice other, ANARIRenderer r) {
                      anariSetParameter(d, r, "other", ANARI_GEOMETRY, &other);
                      return ANARIArray1D(nullptr);
                    },
                    "parameter 'other' ignored: a device cannot be",
                    "\nrenderer@0 \"default\" {\n}\n"},
        DeviceRoute{"deviceInSharedArray",
                    [](ANARIDevice d, ANARIDevice, ANARIRenderer) {
                      // The array would share this memory rather than copy it, so it has to
                      // outlive the lambda; hence static.
                      static ANARIObject handles[2];
                      // A null element is acceptable, so the warning must name element 1, not
                      // element 0.
                      handles[0] = nullptr;
                      handles[1] = d;
                      ANARIArray1D a = anariNewArray1D(
                          d, handles, nullptr, nullptr, ANARI_OBJECT, 2);
                      // Unlike the mapped routes, where one element becomes null, here the whole
                      // array is refused.
                      EXPECT_EQ(a, nullptr);
                      return a;
                    },
                    "array not created: its element 1 is a device",
                    "\nrenderer@0 \"default\" {\n}\n"},
        DeviceRoute{"thisDeviceMappedIntoAnArray",
                    [](ANARIDevice d, ANARIDevice, ANARIRenderer r) {
                      return viaMap(d, d, r);
                    },
                    "array element 1 set to null",
                    "  data [\n    surface@0\n    null\n  ]\n"},
        DeviceRoute{"anotherDeviceMappedIntoAnArray",
                    [](ANARIDevice d, ANARIDevice other, ANARIRenderer r) {
                      return viaMap(d, other, r);
                    },
                    "array element 1 set to null",
                    "  data [\n    surface@0\n    null\n  ]\n"},
        DeviceRoute{"deviceInAParameterArray",
                    [](ANARIDevice d, ANARIDevice, ANARIRenderer r) {
                      // The call requires somewhere to put the stride, but with a single element
                      // it is not needed to find anything.
                      uint64_t stride = 0;
                      auto *handles =
                          static_cast<ANARIObject *>(anariMapParameterArray1D(
                              d, r, "objects", ANARI_OBJECT, 1, &stride));
                      handles[0] = d;
                      anariUnmapParameterArray(d, r, "objects");
                      // The application never gets a handle to a parameter array, so there is
                      // nothing for the caller to release.
                      return ANARIArray1D(nullptr);
                    },
                    "array element 0 set to null",
                    "  data [\n    null\n  ]\n"}),
    [](const ::testing::TestParamInfo<DeviceRoute> &info) {
      // The labels hold letters only and can serve as test names unchanged.
      return std::string(info.param.label);
    });

} // namespace
