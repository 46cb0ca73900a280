#pragma once

// The handles of the process's live capture devices. A device handle given
// where helium expects an object (a parameter value, an element of an
// object array) would be reference counted as an object, corrupting the
// device; the device recognizes such handles by this list and refuses them.

#include <cstddef>

namespace capture_device {

void addDeviceHandle(const void *device);
void removeDeviceHandle(const void *device);

// The index of the first of n handles that is a live capture device, or n.
size_t firstDeviceHandle(const void *const *handles, size_t n);

inline bool isDeviceHandle(const void *handle)
{
  return firstDeviceHandle(&handle, 1) == 0;
}

} // namespace capture_device
