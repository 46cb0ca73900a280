#pragma once

// What a capture needs to know about one helium array: its element type, its
// sizes and either the bytes of its active range or, for an array of
// objects, its element handles in index order with the empty ones as null.

#include <anari/anari.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace helium {
struct Array;
struct BaseObject;
} // namespace helium

namespace capture_device {

bool isObjectType(ANARIDataType type);

struct ArrayContents
{
  ANARIDataType elementType{ANARI_UNKNOWN};
  uint64_t sizes[3]{0, 0, 0};
  uint32_t dimensions{1};
  // First element of the active range; null when there is nothing to read.
  const uint8_t *data{nullptr};
  // Object arrays only: one entry per element of the active range.
  std::vector<helium::BaseObject *> handles;
  // Objects held by an array that is not an object array (a 2D or 3D array
  // of handles): written without following the handles.
  bool unfollowedObjects{false};
  // The array has elements, but those of its active range can no longer be
  // read (helium's private copy does not hold them): written as empty data
  // or null handles, with a warning.
  bool elementsLost{false};

  uint64_t count() const;
};

ArrayContents readArrayContents(const helium::Array &array);

} // namespace capture_device
