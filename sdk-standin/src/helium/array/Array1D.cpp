#include "helium/array/Array1D.h"
#include "ActiveRange.h"
#include "ArraySize.h"

namespace helium {

namespace {

// Rejects impossible sizes before the array takes over any memory.
const Array1DMemoryDescriptor &validated(const Array1DMemoryDescriptor &d)
{
  checkedElementCount({d.numItems}, d.elementType);
  return d;
}

} // namespace

Array1D::Array1D(BaseGlobalDeviceState *state, const Array1DMemoryDescriptor &d)
    : Array(ANARI_ARRAY1D, state, validated(d)), m_capacity(d.numItems),
      m_end(d.numItems)
{
  initManagedMemory();
}

void Array1D::commitParameters()
{
  const ActiveRange range = readActiveRange(*this, m_capacity);
  m_begin = range.begin;
  m_end = range.end;
}

void Array1D::finalize()
{
  markDataModified();
  notifyChangeObservers();
}

size_t Array1D::totalSize() const
{
  return size();
}

size_t Array1D::totalCapacity() const
{
  return m_capacity;
}

const void *Array1D::begin() const
{
  const auto *first = static_cast<const unsigned char *>(data());
  return first ? first + m_begin * anari::sizeOf(elementType()) : nullptr;
}

const void *Array1D::end() const
{
  const auto *first = static_cast<const unsigned char *>(data());
  return first ? first + m_end * anari::sizeOf(elementType()) : nullptr;
}

size_t Array1D::size() const
{
  return m_end - m_begin;
}

void Array1D::privatize()
{
  // The whole memory, not only the active range: a later commit may widen
  // the range again.
  makePrivatizedCopy(m_capacity);
}

} // namespace helium
