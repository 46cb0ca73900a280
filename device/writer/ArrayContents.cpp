/*
 * Gives the writer one uniform view of a helium array. The array's concrete class decides where
 * sizes, bytes or handles come from, and a final step withholds object handles that cannot be
 * followed.
 */
#include "ArrayContents.h"

#include "capture_text/TypeRows.h"
#include "core/CaptureArrays.h"

#include <helium/array/Array2D.h>
#include <helium/array/Array3D.h>

namespace capture_device {

bool isObjectType(ANARIDataType type)
{
  return capture_text::isObjectTypeCode(uint32_t(type));
}

// Multiplies just the sizes in use, as the unused ones are 0: 4 by 3 in two dimensions gives 12. A
// size of 0 in use gives 0.
uint64_t ArrayContents::count() const
{
  uint64_t n = 1;
  for (uint32_t i = 0; i < dimensions; ++i)
    n *= sizes[i];
  return n;
}

ArrayContents readArrayContents(const helium::Array &array)
{
  ArrayContents c;
  c.elementType = array.elementType();
  const bool objects = isObjectType(c.elementType);

  if (const auto *a = dynamic_cast<const CaptureObjectArray *>(&array)) {
    c.sizes[0] = a->activeSize();
    c.handles = a->activeHandles();
    c.elementsLost = !a->handlesKnown();
  } else if (const auto *a1 = dynamic_cast<const CaptureArray1D *>(&array)) {
    c.sizes[0] = a1->activeSize();
    c.data = a1->activeBytes();
    // Lost means that the array has storage and a non-empty active range, yet no bytes for that
    // range; an empty range is not a loss.
    c.elementsLost =
        c.data == nullptr && a1->data() != nullptr && a1->activeSize() > 0;
  } else if (const auto *a2 = dynamic_cast<const helium::Array2D *>(&array)) {
    c.dimensions = 2;
    c.sizes[0] = a2->size(0);
    c.sizes[1] = a2->size(1);
    c.data = static_cast<const uint8_t *>(a2->data());
  } else if (const auto *a3 = dynamic_cast<const helium::Array3D *>(&array)) {
    c.dimensions = 3;
    c.sizes[0] = a3->size(0);
    c.sizes[1] = a3->size(1);
    c.sizes[2] = a3->size(2);
    c.data = static_cast<const uint8_t *>(a3->data());
  } else {
    c.sizes[0] = array.totalSize();
    c.data = static_cast<const uint8_t *>(array.data());
  }

  // Handles in an array that helium does not manage as an object array hold
  // no references, so they are never followed.
  if (objects && c.handles.empty() && c.count() > 0) {
    c.unfollowedObjects = true;
    c.data = nullptr;
  }
  return c;
}

} // namespace capture_device
