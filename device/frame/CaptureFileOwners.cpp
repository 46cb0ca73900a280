/*
 * Numbers the devices of the process and remembers, under one lock, which number last wrote each
 * capture path.
 */
#include "frame/CaptureFileOwners.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace capture_device {

uint64_t newDeviceSerial()
{
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1);
}

bool replacedAnotherDevicesCapture(const std::string &path, uint64_t serial)
{
  namespace fs = std::filesystem;
  // One name for one file, however the directory was spelled.
  std::error_code error;
  fs::path key = fs::weakly_canonical(path, error);
  if (error)
    key = fs::absolute(path, error).lexically_normal();

  static std::mutex mutex;
  static std::unordered_map<std::string, uint64_t> writers;
  std::lock_guard<std::mutex> lock(mutex);
  // A path not seen before starts at 0, which no device has since serials start at 1. Writes by 1,
  // 2, 2 thus return false, true, false.
  uint64_t &writer = writers[key.string()];
  const bool replaced = writer != 0 && writer != serial;
  writer = serial;
  return replaced;
}

} // namespace capture_device
