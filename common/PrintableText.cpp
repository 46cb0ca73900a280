#include "capture_text/PrintableText.h"

#include <cstdint>

namespace capture_text {

namespace {

// The length of the UTF-8 sequence of a printable character that starts at
// text[i], or 0 when the byte there is to be escaped.
size_t printableLength(std::string_view text, size_t i)
{
  const auto byte = [&](size_t k) { return uint8_t(text[k]); };
  const uint8_t lead = byte(i);
  if (lead >= 0x20 && lead < 0x7f)
    return 1;
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0; // a control byte, DEL, a continuation byte or no lead byte
  }
  if (text.size() - i < length)
    return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80)
      return 0;
    code = (code << 6) | (byte(i + k) & 0x3f);
  }
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || code > 0x10ffff ||
      (code >= 0xd800 && code <= 0xdfff))
    return 0;         // overlong, beyond Unicode, or a surrogate
  if (code <= 0x9f || // C1 controls
      (code >= 0x200e && code <= 0x200f) || // directional marks
      (code >= 0x2028 && code <= 0x202e) || // separators, embeddings
      (code >= 0x2066 && code <= 0x2069))   // isolates
    return 0;
  return length;
}

} // namespace

std::string printableText(std::string_view text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = printableLength(text, i);
    if (length > 0) {
      out.append(text, i, length);
      i += length;
      continue;
    }
    const uint8_t b = uint8_t(text[i++]);
    if (b == '\t') {
      out += "\\t";
    } else if (b == '\n') {
      out += "\\n";
    } else if (b == '\r') {
      out += "\\r";
    } else {
      const char digits[] = "0123456789abcdef";
      out += "\\x";
      out += digits[b >> 4];
      out += digits[b & 0xf];
    }
  }
  return out;
}

} // namespace capture_text
