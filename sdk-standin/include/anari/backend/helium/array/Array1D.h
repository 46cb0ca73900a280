#pragma once

#include "Array.h"

namespace helium {

struct Array1DMemoryDescriptor : public ArrayMemoryDescriptor
{
  uint64_t numItems{0};
};

// A 1D array with an active range of its elements: all of them, unless a
// commit sets "region" (ANARI_UINT64_REGION1, first and one-past-last
// element) or "begin" and "end" (ANARI_UINT64).
struct Array1D : public Array
{
  Array1D(BaseGlobalDeviceState *state, const Array1DMemoryDescriptor &d);

  void commitParameters() override;
  void finalize() override;

  size_t totalSize() const override;
  size_t totalCapacity() const override;

  // The active range.
  const void *begin() const;
  const void *end() const;

  template <typename T> const T *beginAs() const;
  template <typename T> const T *endAs() const;

  size_t size() const;

protected:
  size_t m_capacity{0};
  size_t m_begin{0};
  size_t m_end{0};

private:
  void privatize() override;
};

template <typename T> inline const T *Array1D::beginAs() const
{
  return dataAs<T>() + m_begin;
}

template <typename T> inline const T *Array1D::endAs() const
{
  return dataAs<T>() + m_end;
}

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::Array1D *, ANARI_ARRAY1D);
