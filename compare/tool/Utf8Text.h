#pragma once

// Capture texts may hold any bytes; JSON and XML documents must be valid
// UTF-8, and XML 1.0 has no way at all to write most control characters.

#include <string>
#include <string_view>

namespace anari::velcomp::cli {

// The text with every byte that does not begin a valid UTF-8 sequence
// replaced by U+FFFD; with xmlCharacters, also every character XML 1.0 does
// not allow (controls other than tab, line feed and carriage return).
std::string validUtf8(std::string_view text, bool xmlCharacters);

} // namespace anari::velcomp::cli
