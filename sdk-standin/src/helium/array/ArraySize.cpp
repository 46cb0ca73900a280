/*
 * Turns array dimensions into element and byte counts and checks each multiplication, so that
 * oversized input ends in std::bad_alloc rather than in a wrapped size.
 */
#include "ArraySize.h"

#include <anari/frontend/type_utility.h>

#include <cstdlib>
#include <new>

namespace helium {

size_t checkedElementCount(std::initializer_list<uint64_t> dimensions,
                           ANARIDataType elementType)
{
  size_t count = 1;
  for (uint64_t n : dimensions) {
    if (__builtin_mul_overflow(count, n, &count))
      throw std::bad_alloc();
  }
  // Called for its throw alone: 2^62 elements fit in 64 bits, their 4-byte floats do not.
  byteCount(count, elementType);
  return count;
}

size_t byteCount(size_t count, ANARIDataType elementType)
{
  size_t bytes = 0;
  if (__builtin_mul_overflow(count, anari::sizeOf(elementType), &bytes))
    throw std::bad_alloc();
  return bytes;
}

void *allocateZeroed(size_t bytes)
{
  void *mem = std::calloc(bytes ? bytes : 1, 1);
  if (!mem)
    throw std::bad_alloc();
  return mem;
}

} // namespace helium
