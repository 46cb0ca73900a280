#pragma once

// What a capture needs of a large array, kept from one render to the next:
// its blob name and the text of its minimum and maximum, valid while the
// array's data-modified stamp, element type, sizes and memory are the same.
// helium draws its stamps from one counter, so no other array, nor a new one
// at the same address, can carry a remembered stamp; an array whose stamp is
// still 0 (managed memory never unmapped) is never remembered.

#include <anari/anari.h>
#include <helium/utility/TimeStamp.h>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace helium {
struct Array;
} // namespace helium

namespace capture_device {

struct BlobSummary
{
  helium::TimeStamp dataModified{0};
  ANARIDataType elementType{ANARI_UNKNOWN};
  uint64_t sizes[3]{0, 0, 0};
  uint32_t dimensions{0};
  const uint8_t *data{nullptr};
  std::string name;
  std::string extremesText; // the "min" and "max" lines, or empty
};

class BlobCache
{
public:
  // The summary kept for array when it still describes it, else null; a
  // summary found is kept for the next render.
  const BlobSummary *find(const helium::Array *array,
                          const BlobSummary &current);
  void keep(const helium::Array *array, BlobSummary summary);
  // Forgets the arrays that this render did not find or keep.
  void endRender();

private:
  std::unordered_map<const helium::Array *, BlobSummary> previous;
  std::unordered_map<const helium::Array *, BlobSummary> kept;
};

} // namespace capture_device
