#include "helium/array/Array1D.h"
#include "ArraySize.h"

namespace helium {

namespace {

// Impossible sizes are refused before the array takes over any memory.
const Array1DMemoryDescriptor &checked(const Array1DMemoryDescriptor &d)
{
  checkedElementCount({d.numItems}, d.elementType);
  return d;
}

const void *elementAt(const Array &array, size_t index)
{
  const auto *bytes = static_cast<const unsigned char *>(array.data());
  if (bytes == nullptr)
    return nullptr;
  return bytes + index * anari::sizeOf(array.elementType());
}

} // namespace

Array1D::Array1D(BaseGlobalDeviceState *state, const Array1DMemoryDescriptor &d)
    : Array(ANARI_ARRAY1D, state, checked(d)), m_window(d.numItems)
{
  initManagedMemory();
}

size_t Array1D::size() const
{
  return m_window.count();
}

size_t Array1D::totalSize() const
{
  return m_window.count();
}

size_t Array1D::totalCapacity() const
{
  return m_window.capacity;
}

const void *Array1D::begin() const
{
  return elementAt(*this, m_window.first);
}

const void *Array1D::end() const
{
  return elementAt(*this, m_window.pastLast);
}

void Array1D::commitParameters()
{
  m_window.adoptParameters(*this);
}

// A new range is new data for whatever uses the array.
void Array1D::finalize()
{
  markDataModified();
  notifyChangeObservers();
}

void Array1D::privatize()
{
  // All of the memory, not only the range: a later commit may widen it.
  makePrivatizedCopy(m_window.capacity);
}

} // namespace helium
