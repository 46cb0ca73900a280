#pragma once

// Text that goes into emitted C source: string literals that stand for
// exactly the given bytes, comment text that cannot end its comment, and
// literals of element components.

#include "capture_text/Layout.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace capture_replay {

// A C string literal of exactly these bytes: printable ASCII stays, except
// that '"', '\\' and '?' (no trigraph can form) are escaped; every other
// byte is a three-digit octal escape.
std::string cStringLiteral(std::string_view bytes);

// Text safe inside a /* */ comment on one line: letters, digits, blanks and
// @ . _ - " stay, every other byte becomes '_'.
std::string commentText(std::string_view text);

// The C type of one component of the layout ("float", "uint16_t" for half
// floats, "int32_t", ...), or null when there is none.
const char *componentCType(const capture_text::Layout &layout);

// The literal of component `index` of the element at `element`, exactly the
// value stored there when read as componentCType.
std::string componentLiteral(const capture_text::Layout &layout,
                             const uint8_t *element, uint64_t index);

} // namespace capture_replay
