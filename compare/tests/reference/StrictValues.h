#pragma once

// The reference judge's reading of value texts: a text is accepted only
// when it reads back, completely, as exactly one value of its type in the
// forms the capture device writes. Everything the judge knows about value
// texts goes through these two functions.

#include <cstdint>
#include <string_view>
#include <vector>

namespace velcomp_reference {

// One numeric component; the field that holds it follows the layout kind
// of the type (floats in f, signed in i, unsigned and bool in u).
struct Number
{
  double f{0};
  int64_t i{0};
  uint64_t u{0};
};

// Whether text is one value of the named type. For numeric types the
// components are put in numbers; for other types numbers is left empty.
// Type names that are no ANARI type are taken with any text.
bool readValue(std::string_view type, std::string_view text,
               std::vector<Number> &numbers);

// Whether text is a double-quoted string with the escapes of the value
// text and no raw control character.
bool isQuotedString(std::string_view text);

} // namespace velcomp_reference
