/*
 * Keeps what a device's calls share: the current settings, the extension lists already handed out
 * and the call counters with their names. A commit publishes a whole new settings object, and
 * readers copy the shared pointer under the same mutex, so they hold the lock only briefly and
 * keep their set alive after a later commit.
 */
#include "core/CaptureState.h"

#include "frame/CaptureFileOwners.h"
#include "passthrough/WrappedDevice.h"

#include <algorithm>

namespace capture_device {

// Indexed by CallIndex, so both lists must keep the same order: GetProperty is 7, and entry 7 is
// "anariGetProperty".
const char *const CaptureState::callNames[callIndexCount] = {
    "anariCommitParameters",
    "anariDeviceGetProcAddress",
    "anariDiscardFrame",
    "anariFrameReady",
    "anariGetObjectInfo",
    "anariGetObjectSubtypes",
    "anariGetParameterInfo",
    "anariGetProperty",
    "anariMapArray",
    "anariMapFrame",
    "anariMapParameterArray1D",
    "anariMapParameterArray2D",
    "anariMapParameterArray3D",
    "anariNewArray1D",
    "anariNewArray2D",
    "anariNewArray3D",
    "anariNewCamera",
    "anariNewFrame",
    "anariNewGeometry",
    "anariNewGroup",
    "anariNewInstance",
    "anariNewLight",
    "anariNewMaterial",
    "anariNewObject",
    "anariNewRenderer",
    "anariNewSampler",
    "anariNewSpatialField",
    "anariNewSurface",
    "anariNewVolume",
    "anariNewWorld",
    "anariRelease",
    "anariRenderFrame",
    "anariRetain",
    "anariSetParameter",
    "anariUnmapArray",
    "anariUnmapFrame",
    "anariUnmapParameterArray",
    "anariUnsetAllParameters",
    "anariUnsetParameter",
};

// UnsetParameter is the last enumerator, 38, and 38 + 1 gives the 39 counters.
static_assert(static_cast<size_t>(CallIndex::UnsetParameter) + 1 ==
                  callIndexCount,
              "every call index needs a counter and a name");

CaptureState::CaptureState(ANARIDevice d)
    : helium::BaseGlobalDeviceState(d), serial(newDeviceSerial()),
      currentSettings(std::make_shared<const DeviceSettings>())
{
  device = d;
}

// Defined here because the header only forward-declares WrappedDevice, and destroying wrappedOwner
// needs the complete type.
CaptureState::~CaptureState() = default;

std::shared_ptr<const DeviceSettings> CaptureState::settings() const
{
  std::lock_guard<std::mutex> lock(settingsMutex);
  return currentSettings;
}

void CaptureState::publishSettings(std::shared_ptr<const DeviceSettings> next)
{
  std::lock_guard<std::mutex> lock(settingsMutex);
  currentSettings = std::move(next);
  // Raised after the pointer is replaced, so a reader that sees the new number and then calls
  // settings() gets these settings or later ones.
  settingsVersion.fetch_add(1, std::memory_order_release);
}

const char *const *CaptureState::answeredExtensionList()
{
  std::lock_guard<std::mutex> lock(settingsMutex);
  // Holding the settings keeps the returned pointers valid after the next commit. Comparing with
  // the last entry keeps repeated queries from growing the list: three queries between two commits
  // add one entry.
  if (answeredSettings.empty() || answeredSettings.back() != currentSettings)
    answeredSettings.push_back(currentSettings);
  return currentSettings->extensionList.data();
}

CallCounts CaptureState::callCounts() const
{
  CallCounts counts;
  for (size_t i = 0; i < callIndexCount; ++i) {
    // Each counter is summed on its own: under concurrent calls the result
    // shows every shard of it as it was at the moment it was read.
    const uint64_t n = callCounters.total(i);
    if (n != 0)
      counts.emplace_back(callNames[i], n);
  }
  std::sort(counts.begin(), counts.end());
  return counts;
}

} // namespace capture_device
