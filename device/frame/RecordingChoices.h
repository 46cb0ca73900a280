#pragma once

// The device's choices of what a render records beside its capture: which
// renders are captured, whether an unchanged scene is captured again and
// whether each capture gets its picture. Taken at each device commit from
// the device parameters, or where one is not set, from the environment.

#include "frame/RenderSelection.h"

#include <string>

namespace helium {
class ParameterizedObject;
}

namespace capture_device {

struct RecordingChoices
{
  RenderSelection renders;
  // A selected render whose capture equals, call counts aside, the
  // frame's last one writes nothing.
  bool onChange{false};
  // Each capture written gets the frame's color channel beside it as PNG.
  bool images{false};
  // Why the render list was not used, for a warning; empty when it was.
  std::string malformedList;
};

// captureRenders (ANARI_STRING) or ANARI_CAPTURE_RENDERS, captureOnChange
// (ANARI_BOOL) or ANARI_CAPTURE_ON_CHANGE=1, captureImages (ANARI_BOOL) or
// ANARI_CAPTURE_IMAGES=1. A parameter of another type counts as not set.
RecordingChoices
readRecordingChoices(const helium::ParameterizedObject &device);

} // namespace capture_device
