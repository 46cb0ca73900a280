/*
 * A host-memory array with two extents and, unlike Array1D, no active range set by commits.
 */
#pragma once

#include "Array.h"

namespace helium {

struct Array2DMemoryDescriptor : public ArrayMemoryDescriptor
{
  uint64_t numItems1{0};
  uint64_t numItems2{0};
};

struct Array2D : public Array
{
  Array2D(BaseGlobalDeviceState *state, const Array2DMemoryDescriptor &d);

  size_t totalSize() const override;

  size_t size(int dim) const;
  // Components are 32 bits wide, though the extents are stored in 64.
  anari::math::uint2 size() const;

private:
  void privatize() override;

  uint64_t m_extent[2];
};

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::Array2D *, ANARI_ARRAY2D);
