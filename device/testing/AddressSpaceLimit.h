#pragma once

// Runs a case in a process whose address space is limited a little above
// what it already uses, so that a test shows that something large is not
// held in memory. Meant for a child process (a death test): the limit stays.

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace capture_testing {

// Under AddressSanitizer the address space is no measure: it reserves
// plenty up front.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceIsFree = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceIsFree = false;
#else
constexpr bool kAddressSpaceIsFree = true;
#endif
#else
constexpr bool kAddressSpaceIsFree = true;
#endif

// The process's virtual size in bytes, from /proc; 0 where there is none.
inline uint64_t virtualSize()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0)
      return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  }
  return 0;
}

// Whether this process can be limited meaningfully.
inline bool canLimitAddressSpace()
{
  return kAddressSpaceIsFree && virtualSize() != 0;
}

// Limits this process to its current size plus headroom bytes.
inline void limitAddressSpace(uint64_t headroom)
{
  const rlim_t size = rlim_t(virtualSize() + headroom);
  const rlimit limit{size, size};
  setrlimit(RLIMIT_AS, &limit);
}

} // namespace capture_testing
