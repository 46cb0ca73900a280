#pragma once

// Turns the object graph reachable from a frame into the text of a capture
// file, the blobs it names and the warnings raised on the way. A writer is
// used for one render: construct, call writeCapture once, discard.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace helium {
struct BaseObject;
}

namespace capture_device {

struct CaptureSettings
{
  uint64_t inlineArrayLimit{64};
  std::vector<std::string> extensions; // sorted, no duplicates
  std::vector<std::pair<std::string, uint64_t>> calls; // sorted by name
};

struct CaptureResult
{
  std::string text;
  std::map<std::string, std::vector<uint8_t>> blobs;
  std::vector<std::string> warnings;
};

class CaptureWriter
{
 public:
  explicit CaptureWriter(const CaptureSettings &settings);

  CaptureResult writeCapture(helium::BaseObject *frame);

 private:
  // The walk and the block writers are private; see CaptureWriter.cpp.
  const CaptureSettings &settings;
  std::string text;
  std::map<std::string, std::vector<uint8_t>> blobs;
  std::vector<std::string> warnings;
  std::vector<helium::BaseObject *> objects;
  std::unordered_map<const helium::BaseObject *, std::string> ids;
  std::map<int, uint32_t> typeCounters;
};

} // namespace capture_device
