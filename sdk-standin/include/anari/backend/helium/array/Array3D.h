/*
 * Adds three extents to Array, which handles memory, mapping and commits; the element count and
 * privatization are supplied here.
 */
#pragma once

#include "Array.h"

namespace helium {

struct Array3DMemoryDescriptor : public ArrayMemoryDescriptor
{
  uint64_t numItems1{0};
  uint64_t numItems2{0};
  uint64_t numItems3{0};
};

struct Array3D : public Array
{
  Array3D(BaseGlobalDeviceState *state, const Array3DMemoryDescriptor &d);

  size_t totalSize() const override;

  size_t size(int dim) const;
  anari::math::uint3 size() const;

private:
  void privatize() override;

  // Kept in 64 bits, wider than the components of uint3.
  uint64_t m_extent[3];
};

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::Array3D *, ANARI_ARRAY3D);
