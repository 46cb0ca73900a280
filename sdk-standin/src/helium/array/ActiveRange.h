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

// "region" (ANARI_UINT64_REGION1: first element, one past the last) wins
// over "begin" and "end" (ANARI_UINT64); unset bounds are the whole array.
// Bounds are clamped to the capacity; reversed bounds are swapped, with a
// warning reported by the array.
ActiveRange readActiveRange(const BaseObject &array, size_t capacity);

} // namespace helium
