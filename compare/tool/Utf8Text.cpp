/*
 * Turns arbitrary bytes into valid UTF-8 in one pass from front to back. At each position
 * validUtf8 asks sequenceAt for a length and a code point; for XML the decoded character must also
 * pass allowedInXml.
 */
#include "Utf8Text.h"

#include <cstdint>

namespace anari::velcomp::cli {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at text[i] and its code point, or 0
// when none starts there (overlong forms and surrogates are not valid).
size_t sequenceAt(std::string_view text, size_t i, uint32_t &code)
{
  const auto byte = [&](size_t k) { return uint8_t(text[k]); };
  const uint8_t b0 = byte(i);
  size_t length;
  uint32_t minimum;
  if (b0 < 0x80) {
    code = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    code = b0 & 0x1F;
    minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    code = b0 & 0x0F;
    minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    code = b0 & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid. This has to come before the loop, which
  // reads the following bytes unchecked.
  if (i + length > text.size())
    return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 decodes to 0, which is below 0x80.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

bool allowedInXml(uint32_t code)
{
  if (code < 0x20)
    return code == 0x09 || code == 0x0A || code == 0x0D;
  return code != 0xFFFE && code != 0xFFFF;
}

} // namespace

std::string validUtf8(std::string_view text, bool xmlCharacters)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t length = sequenceAt(text, i, code);
    if (length == 0) {
      out += kReplacement;
      // Skips one byte only, so C3 28 becomes U+FFFD followed by the kept "(".
      ++i;
    } else if (xmlCharacters && !allowedInXml(code)) {
      out += kReplacement;
      i += length;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

} // namespace anari::velcomp::cli
