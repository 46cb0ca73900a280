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
struct AnariAny;
struct BaseObject;
} // namespace helium

namespace capture_device {

struct CaptureSettings
{
  uint64_t inlineArrayLimit{64};
  std::vector<std::string> extensions;                 // sorted, no duplicates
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
  using Param = std::pair<std::string, helium::AnariAny>;

  // Numbers o and everything reachable from it, depth first in pre-order.
  void collectObject(helium::BaseObject *o);
  std::vector<const Param *> sortedParams(const helium::BaseObject *o) const;
  // The objects o refers to, in the order the walk follows them.
  std::vector<helium::BaseObject *>
  referencedObjects(const helium::BaseObject *o) const;

  void writeObject(helium::BaseObject *o);
  void writeArray(const std::string &id, const helium::BaseObject *o);
  void writeParameterValue(const helium::AnariAny &value);
  void writeStringList(const std::vector<std::string> &items);
  const std::string &idOf(const helium::BaseObject *o) const;

  static std::string blobName(int elementType, const uint64_t *sizes,
                              uint32_t dimensions, const void *data,
                              uint64_t bytes);

  const CaptureSettings &settings;
  std::string text;
  std::map<std::string, std::vector<uint8_t>> blobs;
  std::vector<std::string> warnings;
  std::vector<helium::BaseObject *> objects;
  std::unordered_map<const helium::BaseObject *, std::string> ids;
  std::map<int, uint32_t> typeCounters;
};

} // namespace capture_device
