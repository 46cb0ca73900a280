#pragma once

// Size arithmetic of arrays, checked: sizes come straight from the
// application.

#include <anari/anari.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace helium {

// The number of elements of an array with these dimensions; throws
// std::bad_alloc when the elements' bytes would not fit in a size_t.
size_t checkedElementCount(std::initializer_list<uint64_t> dimensions,
                           ANARIDataType elementType);

// count * the element size; throws std::bad_alloc on overflow.
size_t byteCount(size_t count, ANARIDataType elementType);

// Zeroed memory, never null (one byte for an empty array); throws
// std::bad_alloc.
void *allocateZeroed(size_t bytes);

} // namespace helium
