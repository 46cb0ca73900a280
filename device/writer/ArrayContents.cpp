#include "ArrayContents.h"

#include <helium/array/Array1D.h>
#include <helium/array/Array2D.h>
#include <helium/array/Array3D.h>
#include <helium/array/ObjectArray.h>

#include <algorithm>
#include <utility>

namespace capture_device {

namespace {

// One reading of the parameters that set an array's active range.
struct Range
{
  uint64_t begin;
  uint64_t end;
};

bool hasLength(Range r, size_t size)
{
  if (r.begin > r.end)
    std::swap(r.begin, r.end);
  return r.end - r.begin == size;
}

// Start of an object array's active range, which helium keeps to itself. It
// comes from the array's "begin" and "end" parameters (SDK 0.17) or its
// "region" parameter (the stand-in SDK); the reading whose length matches
// the array's size is taken. Whatever the parameters say, the start is
// clamped so that the range stays inside the array.
size_t activeRangeStart(const helium::ObjectArray &array)
{
  const size_t size = array.size();
  const size_t capacity = array.totalCapacity();
  if (size >= capacity)
    return 0;
  Range range{0, capacity};
  array.getParam("begin", ANARI_UINT64, &range.begin);
  array.getParam("end", ANARI_UINT64, &range.end);
  range.begin = std::min<uint64_t>(range.begin, capacity - 1);
  range.end = std::clamp<uint64_t>(range.end, 1, capacity);
  uint64_t region[2] = {0, capacity};
  if (!hasLength(range, size) &&
      array.getParam("region", ANARI_UINT64_REGION1, region)) {
    range = {std::min<uint64_t>(region[0], capacity),
             std::min<uint64_t>(region[1], capacity)};
  }
  return std::min<uint64_t>(std::min(range.begin, range.end), capacity - size);
}

// Every element of the active range, empty ones as null. The application's
// handles lie in data() over the array's whole capacity; helium also copies
// them into a list of its own, which handlesBegin()/handlesEnd() walk. That
// list cannot be relied on for the range: SDK 0.17 copies only the range at
// an unmap and then has handlesBegin() add the range start a second time,
// walking past the copy. So the handles are read from data() at the range
// start. Only when SDK 0.17 has given the application's memory back (a
// shared or captured object array the application released) is the list
// the one copy left; it is used then for a range that starts at 0, and a
// range that does not is written as nulls rather than read out of bounds.
std::vector<helium::BaseObject *>
objectArrayHandles(const helium::ObjectArray &array)
{
  const size_t size = array.size();
  const size_t start = activeRangeStart(array);
  std::vector<helium::BaseObject *> handles(size, nullptr);
  if (const auto *all =
          static_cast<helium::BaseObject *const *>(array.data())) {
    std::copy(all + start, all + start + size, handles.begin());
  } else if (start == 0) {
    helium::BaseObject **first = array.handlesBegin();
    helium::BaseObject **last = array.handlesEnd();
    const size_t live = first && last > first ? size_t(last - first) : 0;
    std::copy(first, first + std::min(live, size), handles.begin());
  }
  return handles;
}

// First element of a 1D array's active range. When SDK 0.17 privatizes a
// shared 1D array it copies only size() elements from the start of the
// application's memory, while begin() still adds the range start; for a
// range that does not start at 0 that points past the copy. So a privatized
// array is read from the start of its copy, on every SDK alike, so that a
// capture does not depend on which SDK the device was built on.
const uint8_t *activeRangeBytes(const helium::Array1D &array)
{
  const auto *all = static_cast<const uint8_t *>(array.data());
  if (all == nullptr || array.wasPrivatized())
    return all;
  return static_cast<const uint8_t *>(array.begin());
}

} // namespace

bool isObjectType(ANARIDataType type)
{
  return type >= ANARI_OBJECT && type <= ANARI_WORLD;
}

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

  if (const auto *a = dynamic_cast<const helium::ObjectArray *>(&array)) {
    c.sizes[0] = a->size();
    if (objects)
      c.handles = objectArrayHandles(*a);
    else
      c.data = static_cast<const uint8_t *>(a->data());
  } else if (const auto *a1 = dynamic_cast<const helium::Array1D *>(&array)) {
    c.sizes[0] = a1->size();
    c.data = activeRangeBytes(*a1);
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
