#include "ArrayContents.h"

#include <helium/array/Array1D.h>
#include <helium/array/Array2D.h>
#include <helium/array/Array3D.h>
#include <helium/array/ObjectArray.h>

#include <algorithm>
#include <utility>

namespace capture_device {

namespace {

// Start of an object array's active range. helium keeps the range start to
// itself; it is the committed "begin" and "end" parameters clamped the way
// helium clamps them. A range that does not match the array's size means the
// parameters changed after the array's last commit; the start is then taken
// as 0, which keeps the read inside the array.
size_t activeRangeStart(const helium::ObjectArray &array)
{
  const size_t size = array.size();
  const size_t capacity = array.totalCapacity();
  if (size >= capacity)
    return 0;
  uint64_t begin = 0;
  uint64_t end = capacity;
  array.getParam("begin", ANARI_UINT64, &begin);
  array.getParam("end", ANARI_UINT64, &end);
  begin = std::min<uint64_t>(begin, capacity - 1);
  end = std::clamp<uint64_t>(end, 1, capacity);
  if (begin > end)
    std::swap(begin, end);
  return end - begin == size ? begin : 0;
}

// Every element of the active range, empty ones as null. The application's
// handles lie in data() over the array's whole capacity; helium copies the
// active range into a list of its own at every unmap, and that list is what
// handlesBegin()/handlesEnd() walk. The list cannot be relied on for the
// range: SDK 0.17's handlesBegin() adds the range start a second time, so a
// range that does not start at 0 walks past the copy. So the handles are
// read from data() at the range start. Only when helium has given the
// application's memory back (a shared or captured array the application
// released) is the list the one copy left; it is used then, for a range
// that starts at 0.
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

// First element of a 1D array's active range. When helium privatizes a
// shared 1D array it copies size() elements from the start of the
// application's memory, while begin() still adds the range start; for a range
// that does not start at 0 that points past the copy, so the copy itself is
// read instead.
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
