#pragma once

// The texts of the messages about choosing, naming and picturing captures,
// one function each.

#include <string>
#include <string_view>

namespace capture_device {

// A render list that does not parse; source names the parameter or the
// environment variable it came from.
std::string malformedRenderListMessage(std::string_view source,
                                       std::string_view list);

// A frame named as another live frame of the device is.
std::string duplicateFrameNameMessage(std::string_view name,
                                      std::string_view positionalStem);

// A capture written without its picture, and why.
std::string noCaptureImageMessage(std::string_view capture,
                                  std::string_view reason);

} // namespace capture_device
