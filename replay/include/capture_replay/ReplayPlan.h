#pragma once

// A capture turned back into the scene it describes: every object with its
// type, subtype and parameters as values in memory, every array with its
// element bytes, in an order in which each object can be created after the
// objects it refers to. Both the replay onto a device and the emitted C
// program are made from it.

#include <anari/anari.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace capture_replay {

// Index of an object in Plan::objects; kNoObject for a null reference.
constexpr size_t kNoObject = static_cast<size_t>(-1);

enum class ValueForm
{
  Bytes,      // bytes: the value as it lies in memory
  String,     // text
  StringList, // strings
  Object      // object: an index into Plan::objects, or kNoObject for null
};

struct Value
{
  ANARIDataType type{ANARI_UNKNOWN};
  ValueForm form{ValueForm::Bytes};
  std::vector<uint8_t> bytes;
  std::string text;
  std::vector<std::string> strings;
  size_t object{kNoObject};
};

struct Parameter
{
  std::string name;
  Value value;
  // A reference back to an object that is still being built (a cycle): set
  // once every object exists.
  bool late{false};
};

struct ArrayData
{
  ANARIDataType elementType{ANARI_UNKNOWN};
  uint32_t dimensions{1};
  uint64_t sizes[3]{0, 0, 0};
  uint64_t count{0};    // product of the sizes
  std::string blobName; // empty when the elements were inline
  std::string blobPath; // the blob file it was checked against
  uint64_t blobBytes{0};
  // Element bytes: decoded inline data, or the blob's bytes, which arrays
  // with the same blob share; null when the blob was only checked.
  std::vector<uint8_t> inlineBytes;
  std::shared_ptr<const std::vector<uint8_t>> blob;
  // Object arrays: one index per element, kNoObject for null.
  std::vector<size_t> elements;
  // Elements that refer back to an object still being built: created null
  // and filled in once every object exists.
  std::vector<uint64_t> lateElements;
  bool mappedAtRender{false}; // the capture found it still mapped

  const uint8_t *data() const
  {
    return blob ? blob->data() : inlineBytes.data();
  }
  uint64_t bytes() const
  {
    return blob               ? blob->size()
           : blobName.empty() ? inlineBytes.size()
                              : blobBytes;
  }
};

struct PlanObject
{
  std::string id; // as in the capture, "geometry@3"
  ANARIDataType type{ANARI_UNKNOWN};
  bool hasSubtype{false};
  std::string subtype; // unquoted
  std::vector<Parameter> parameters;
  ArrayData array; // arrays only
};

// Something the capture holds that cannot be replayed, and where.
struct Skipped
{
  std::string kind;  // "an <opaque> value", ...
  std::string where; // "geometry@0.vertex.position"
};

struct Plan
{
  std::vector<PlanObject> objects; // in creation order
  size_t frame{kNoObject};         // the rendered frame
  bool hasExtensions{false};       // the device block names its extensions
  std::vector<std::string> extensions;
  // The inline array limit the capture's arrays show (every inline array
  // within it, every blob array above it), when they show one and it is not
  // the device's default.
  std::optional<uint32_t> inlineArrayLimit;
  std::vector<Skipped> skipped;
  std::string captureName; // the capture file's name, for messages
};

bool isArrayType(ANARIDataType type);

// What loadPlan does with the blob files: each is checked against its name
// either way; InMemory also keeps its bytes in the plan, CheckedOnly leaves
// them in the file (at blobPath) for whoever copies it.
enum class BlobContents
{
  InMemory,
  CheckedOnly
};

// Reads and parses a capture file and its blob files ("blobs" beside it;
// every blob is checked against its name) into a plan. On failure returns
// false with one message in error.
bool loadPlan(const std::string &capturePath, Plan &plan, std::string &error,
              BlobContents blobs = BlobContents::InMemory);

} // namespace capture_replay
