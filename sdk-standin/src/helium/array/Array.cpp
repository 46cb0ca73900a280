#include "helium/array/Array.h"
#include "ArraySize.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace helium {

// BaseArray //////////////////////////////////////////////////////////////////

BaseArray::BaseArray(ANARIDataType type, BaseGlobalDeviceState *s)
    : BaseObject(type, s)
{
}

bool BaseArray::isValid() const
{
  return true;
}

// Array //////////////////////////////////////////////////////////////////////

Array::Array(ANARIDataType type, BaseGlobalDeviceState *state,
             const ArrayMemoryDescriptor &d)
    : BaseArray(type, state), m_elementType(d.elementType)
{
  if (!d.appMemory) {
    m_ownership = ArrayDataOwnership::MANAGED;
  } else if (d.deleter) {
    m_ownership = ArrayDataOwnership::CAPTURED;
    m_hostData.captured.mem = d.appMemory;
    m_hostData.captured.deleter = d.deleter;
    m_hostData.captured.deleterPtr = d.deleterPtr;
    markDataModified();
  } else {
    m_ownership = ArrayDataOwnership::SHARED;
    m_hostData.shared.mem = d.appMemory;
    markDataModified();
  }
}

Array::~Array()
{
  freeAppMemory();
}

ANARIDataType Array::elementType() const
{
  return m_elementType;
}

ArrayDataOwnership Array::ownership() const
{
  return m_ownership;
}

const void *Array::data() const
{
  switch (ownership()) {
  case ArrayDataOwnership::SHARED:
    return wasPrivatized() ? m_hostData.privatized.mem : m_hostData.shared.mem;
  case ArrayDataOwnership::CAPTURED:
    return m_hostData.captured.mem;
  case ArrayDataOwnership::MANAGED:
    return m_hostData.managed.mem;
  default:
    return nullptr;
  }
}

size_t Array::totalCapacity() const
{
  return totalSize();
}

void *Array::map()
{
  if (isMapped()) {
    reportMessage(ANARI_SEVERITY_WARNING,
                  "array mapped again without being unmapped");
  }
  m_mapped = true;
  return const_cast<void *>(data());
}

void Array::unmap()
{
  if (!isMapped()) {
    reportMessage(ANARI_SEVERITY_WARNING,
                  "array unmapped without being mapped");
    return;
  }
  m_mapped = false;
  markDataModified();
  notifyChangeObservers();
}

bool Array::isMapped() const
{
  return m_mapped;
}

bool Array::wasPrivatized() const
{
  return m_privatized;
}

void Array::markDataModified()
{
  m_lastDataModified = newTimeStamp();
}

TimeStamp Array::lastDataModified() const
{
  return m_lastDataModified;
}

bool Array::getProperty(const std::string_view &, ANARIDataType, void *,
                        uint64_t, uint32_t)
{
  return false;
}

void Array::commitParameters() {}

void Array::finalize() {}

void Array::makePrivatizedCopy(size_t numElements)
{
  if (ownership() != ArrayDataOwnership::SHARED || wasPrivatized())
    return;
  // An object array keeps its handles elsewhere: it lets go of the
  // application's memory without a copy, and has no data from then on.
  void *copy = nullptr;
  if (!anari::isObject(elementType())) {
    reportMessage(ANARI_SEVERITY_PERFORMANCE_WARNING,
                  "making a private copy of a shared array (type '%s')",
                  anari::toString(elementType()));
    const size_t bytes = byteCount(numElements, elementType());
    copy = allocateZeroed(bytes);
    if (m_hostData.shared.mem && bytes)
      std::memcpy(copy, m_hostData.shared.mem, bytes);
  }
  m_hostData.privatized.mem = copy;
  m_hostData.shared.mem = nullptr;
  m_privatized = true;
}

void Array::freeAppMemory()
{
  if (ownership() == ArrayDataOwnership::CAPTURED) {
    auto &captured = m_hostData.captured;
    if (captured.deleter) {
      reportMessage(ANARI_SEVERITY_DEBUG, "invoking array deleter");
      captured.deleter(captured.deleterPtr, captured.mem);
    }
    captured = {};
  } else if (ownership() == ArrayDataOwnership::MANAGED) {
    reportMessage(ANARI_SEVERITY_DEBUG, "freeing managed array");
    std::free(m_hostData.managed.mem);
    m_hostData.managed.mem = nullptr;
  } else if (wasPrivatized()) {
    std::free(m_hostData.privatized.mem);
    m_hostData.privatized.mem = nullptr;
  }
}

void Array::initManagedMemory()
{
  if (ownership() != ArrayDataOwnership::MANAGED || m_hostData.managed.mem)
    return;
  m_hostData.managed.mem =
      allocateZeroed(byteCount(totalCapacity(), elementType()));
}

void Array::on_NoPublicReferences()
{
  reportMessage(ANARI_SEVERITY_DEBUG, "privatizing array");
  if (wasPrivatized() || ownership() == ArrayDataOwnership::MANAGED)
    return;
  // Runs inside a release; a failed copy must not escape from there.
  try {
    privatize();
  } catch (const std::exception &e) {
    reportMessage(ANARI_SEVERITY_ERROR,
                  "cannot make a private copy of a shared array: %s", e.what());
  }
}

} // namespace helium
