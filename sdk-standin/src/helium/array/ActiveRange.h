#pragma once

// The active range of a 1D array as its parameters set it.

#include "helium/BaseObject.h"

#include <cstddef>

namespace helium {

struct ActiveRange
{
  size_t begin{0};
  size_t end{0};
};

// "region" (ANARI_UINT64_REGION1: first element, one past the last, each
// clamped to the capacity) wins over "begin" and "end" (ANARI_UINT64, begin
// clamped below the capacity, end to 1..capacity); unset bounds are the
// whole array. Reversed bounds are swapped with a warning; an empty range
// is reported as an error.
ActiveRange readActiveRange(const BaseObject &array, size_t capacity);

} // namespace helium
