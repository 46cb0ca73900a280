#pragma once

// Whether a new capture says something the frame's last one did not.

#include <string_view>

namespace capture_device {

// True when the two capture texts are the same but for their calls blocks.
bool sameCaptureButCalls(std::string_view a, std::string_view b);

} // namespace capture_device
