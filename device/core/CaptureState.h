#pragma once

// The per-device state: settings taken at device commits, the extension list
// the device reports, frame numbering and one counter per ANARI API function.

#include <helium/BaseGlobalDeviceState.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace capture_device {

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

struct CaptureState : public helium::BaseGlobalDeviceState
{
  explicit CaptureState(ANARIDevice device);

  // Non-zero counters with their API names, ascending by name.
  CallCounts callCounts() const;

  void countCall(CallIndex call)
  {
    callCounters[static_cast<size_t>(call)].fetch_add(
        1, std::memory_order_relaxed);
  }

  // Written at device commits (under helium's device lock), read by the frame
  // at render time.
  uint32_t inlineArrayLimit{64};
  std::string captureDir;
  std::vector<std::string> extensions; // sorted, no duplicates
  // Pointers into `extensions` plus a terminating null: the answer to the
  // device property "extension", valid until the next device commit.
  std::vector<const char *> extensionList;
  ANARIDevice device{nullptr};
  std::atomic<uint32_t> frameCounter{0};
  std::array<std::atomic<uint64_t>, callIndexCount> callCounters{};

  static const char *const callNames[callIndexCount];
};

} // namespace capture_device
