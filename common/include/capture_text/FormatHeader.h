#pragma once

// The first line of every capture: the magic text and the format version,
// "anari-capture 2".

#include <string_view>

namespace capture_text {

inline constexpr std::string_view kCaptureMagic = "anari-capture ";
// The version the device writes, the newest a reader takes.
inline constexpr int kCaptureVersion = 2;
// The oldest version a reader still takes.
inline constexpr int kOldestCaptureVersion = 1;

} // namespace capture_text
