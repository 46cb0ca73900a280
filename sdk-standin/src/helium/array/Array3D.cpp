/*
 * Adds three fixed extents to the common array memory handling, which asks for them through
 * totalSize().
 */
#include "helium/array/Array3D.h"
#include "ArraySize.h"

namespace helium {

namespace {

const Array3DMemoryDescriptor &checked(const Array3DMemoryDescriptor &d)
{
  checkedElementCount({d.numItems1, d.numItems2, d.numItems3}, d.elementType);
  return d;
}

} // namespace

Array3D::Array3D(BaseGlobalDeviceState *state, const Array3DMemoryDescriptor &d)
    : Array(ANARI_ARRAY3D, state, checked(d)), m_extent{d.numItems1,
                                                        d.numItems2,
                                                        d.numItems3}
{
  // Allocation waits for this point because the byte count comes from m_extent, which is set after
  // the base class is built.
  initManagedMemory();
}

size_t Array3D::size(int dim) const
{
  const bool known = dim >= 0 && dim <= 2;
  return known ? size_t(m_extent[dim]) : 0;
}

anari::math::uint3 Array3D::size() const
{
  return {uint32_t(m_extent[0]), uint32_t(m_extent[1]), uint32_t(m_extent[2])};
}

size_t Array3D::totalSize() const
{
  // Extents of 4, 3 and 2 give 24 elements; one zero extent makes the array empty.
  return size_t(m_extent[0] * m_extent[1] * m_extent[2]);
}

void Array3D::privatize()
{
  makePrivatizedCopy(totalSize());
}

} // namespace helium
