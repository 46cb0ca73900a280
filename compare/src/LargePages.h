#pragma once

// Large allocations that are filled at once (a capture's text, the model's
// arena chunks) are backed by 2 MiB pages where the system offers them on
// request: one fault per 2 MiB in place of 512, and fewer TLB misses in the
// walk that follows.

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace anari::velcomp::detail {

constexpr size_t kLargePageBytes = size_t(2) << 20;

// Asks for large pages for the whole 2 MiB pages inside [data, data + bytes),
// which nothing may have touched yet. Only a request: where it is refused the
// memory is the same, in small pages.
inline void preferLargePages(void *data, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first =
      (begin + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
  const uintptr_t last = (begin + bytes) & ~(kLargePageBytes - 1);
  if (last > first)
    ::madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

} // namespace anari::velcomp::detail
