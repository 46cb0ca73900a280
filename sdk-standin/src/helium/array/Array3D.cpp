#include "helium/array/Array3D.h"
#include "ArraySize.h"

namespace helium {

namespace {

// Rejects impossible sizes before the array takes over any memory.
const Array3DMemoryDescriptor &validated(const Array3DMemoryDescriptor &d)
{
  checkedElementCount({d.numItems1, d.numItems2, d.numItems3}, d.elementType);
  return d;
}

} // namespace

Array3D::Array3D(BaseGlobalDeviceState *state, const Array3DMemoryDescriptor &d)
    : Array(ANARI_ARRAY3D, state, validated(d))
{
  m_size[0] = d.numItems1;
  m_size[1] = d.numItems2;
  m_size[2] = d.numItems3;
  initManagedMemory();
}

size_t Array3D::totalSize() const
{
  return m_size[0] * m_size[1] * m_size[2];
}

size_t Array3D::size(int dim) const
{
  return dim >= 0 && dim < 3 ? m_size[dim] : 0;
}

anari::math::uint3 Array3D::size() const
{
  return anari::math::uint3(uint32_t(m_size[0]), uint32_t(m_size[1]),
                            uint32_t(m_size[2]));
}

void Array3D::privatize()
{
  makePrivatizedCopy(totalSize());
}

} // namespace helium
