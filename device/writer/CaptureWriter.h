#pragma once

// Turns the object graph reachable from a frame into the text of a capture
// file, the blobs it names and the warnings raised on the way. A writer is
// used for one render: construct, call writeCapture once, discard.

#include "BlobCache.h"

#include <anari/anari.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace helium {
struct AnariAny;
struct Array;
struct BaseObject;
} // namespace helium

namespace capture_device {

class CommittedParams;
struct ArrayContents;

struct CaptureSettings
{
  uint64_t inlineArrayLimit{64};
  std::vector<std::string> extensions;                 // sorted, no duplicates
  std::vector<std::pair<std::string, uint64_t>> calls; // sorted by name
};

// The bytes of a blob where they lie: in the array's memory, valid until
// the array changes, so only for the render that wrote the capture.
struct BlobBytes
{
  const uint8_t *data{nullptr};
  uint64_t size{0};
};

struct CaptureResult
{
  std::string text;
  std::map<std::string, BlobBytes> blobs;
  std::vector<std::string> warnings;
};

class CaptureWriter
{
public:
  // With a cache, arrays unchanged since the render that filled it are not
  // read again.
  explicit CaptureWriter(const CaptureSettings &settings,
                         BlobCache *cache = nullptr);

  CaptureResult writeCapture(helium::BaseObject *frame);

private:
  using Param = std::pair<std::string, helium::AnariAny>;

  // One collected object: what the walk learnt of it, so that the text
  // needs no second look-up.
  struct Node
  {
    helium::BaseObject *object{nullptr};
    const CommittedParams *committed{nullptr};
    const helium::Array *array{nullptr};
    ANARIDataType type{ANARI_UNKNOWN};
    uint32_t ordinal{0};
    std::vector<const Param *> params; // by name
  };

  // Numbers o and everything reachable from it, depth first in pre-order.
  void collectObject(helium::BaseObject *o);
  uint32_t nextOrdinal(ANARIDataType type);
  // Appends the objects node refers to, in the order the walk follows them.
  void referencedObjects(const Node &node,
                         std::vector<helium::BaseObject *> &next) const;

  void writeObject(const Node &node);
  void writeArray(const Node &node);
  void writeBlob(const helium::Array &array, const ArrayContents &contents);
  void writeParameterValue(const helium::AnariAny &value);
  void writeStringList(const std::vector<std::string> &items);
  void appendId(const Node &node);
  void appendIdOf(const helium::BaseObject *o);
  std::string idText(const Node &node) const;

  const CaptureSettings &settings;
  BlobCache *cache;
  std::string text;
  std::map<std::string, BlobBytes> blobs;
  std::vector<std::string> warnings;
  std::vector<Node> nodes;
  std::unordered_map<const helium::BaseObject *, uint32_t> nodeOf;
  std::array<uint32_t, ANARI_WORLD - ANARI_LIBRARY + 1> objectTypeCounters{};
  std::map<int, uint32_t> otherTypeCounters;
};

} // namespace capture_device
