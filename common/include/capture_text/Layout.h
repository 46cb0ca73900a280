#pragma once

#include <cstdint>

namespace capture_text {

// How the elements of an ANARI data type are laid out in memory. Both the
// capture device (which writes values) and the comparison library (which
// decodes them) describe element types with this one record.
struct Layout
{
  enum Kind
  {
    Float = 0, // floating point
    Int = 1,   // signed integer or signed fixed point
    UInt = 2,  // unsigned integer or unsigned fixed point
    Bool = 3,
    Other = 4 // no numeric layout
  };

  Kind kind{Other};
  uint64_t components{0};
  uint64_t componentBytes{0};
};

inline bool operator==(const Layout &a, const Layout &b)
{
  return a.kind == b.kind && a.components == b.components &&
         a.componentBytes == b.componentBytes;
}

inline bool operator!=(const Layout &a, const Layout &b)
{
  return !(a == b);
}

} // namespace capture_text
