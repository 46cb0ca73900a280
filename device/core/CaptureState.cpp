#include "core/CaptureState.h"

#include <algorithm>

namespace capture_device {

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

static_assert(static_cast<size_t>(CallIndex::UnsetParameter) + 1 ==
                  callIndexCount,
              "every call index needs a counter and a name");

CaptureState::CaptureState(ANARIDevice d) : helium::BaseGlobalDeviceState(d)
{
  device = d;
}

CallCounts CaptureState::callCounts() const
{
  CallCounts counts;
  for (size_t i = 0; i < callIndexCount; ++i) {
    // Each counter is read on its own: under concurrent calls the result
    // shows every counter as it was at the moment it was read.
    const uint64_t n = callCounters[i].load(std::memory_order_relaxed);
    if (n != 0)
      counts.emplace_back(callNames[i], n);
  }
  std::sort(counts.begin(), counts.end());
  return counts;
}

} // namespace capture_device
