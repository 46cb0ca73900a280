#pragma once

// Which device of this process last wrote each capture file. Every device
// numbers its frames from 0, so two devices that share a capture directory
// write the same file names and replace each other's captures.

#include <cstdint>
#include <string>

namespace capture_device {

// A number for a new device, never given to another device of the process.
uint64_t newDeviceSerial();

// Records that the device `serial` wrote the capture at path; true when a
// different device of this process had written the file before.
bool replacedAnotherDevicesCapture(const std::string &path, uint64_t serial);

} // namespace capture_device
