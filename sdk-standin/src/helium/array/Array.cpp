/*
 * Manages the element memory behind arrays of every dimension. The descriptor fixes the ownership
 * at construction: memory allocated here, memory borrowed from the application, or memory handed
 * over with a deleter. Derived classes supply the sizes, so their constructors call
 * initManagedMemory and their privatize() calls makePrivatizedCopy. When the last public handle
 * goes, borrowed memory is replaced by a private copy; the destructor frees or hands back whatever
 * the array still owns.
 */
#include "helium/array/Array.h"
#include "ArraySize.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

namespace helium {

namespace {

// A descriptor without memory is MANAGED whatever its deleter says, so a deleter runs only for
// memory that the application supplied.
ArrayDataOwnership ownershipOf(const ArrayMemoryDescriptor &d)
{
  if (d.appMemory == nullptr)
    return ArrayDataOwnership::MANAGED;
  return d.deleter != nullptr ? ArrayDataOwnership::CAPTURED
                              : ArrayDataOwnership::SHARED;
}

} // namespace

BaseArray::BaseArray(ANARIDataType type, BaseGlobalDeviceState *s)
    : BaseObject(type, s)
{
}

bool BaseArray::isValid() const
{
  return true;
}

Array::Array(ANARIDataType type, BaseGlobalDeviceState *state,
             const ArrayMemoryDescriptor &d)
    : BaseArray(type, state), m_elementType(d.elementType),
      m_ownership(ownershipOf(d))
{
  if (m_ownership == ArrayDataOwnership::MANAGED)
    return; // the derived array sizes and allocates the memory
  m_appElements = d.appMemory;
  if (m_ownership == ArrayDataOwnership::CAPTURED) {
    m_appDeleter = d.deleter;
    m_appDeleterData = d.deleterPtr;
  }
  // The application's memory arrives filled.
  markDataModified();
}

Array::~Array()
{
  freeAppMemory();
}

ANARIDataType Array::elementType() const
{
  return m_elementType;
}

const void *Array::data() const
{
  // A privatized object array has no elements in either place, so the result is null for it.
  const bool ownMemory =
      m_ownership == ArrayDataOwnership::MANAGED || m_hasPrivateCopy;
  return ownMemory ? m_ownElements : m_appElements;
}

ArrayDataOwnership Array::ownership() const
{
  return m_ownership;
}

void Array::markDataModified()
{
  m_dataModifiedAt = newTimeStamp();
}

void *Array::map()
{
  // A repeated map only warns; the caller still gets the pointer, and one unmap ends both.
  if (std::exchange(m_isMapped, true)) {
    reportMessage(ANARI_SEVERITY_WARNING,
                  "array mapped again without being unmapped");
  }
  return const_cast<void *>(data());
}

void Array::unmap()
{
  if (std::exchange(m_isMapped, false)) {
    // What the application wrote while it was mapped is new data.
    markDataModified();
    notifyChangeObservers();
  } else {
    reportMessage(ANARI_SEVERITY_WARNING,
                  "array unmapped without being mapped");
  }
}

bool Array::isMapped() const
{
  return m_isMapped;
}

bool Array::getProperty(const std::string_view &, ANARIDataType, void *,
                        uint64_t, uint32_t)
{
  return false;
}

void Array::commitParameters() {}

void Array::finalize() {}

size_t Array::totalCapacity() const
{
  return totalSize();
}

void Array::initManagedMemory()
{
  // Has to run from the derived constructor after its extents are set, because the derived class
  // determines totalCapacity(). A second call leaves existing memory alone.
  if (m_ownership != ArrayDataOwnership::MANAGED || m_ownElements != nullptr)
    return;
  const size_t bytes = byteCount(totalCapacity(), m_elementType);
  m_ownElements = allocateZeroed(bytes);
}

void Array::makePrivatizedCopy(size_t numElements)
{
  if (m_ownership != ArrayDataOwnership::SHARED || m_hasPrivateCopy)
    return;
  // Handles of an object array are held elsewhere, so an object array lets
  // go of the application's memory without copying it and has no data from
  // then on.
  void *copy = nullptr;
  if (!anari::isObject(m_elementType)) {
    reportMessage(ANARI_SEVERITY_PERFORMANCE_WARNING,
                  "making a private copy of a shared array (type '%s')",
                  anari::toString(m_elementType));
    const size_t bytes = byteCount(numElements, m_elementType);
    copy = allocateZeroed(bytes);
    if (bytes != 0 && m_appElements != nullptr)
      std::memcpy(copy, m_appElements, bytes);
  }
  // The members change only after allocation and copy are done, so an exception on the way leaves
  // the array on the application's memory, as on_NoPublicReferences relies on when it merely
  // reports the failure.
  m_ownElements = copy;
  m_appElements = nullptr;
  m_hasPrivateCopy = true;
}

bool Array::wasPrivatized() const
{
  return m_hasPrivateCopy;
}

void Array::freeAppMemory()
{
  switch (m_ownership) {
  case ArrayDataOwnership::CAPTURED:
    if (m_appDeleter != nullptr) {
      reportMessage(ANARI_SEVERITY_DEBUG, "invoking array deleter");
      ANARIMemoryDeleter deleter = m_appDeleter;
      m_appDeleter = nullptr; // runs once
      deleter(m_appDeleterData, m_appElements);
    }
    m_appElements = nullptr;
    m_appDeleterData = nullptr;
    break;
  case ArrayDataOwnership::MANAGED:
    reportMessage(ANARI_SEVERITY_DEBUG, "freeing managed array");
    [[fallthrough]];
  // SHARED lands here too: m_ownElements is then its private copy or null, which std::free
  // ignores.
  default:
    std::free(m_ownElements);
    m_ownElements = nullptr;
    break;
  }
}

void Array::on_NoPublicReferences()
{
  reportMessage(ANARI_SEVERITY_DEBUG, "privatizing array");
  // CAPTURED arrays still go on to privatize(), where makePrivatizedCopy turns back because it
  // copies SHARED memory only.
  const bool nothingToCopy =
      m_hasPrivateCopy || m_ownership == ArrayDataOwnership::MANAGED;
  if (nothingToCopy)
    return;
  // This runs inside a release: a failed copy is reported, not thrown.
  try {
    privatize();
  } catch (const std::exception &e) {
    reportMessage(ANARI_SEVERITY_ERROR,
                  "cannot make a private copy of a shared array: %s", e.what());
  }
}

TimeStamp Array::lastDataModified() const
{
  return m_dataModifiedAt;
}

} // namespace helium
