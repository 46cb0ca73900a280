/*
 * Settles each choice by asking the device parameter first and the environment only where no
 * parameter of the expected type is set, then parses the render list that won.
 */
#include "frame/RecordingChoices.h"

#include "frame/CaptureMessages.h"

#include <helium/utility/ParameterizedObject.h>

#include <cstdlib>
#include <cstring>

namespace capture_device {

namespace {

bool choice(const helium::ParameterizedObject &device, const char *parameter,
            const char *variable)
{
  // A parameter set to false returns here too, so it overrules a variable set to 1.
  if (device.hasParam(parameter, ANARI_BOOL))
    return device.getParam<bool>(parameter, false);
  const char *value = std::getenv(variable);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace

RecordingChoices readRecordingChoices(const helium::ParameterizedObject &device)
{
  RecordingChoices choices;
  choices.onChange =
      choice(device, "captureOnChange", "ANARI_CAPTURE_ON_CHANGE");
  choices.images = choice(device, "captureImages", "ANARI_CAPTURE_IMAGES");

  std::string list;
  const char *source = "captureRenders";
  // An empty string parameter also hides the variable, and then selects every render.
  if (device.hasParam("captureRenders", ANARI_STRING)) {
    list = device.getParamString("captureRenders", "");
  } else if (const char *value = std::getenv("ANARI_CAPTURE_RENDERS")) {
    list = value;
    source = "ANARI_CAPTURE_RENDERS";
  }
  if (list.empty())
    return choices; // every render
  // After a malformed list, renders keeps its default, which selects every render.
  if (auto selection = RenderSelection::parse(list))
    choices.renders = std::move(*selection);
  else
    choices.malformedList = malformedRenderListMessage(source, list);
  return choices;
}

} // namespace capture_device
