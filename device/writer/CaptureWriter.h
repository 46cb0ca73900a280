#pragma once

// Turns the object graph reachable from a frame into the text of a capture
// file, the blobs it names and the warnings raised on the way. A writer is
// used for one render: construct, call writeCapture once, discard.

#include "BlobCache.h"
#include "PointerIndex.h"
#include "capture_text/InlineLimit.h"
#include "capture_text/TypeRows.h"

#include <anari/anari.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace helium {
struct Array;
struct BaseObject;
} // namespace helium

namespace capture_device {

class CommittedParams;
class CommittedValue;
class DraftFile;
struct ArrayContents;

struct CaptureSettings
{
  uint64_t inlineArrayLimit{capture_text::kDefaultInlineArrayLimit};
  std::vector<std::string> extensions;                 // sorted, no duplicates
  std::vector<std::pair<std::string, uint64_t>> calls; // sorted by name
  // Copy the bytes of every blob read in this render (CaptureResult::copies),
  // beside the hash, for a capture that no file will hold.
  bool copyBlobs{false};
  // When not empty, the bytes of every blob read in this render are written
  // into a draft file in this directory while the hash runs
  // (BlobBytes::file), so that a new blob costs one pass over its bytes.
  std::string blobDirectory;
};

// The bytes of a blob where they lie: in the array's memory, valid until
// the array changes, so only for the render that wrote the capture.
struct BlobBytes
{
  const uint8_t *data{nullptr};
  uint64_t size{0};
  // With CaptureSettings::blobDirectory: the blob's bytes in a draft file
  // there, or null when none was written.
  std::shared_ptr<DraftFile> file;
};

struct CaptureResult
{
  std::string text;
  std::map<std::string, BlobBytes> blobs;
  // With CaptureSettings::copyBlobs: the bytes of the blobs whose arrays
  // were read in this render (not those taken from the cache).
  std::map<std::string, std::vector<uint8_t>> copies;
  std::vector<std::string> warnings;
};

// One collected object: what the walk learnt of it, so that the text
// needs no second look-up.
struct WriterNode
{
  const CommittedParams *committed{nullptr};
  const helium::Array *array{nullptr};
  ANARIDataType type{ANARI_UNKNOWN};
  uint32_t ordinal{0};
  // Its parameters by name: sortedParams[firstParam, firstParam + count).
  uint32_t firstParam{0};
  uint32_t paramCount{0};
  // The nodes of the objects it refers to, in the order the walk follows
  // them: targets[firstTarget, ...).
  uint32_t firstTarget{0};
  uint32_t targetCount{0};
  // A large array's "min", "max" and "blob" lines: blobLines[blobLines],
  // or none when out of range.
  uint32_t blobLines{UINT32_MAX};
};

// The writer's working memory, kept by a frame from one render to the next
// so that a large capture does not allocate and fault in its buffers anew.
struct WriterScratch
{
  std::vector<WriterNode> nodes;
  std::vector<const std::pair<std::string, CommittedValue> *> sortedParams;
  std::vector<uint32_t> targets;
  PointerIndex nodeOf;
  std::vector<std::string> blobLines;
  std::string text; // the buffer the next capture text is written into
  // Type, subtype and parameter names and types of objects the definitions
  // had nothing to warn about: an object of the same kind needs no check.
  // Kept across renders; the definitions never change.
  std::unordered_set<std::string> cleanKinds;

  void clear(); // all but the clean kinds
};

class CaptureWriter
{
public:
  // With a cache, arrays unchanged since the render that filled it are not
  // read again.
  explicit CaptureWriter(const CaptureSettings &settings,
                         BlobCache *cache = nullptr,
                         WriterScratch *scratch = nullptr);

  CaptureResult writeCapture(helium::BaseObject *frame);

private:
  using Param = std::pair<std::string, CommittedValue>;
  using Node = WriterNode;

  // Numbers o and everything reachable from it, depth first in pre-order.
  void collectObject(helium::BaseObject *o);
  uint32_t nextOrdinal(ANARIDataType type);
  // Appends the objects node refers to, in the order the walk follows them.
  void referencedObjects(const Node &node,
                         std::vector<helium::BaseObject *> &next) const;
  // The blob lines of an array node that goes to a blob.
  void prepareBlob(Node &node);

  // What writing a run of object blocks gives.
  struct BlockOut
  {
    std::string text;
    std::vector<std::string> warnings;
    std::unordered_set<std::string> cleanKinds; // found in this run
    std::string kindKey;
  };

  void writeBlocks();
  // The write functions only read the writer's state, so that runs of
  // blocks can be written on several threads.
  void writeObject(BlockOut &out, const Node &node) const;
  void checkParameters(BlockOut &out, const Node &node) const;
  void writeArray(BlockOut &out, const Node &node) const;
  void writeParameterValue(BlockOut &out, const Node &node,
                           const CommittedValue &value,
                           uint32_t &targetsTaken) const;
  void appendId(BlockOut &out, const Node &node) const;
  // Appends the ID of the next object node refers to.
  void appendTarget(BlockOut &out, const Node &node, uint32_t &taken) const;
  std::string idText(const Node &node) const;

  const CaptureSettings &settings;
  BlobCache *cache;
  std::string text;
  std::map<std::string, BlobBytes> blobs;
  std::map<std::string, std::vector<uint8_t>> copies;
  std::vector<std::string> warnings;
  WriterScratch ownScratch;
  WriterScratch &work;
  std::array<uint32_t, capture_text::typeRowCount> rowTypeCounters{};
  std::map<int, uint32_t> otherTypeCounters;
};

} // namespace capture_device
