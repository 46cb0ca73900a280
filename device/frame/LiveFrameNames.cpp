/*
 * Two maps, stem to frame and frame to stem, change together under one mutex, so that either side
 * can be looked up directly.
 */
#include "frame/LiveFrameNames.h"

namespace capture_device {

bool LiveFrameNames::claim(const std::string &stem, const void *frame)
{
  std::lock_guard<std::mutex> lock(mutex);
  const auto previous = held.find(frame);
  if (previous != held.end()) {
    if (previous->second == stem)
      return true;
    holders.erase(previous->second);
    held.erase(previous);
  }
  // emplace never overwrites, so the first holder keeps the stem, and held is filled only after
  // success.
  if (!holders.emplace(stem, frame).second)
    return false;
  held.emplace(frame, stem);
  return true;
}

void LiveFrameNames::release(const void *frame)
{
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = held.find(frame);
  if (found == held.end())
    return;
  holders.erase(found->second);
  held.erase(found);
}

} // namespace capture_device
