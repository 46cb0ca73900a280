#include "frame/CaptureName.h"

namespace capture_device {

namespace {

bool keptAsIs(unsigned char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

// The length of the well-formed UTF-8 character at the start of text, or 1
// for a byte that does not start one.
size_t characterLength(std::string_view text)
{
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  size_t length = 1;
  unsigned char low = 0x80, high = 0xBF; // bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0; // no overlong forms
    if (lead == 0xED)
      high = 0x9F; // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F; // nothing beyond U+10FFFF
  } else {
    return 1;
  }
  if (text.size() < length)
    return 1;
  for (size_t i = 1; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
      return 1;
  }
  return length;
}

} // namespace

std::string captureStemOf(std::string_view name)
{
  std::string stem;
  while (!name.empty() && stem.size() < maxCaptureStemBytes) {
    const unsigned char c = static_cast<unsigned char>(name[0]);
    if (keptAsIs(c) && !(c == '.' && stem.empty())) {
      stem += char(c);
      name.remove_prefix(1);
    } else {
      stem += '_';
      name.remove_prefix(characterLength(name));
    }
  }
  return stem;
}

} // namespace capture_device
