/*
 * Adds two fixed extents to the common array memory handling; there is no active range, so size
 * and capacity agree.
 */
#include "helium/array/Array2D.h"
#include "ArraySize.h"

namespace helium {

namespace {

const Array2DMemoryDescriptor &checked(const Array2DMemoryDescriptor &d)
{
  // Runs while the base class argument is evaluated, before Array stores the memory or its
  // deleter.
  checkedElementCount({d.numItems1, d.numItems2}, d.elementType);
  return d;
}

} // namespace

Array2D::Array2D(BaseGlobalDeviceState *state, const Array2DMemoryDescriptor &d)
    : Array(ANARI_ARRAY2D, state, checked(d)), m_extent{d.numItems1,
                                                        d.numItems2}
{
  initManagedMemory();
}

size_t Array2D::size(int dim) const
{
  const bool known = dim == 0 || dim == 1;
  // The test guards the index into m_extent: dimension 2 or -1 yields 0.
  return known ? size_t(m_extent[dim]) : 0;
}

anari::math::uint2 Array2D::size() const
{
  return {uint32_t(m_extent[0]), uint32_t(m_extent[1])};
}

size_t Array2D::totalSize() const
{
  return size_t(m_extent[0] * m_extent[1]);
}

void Array2D::privatize()
{
  makePrivatizedCopy(totalSize());
}

} // namespace helium
