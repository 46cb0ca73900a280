#pragma once

// The per-device state: settings taken at device commits, the extension list
// the device reports, frame numbering and one counter per ANARI API function.

#include "capture_text/InlineLimit.h"
#include "core/CallCounters.h"
#include "core/RecordedObjects.h"
#include "core/SceneGate.h"
#include "frame/LiveFrameNames.h"
#include "frame/RecordingChoices.h"

#include <helium/BaseGlobalDeviceState.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace capture_device {

class WrappedDevice;

// One counter per API function that reaches the device, in byte-wise order
// of the function names (the order of CaptureState::callNames).
enum class CallIndex : uint8_t
{
  CommitParameters,
  DeviceGetProcAddress,
  DiscardFrame,
  FrameReady,
  GetObjectInfo,
  GetObjectSubtypes,
  GetParameterInfo,
  GetProperty,
  MapArray,
  MapFrame,
  MapParameterArray1D,
  MapParameterArray2D,
  MapParameterArray3D,
  NewArray1D,
  NewArray2D,
  NewArray3D,
  NewCamera,
  NewFrame,
  NewGeometry,
  NewGroup,
  NewInstance,
  NewLight,
  NewMaterial,
  NewObject,
  NewRenderer,
  NewSampler,
  NewSpatialField,
  NewSurface,
  NewVolume,
  NewWorld,
  Release,
  RenderFrame,
  Retain,
  SetParameter,
  UnmapArray,
  UnmapFrame,
  UnmapParameterArray,
  UnsetAllParameters,
  UnsetParameter,
};

constexpr size_t callIndexCount = 39;

using CallCounts = std::vector<std::pair<std::string, uint64_t>>;

// The settings of one device commit. Never changed once published: a device
// commit publishes a new one, so a render that took the settings keeps one
// consistent set however many commits run meanwhile on other threads.
struct DeviceSettings
{
  uint32_t inlineArrayLimit{capture_text::kDefaultInlineArrayLimit};
  std::string captureDir;
  std::vector<std::string> extensions; // sorted, no duplicates
  // Pointers into `extensions` plus a terminating null: the answer to the
  // device property "extension".
  std::vector<const char *> extensionList;
  RecordingChoices recording;
};

// The status callback parameters of the device as its last commit that
// passed them on to helium saw them.
struct StatusCallbackSetting
{
  bool callbackSet{false};
  ANARIStatusCallback callback{nullptr};
  bool userDataSet{false};
  const void *userData{nullptr};

  bool operator!=(const StatusCallbackSetting &other) const
  {
    return callbackSet != other.callbackSet || callback != other.callback ||
           userDataSet != other.userDataSet || userData != other.userData;
  }
};

struct CaptureState : public helium::BaseGlobalDeviceState
{
  explicit CaptureState(ANARIDevice device);
  ~CaptureState() override;

  // The handle last found to be a live frame, so that a frame loop's calls
  // need not ask its type each time; a frame clears it when it goes.
  std::atomic<const void *> lastFrame{nullptr};

  // Non-zero counters with their API names, ascending by name.
  CallCounts callCounts() const;

  void countCall(CallIndex call)
  {
    callCounters.add(static_cast<size_t>(call));
  }

  // The settings of the last device commit.
  std::shared_ptr<const DeviceSettings> settings() const;
  void publishSettings(std::shared_ptr<const DeviceSettings> next);
  // Grows at every publication, so that a render can tell without a lock
  // whether the settings it kept are still the current ones.
  std::atomic<uint64_t> settingsVersion{0};
  // The extension list of the current settings; it stays valid as long as
  // the device, since applications may read it while another thread commits.
  const char *const *answeredExtensionList();

  ANARIDevice device{nullptr};
  // Tells this device's capture files from those of the process's others.
  const uint64_t serial;
  // Set by the first render that had no capture directory to write to.
  std::atomic<bool> toldCapturesStayInMemory{false};
  // Read and written by device commits only, under helium's device lock.
  StatusCallbackSetting statusCallback;
  bool statusCallbackTaken{false};
  // The malformed render list last warned about, so that it is told once.
  std::string warnedRenderList;
  std::atomic<uint32_t> frameCounter{0};
  CallCounters<callIndexCount> callCounters;
  // Keeps the snapshots and arrays a render reads from changing meanwhile.
  SceneGate sceneGate;
  RecordedObjects recorded;
  LiveFrameNames frameNames;
  // The device every call is passed on to, if any. Taken once and kept
  // until the device is released, so every call reads it without a lock.
  std::atomic<WrappedDevice *> wrapped{nullptr};
  std::unique_ptr<WrappedDevice> wrappedOwner;
  bool environmentRead{false};
  std::string failedWrappedLibrary;

  static const char *const callNames[callIndexCount];

private:
  mutable std::mutex settingsMutex;
  std::shared_ptr<const DeviceSettings> currentSettings;
  // Settings whose extension list was handed to the application.
  std::vector<std::shared_ptr<const DeviceSettings>> answeredSettings;
};

} // namespace capture_device
