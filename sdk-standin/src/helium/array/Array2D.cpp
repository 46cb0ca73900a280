#include "helium/array/Array2D.h"
#include "ArraySize.h"

namespace helium {

namespace {

// Rejects impossible sizes before the array takes over any memory.
const Array2DMemoryDescriptor &validated(const Array2DMemoryDescriptor &d)
{
  checkedElementCount({d.numItems1, d.numItems2}, d.elementType);
  return d;
}

} // namespace

Array2D::Array2D(BaseGlobalDeviceState *state, const Array2DMemoryDescriptor &d)
    : Array(ANARI_ARRAY2D, state, validated(d))
{
  m_size[0] = d.numItems1;
  m_size[1] = d.numItems2;
  initManagedMemory();
}

size_t Array2D::totalSize() const
{
  return m_size[0] * m_size[1];
}

size_t Array2D::size(int dim) const
{
  return dim >= 0 && dim < 2 ? m_size[dim] : 0;
}

anari::math::uint2 Array2D::size() const
{
  return anari::math::uint2(uint32_t(m_size[0]), uint32_t(m_size[1]));
}

void Array2D::privatize()
{
  makePrivatizedCopy(totalSize());
}

} // namespace helium
