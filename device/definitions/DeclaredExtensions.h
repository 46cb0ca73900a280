#pragma once

#include <cstddef>

namespace capture_device {

// The extensions the device declares, in their declared order (the order of
// the library's extension answer; definitions refer to an extension by its
// index here). Null-terminated.
extern const char *const declaredExtensions[];
constexpr size_t declaredExtensionCount = 55;

} // namespace capture_device
