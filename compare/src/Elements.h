#pragma once

// A read-only view of the elements of one array of one capture, whether they
// are stored inline as texts or in a blob.

#include "BlobLookup.h"

#include "CaptureModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace anari::velcomp {

// One numeric component; only the field of its kind is set.
struct Scalar
{
  double floatValue{0};
  int64_t intValue{0};
  uint64_t uintValue{0};
};

// The components of every element of an inline array, read once and then
// used by every trial comparison that meets the array.
struct DecodedItems
{
  std::vector<Scalar> values;    // the components, element after element
  std::vector<uint8_t> readable; // per element: read as numbers of its kind
};

struct Elements
{
  detail::Layout layout;
  std::string_view type;
  uint64_t elementCount{0};
  // Inline element texts, borrowed from the model (null for a blob).
  const detail::ModelList<detail::Text> *items{nullptr};
  // The inline elements read already, when a trial has met them before.
  const DecodedItems *decoded{nullptr};
  BlobBytes bytes; // the blob contents
  bool fromBlob{false};
  // Elements of a pointer or handle type: their bytes are addresses of the
  // writing process and are never compared; each reads "<opaque>".
  bool opaque{false};

  // Bytes per element of a blob; saturates for nonsense widths, which no
  // blob can then fit.
  uint64_t elementBytes() const
  {
    if (layout.componentBytes != 0 &&
        layout.components > UINT64_MAX / layout.componentBytes)
      return UINT64_MAX;
    return layout.components * layout.componentBytes;
  }

  // The bytes of element index of a blob.
  const uint8_t *elementData(uint64_t index) const
  {
    return bytes.bytesAt(index * elementBytes(), elementBytes());
  }

  // Fills out with the components of element index; false when an inline
  // element cannot be read as numbers of its kind.
  bool components(uint64_t index, std::vector<Scalar> &out) const;

  // The element's text for a difference record.
  std::string text(uint64_t index) const;

  // Every inline element read.
  DecodedItems decodeItems() const;
};

// How the elements of a type are laid out for comparison: as layoutOf gives
// it for the numeric types; ANARI_DATA_TYPE elements are 32-bit type codes,
// compared as integers; the pointer and handle types are opaque (8 bytes
// each as the device writes them, never compared).
struct ElementLayout
{
  detail::Layout layout;
  bool opaque{false};
};
ElementLayout elementLayoutOf(std::string_view typeName);

} // namespace anari::velcomp
