#pragma once

// The file stem a frame's name gives its captures: one safe file name in the
// capture directory, whatever the name holds.

#include <string>
#include <string_view>

namespace capture_device {

// At most this many bytes of a name are kept, so that a capture's file name
// and its temporary one stay within the file system's limit.
constexpr size_t maxCaptureStemBytes = 128;

// Every character but ASCII letters, digits, '.', '_' and '-' becomes one
// '_' (each byte of a sequence that is not UTF-8), and so does a leading
// '.'; empty for an empty name.
std::string captureStemOf(std::string_view name);

} // namespace capture_device
