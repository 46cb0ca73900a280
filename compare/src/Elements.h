#pragma once

// A read-only view of the elements of one array of one capture, whether they
// are stored inline as texts or in a blob.

#include "BlobLookup.h"

#include "velcomp/CaptureModel.h"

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

struct Elements
{
  detail::Layout layout;
  std::string type;
  uint64_t elementCount{0};
  // Inline element texts, borrowed from the model (null for a blob).
  const std::vector<std::string> *items{nullptr};
  BlobBytes bytes; // the blob contents
  bool fromBlob{false};

  // Bytes per element of a blob.
  uint64_t elementBytes() const
  {
    return layout.components * layout.componentBytes;
  }

  // Fills out with the components of element index; false when an inline
  // element cannot be read as numbers of its kind.
  bool components(uint64_t index, std::vector<Scalar> &out) const;

  // The element's text for a difference record.
  std::string text(uint64_t index) const;
};

} // namespace anari::velcomp
