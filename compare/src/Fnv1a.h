#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>

namespace anari::velcomp {

// 64-bit FNV-1a over a stream of byte strings and separators.
class Fnv1a
{
public:
  // Out of line, like the cache operations below, to keep the frame of the
  // hash recursion small.
  [[gnu::noinline]] void bytes(std::string_view text)
  {
    for (unsigned char c : text)
      byte(c);
  }
  void separator() { byte(0xff); }
  [[gnu::noinline]] void number(uint64_t value)
  {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    for (const char *p = digits; p != end; ++p)
      byte(static_cast<unsigned char>(*p));
  }
  uint64_t value() const { return m_hash; }

private:
  void byte(unsigned char c)
  {
    m_hash ^= c;
    m_hash *= 0x100000001b3ull;
  }

  uint64_t m_hash{0xcbf29ce484222325ull};
};

} // namespace anari::velcomp
