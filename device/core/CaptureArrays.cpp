/*
 * Keeps the active range of 1D arrays, and copies of their elements that remain readable when the
 * application's memory is gone. Value arrays copy their bytes when keepContents is called; object
 * arrays copy their handles, with references, at creation, unmap and commit. A commit works out
 * the range afresh, and readers go through activeBytes or activeHandles, which choose between the
 * copy and the array's memory.
 */
#include "core/CaptureArrays.h"

#include "core/DeviceHandles.h"
#include "core/ReleaseQueue.h"

#include <anari/frontend/type_utility.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace capture_device {

namespace {

bool holdsApplicationMemory(const helium::Array &array)
{
  const helium::ArrayDataOwnership o = array.ownership();
  return o == helium::ArrayDataOwnership::SHARED ||
         o == helium::ArrayDataOwnership::CAPTURED;
}

bool applicationHoldsIt(const helium::BaseObject &object)
{
  return object.useCount(helium::RefType::PUBLIC) > 0;
}

} // namespace

ElementRange activeRange(const helium::BaseObject &array, size_t capacity)
{
  // This must come first: capacity - 1 would wrap around below, and a clamp from 1 to 0 is
  // undefined.
  if (capacity == 0)
    return {};
  uint64_t begin = 0;
  uint64_t end = capacity;
  uint64_t region[2] = {0, capacity};
  if (array.getParam("region", ANARI_UINT64_REGION1, region)) {
    begin = std::min<uint64_t>(region[0], capacity);
    end = std::min<uint64_t>(region[1], capacity);
  } else {
    // With capacity 10, a begin of 12 becomes 9 and an end of 0 becomes 1; the swap below then
    // gives the range 1 to 9.
    begin =
        std::min<uint64_t>(array.getParam<uint64_t>("begin", 0), capacity - 1);
    end = std::clamp<uint64_t>(array.getParam<uint64_t>("end", capacity), 1,
                               capacity);
  }
  if (begin > end)
    std::swap(begin, end);
  return {size_t(begin), size_t(end)};
}

// CaptureArray1D ///////////////////////////////////////////////////////////

CaptureArray1D::CaptureArray1D(helium::BaseGlobalDeviceState *state,
                               const helium::Array1DMemoryDescriptor &d)
    : helium::Array1D(state, d), range{0, size_t(d.numItems)}
{
}

void CaptureArray1D::commitParameters()
{
  helium::Array1D::commitParameters();
  range = activeRange(*this, totalCapacity());
}

void CaptureArray1D::keepContents()
{
  const auto *all = static_cast<const uint8_t *>(data());
  if (!all || !holdsApplicationMemory(*this))
    return;
  kept.assign(all, all + totalCapacity() * anari::sizeOf(elementType()));
  hasKept = true;
}

const uint8_t *CaptureArray1D::activeBytes() const
{
  // The copy spans the whole array, so one offset serves both sources: a range starting at element
  // 2 of three-float vectors starts at byte 24.
  const size_t offset = range.begin * anari::sizeOf(elementType());
  if (hasKept)
    return kept.data() + offset;
  const auto *all = static_cast<const uint8_t *>(data());
  // A private copy the device did not take holds at least helium's own
  // range from the start of the memory (SDK 0.17), nothing more is certain.
  if (!all || (wasPrivatized() && (range.begin != 0 || range.end > size())))
    return nullptr;
  return all + offset;
}

// CaptureObjectArray ///////////////////////////////////////////////////////

CaptureObjectArray::CaptureObjectArray(helium::BaseGlobalDeviceState *state,
                                       const helium::Array1DMemoryDescriptor &d)
    : helium::ObjectArray(state, d),
      capacity(d.numItems), range{0, size_t(d.numItems)}
{
  keepHandles();
}

CaptureObjectArray::~CaptureObjectArray()
{
  keptHandles.clear();
  releaseIteratively(std::move(keptReferences));
}

void CaptureObjectArray::commitParameters()
{
  helium::ObjectArray::commitParameters();
  range = activeRange(*this, capacity);
  // Without a public reference the application may have freed its memory, so only the range is
  // updated and the earlier copy of the handles stays.
  if (applicationHoldsIt(*this))
    keepHandles();
}

void CaptureObjectArray::unmap()
{
  helium::ObjectArray::unmap();
  keepHandles();
}

void CaptureObjectArray::keepHandles()
{
  const auto *all = static_cast<helium::BaseObject *const *>(data());
  // Without memory to read, the previous copy and its references stay as they are.
  if (!all)
    return;
  keptHandles.assign(all, all + capacity);
  // A device handle is no object to hold a reference on (the device turns
  // those written through a map into null; the rest are dropped here).
  const void *const *raw = reinterpret_cast<const void *const *>(all);
  // After the first hit the search moves from the array's memory to the copy, where that entry is
  // now null. With devices at 2 and 5 it finds 2, then 5, then returns the capacity and ends. The
  // array's own memory is not written.
  for (size_t i = firstDeviceHandle(raw, capacity); i < capacity;
       i = firstDeviceHandle(raw, capacity)) {
    keptHandles[i] = nullptr;
    raw = reinterpret_cast<const void *const *>(keptHandles.data());
  }
  std::vector<helium::AnariAny> references;
  for (helium::BaseObject *h : keptHandles) {
    if (h)
      references.emplace_back(h->type(), &h);
  }
  // The new references are taken before the old ones are dropped, so an object in both lists
  // cannot lose its last reference in between.
  std::swap(keptReferences, references);
  releaseIteratively(std::move(references));
}

namespace {

// A mapped array is read as it stands, like every array.
helium::BaseObject *const *mappedHandles(const helium::ObjectArray &array)
{
  return array.isMapped()
             ? static_cast<helium::BaseObject *const *>(array.data())
             : nullptr;
}

} // namespace

bool CaptureObjectArray::handlesKnown() const
{
  // The copy holds either nothing or the full capacity, so reaching the end of the range is enough
  // to know all its handles.
  return mappedHandles(*this) || keptHandles.size() >= range.end;
}

std::vector<helium::BaseObject *> CaptureObjectArray::activeHandles() const
{
  if (!handlesKnown())
    return std::vector<helium::BaseObject *>(range.size(), nullptr);
  helium::BaseObject *const *mapped = mappedHandles(*this);
  // While the array is mapped its memory goes before the copy, which is only renewed at the unmap
  // or a commit.
  helium::BaseObject *const *first = mapped ? mapped : keptHandles.data();
  return {first + range.begin, first + range.end};
}

} // namespace capture_device
