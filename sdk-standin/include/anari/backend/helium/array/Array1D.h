#pragma once

#include "Array.h"

namespace helium {

struct Array1DMemoryDescriptor : public ArrayMemoryDescriptor
{
  uint64_t numItems{0};
};

namespace detail {

// The elements of a 1D array in use, [first, pastLast) of capacity.
struct ElementWindow
{
  size_t capacity{0};
  size_t first{0};
  size_t pastLast{0};

  explicit ElementWindow(size_t n) : capacity(n), pastLast(n) {}
  size_t count() const { return pastLast - first; }
  // Moves the window to what the array's parameters ask for (commit).
  void adoptParameters(const BaseObject &array);
};

} // namespace detail

// A 1D array whose active range is all of its elements unless a commit sets
// "region" (ANARI_UINT64_REGION1, first and one past the last element) or
// "begin" and "end" (ANARI_UINT64).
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

private:
  void privatize() override;

  detail::ElementWindow m_window;
};

template <typename T> inline const T *Array1D::beginAs() const
{
  return dataAs<T>() + m_window.first;
}

template <typename T> inline const T *Array1D::endAs() const
{
  return dataAs<T>() + m_window.pastLast;
}

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::Array1D *, ANARI_ARRAY1D);
