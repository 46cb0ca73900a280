#pragma once

// The capture file stems the live frames of one device hold, so that two
// frames never write under one name.

#include <map>
#include <mutex>
#include <string>

namespace capture_device {

class LiveFrameNames
{
public:
  // Gives stem to frame, dropping what it held before; false, and nothing
  // held, when another frame holds stem.
  bool claim(const std::string &stem, const void *frame);
  // Drops what frame holds.
  void release(const void *frame);

private:
  std::mutex mutex;
  std::map<std::string, const void *> holders;
  std::map<const void *, std::string> held;
};

} // namespace capture_device
