/*
 * Keeps one process-wide list of device handles behind a single mutex, so that devices on
 * different threads can register, unregister and look up handles. Handles are only compared as
 * addresses, not dereferenced, so testing an arbitrary pointer is harmless.
 */
#include "core/DeviceHandles.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace capture_device {

namespace {

std::mutex &handlesMutex()
{
  static std::mutex mutex;
  return mutex;
}

// Few devices live at once: a vector searched linearly.
std::vector<const void *> &liveDevices()
{
  static std::vector<const void *> devices;
  return devices;
}

} // namespace

void addDeviceHandle(const void *device)
{
  std::lock_guard<std::mutex> lock(handlesMutex());
  liveDevices().push_back(device);
}

void removeDeviceHandle(const void *device)
{
  std::lock_guard<std::mutex> lock(handlesMutex());
  auto &devices = liveDevices();
  devices.erase(std::remove(devices.begin(), devices.end(), device),
                devices.end());
}

size_t firstDeviceHandle(const void *const *handles, size_t n)
{
  std::lock_guard<std::mutex> lock(handlesMutex());
  const auto &devices = liveDevices();
  for (size_t i = 0; i < n; ++i) {
    // Null entries are skipped, so for {null, device} the answer is 1, and for a lone null it is
    // n.
    if (handles[i] &&
        std::find(devices.begin(), devices.end(), handles[i]) != devices.end())
      return i;
  }
  return n;
}

} // namespace capture_device
