/*
 * Turns raw bytes and stored numbers into pieces of C source text, without keeping any state. The
 * type and the literal of a component are chosen from the same kind and width, so the two must be
 * changed together. A caller should ask for the type first: a null type means the layout has no C
 * form, while the literal function does not report an unsupported width.
 */
#include "CSource.h"

#include "capture_text/FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace capture_replay {

namespace {

using capture_text::Layout;

// Copies the bytes rather than casting the pointer, because p need not be aligned for T.
template <typename T> T load(const uint8_t *p)
{
  T v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

// A float literal from the shortest round-trip text.
std::string floatLiteral(double value, bool isDouble)
{
  if (std::isnan(value))
    return "NAN";
  if (std::isinf(value))
    return value < 0 ? "-INFINITY" : "INFINITY";
  std::string text = capture_text::formatFloat(value, isDouble);
  // A bare "1" would be an int, and "1f" is not valid C, so it becomes "1.0f" for a float and
  // "1.0" for a double.
  if (text.find_first_of(".e") == std::string::npos)
    text += ".0";
  if (!isDouble)
    text += 'f';
  return text;
}

} // namespace

std::string cStringLiteral(std::string_view bytes)
{
  std::string out = "\"";
  for (const char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '?') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      char octal[5];
      // Three digits are the most an octal escape can take, so a digit that follows stays
      // separate: byte 10 and then '7' give \0127, which C reads as \012 and '7'.
      std::snprintf(octal, sizeof(octal), "\\%03o", b);
      out += octal;
    }
  }
  out += '"';
  return out;
}

std::string commentText(std::string_view text)
{
  std::string out;
  for (const char c : text) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == ' ' || c == '@' ||
                      c == '.' || c == '_' || c == '-' || c == '"';
    out += keep ? c : '_';
  }
  return out;
}

const char *componentCType(const Layout &layout)
{
  const uint64_t w = layout.componentBytes;
  switch (layout.kind) {
  case Layout::Float:
    return w == 8 ? "double" : w == 4 ? "float" : w == 2 ? "uint16_t" : nullptr;
  case Layout::Int:
    return w == 1   ? "int8_t"
           : w == 2 ? "int16_t"
           : w == 4 ? "int32_t"
           : w == 8 ? "int64_t"
                    : nullptr;
  case Layout::UInt:
    return w == 1   ? "uint8_t"
           : w == 2 ? "uint16_t"
           : w == 4 ? "uint32_t"
           : w == 8 ? "uint64_t"
                    : nullptr;
  case Layout::Bool:
    return w == 1 ? "uint8_t" : w == 4 ? "int32_t" : nullptr;
  default:
    return nullptr;
  }
}

std::string componentLiteral(const Layout &layout, const uint8_t *element,
                             uint64_t index)
{
  const uint64_t w = layout.componentBytes;
  const uint8_t *p = element + index * w;
  char text[32];
  switch (layout.kind) {
  case Layout::Float:
    if (w == 8)
      return floatLiteral(load<double>(p), true);
    if (w == 4)
      return floatLiteral(load<float>(p), false);
    std::snprintf(text, sizeof(text), "0x%04x", load<uint16_t>(p));
    return text; // half floats by their bits
  case Layout::Int: {
    const int64_t v = w == 1   ? load<int8_t>(p)
                      : w == 2 ? load<int16_t>(p)
                      : w == 4 ? load<int32_t>(p)
                               : load<int64_t>(p);
    // C has no negative literals: the minus is applied to 9223372036854775808, which does not fit
    // int64_t, so the smallest value is written as its stdint.h macro.
    if (w == 8 && v == INT64_MIN)
      return "INT64_MIN";
    if (w == 4 && v == INT32_MIN)
      return "INT32_MIN";
    std::snprintf(text, sizeof(text), w == 8 ? "INT64_C(%lld)" : "%lld",
                  static_cast<long long>(v));
    return text;
  }
  case Layout::UInt:
  case Layout::Bool: {
    const uint64_t v = w == 1   ? load<uint8_t>(p)
                       : w == 2 ? load<uint16_t>(p)
                       : w == 4 ? load<uint32_t>(p)
                                : load<uint64_t>(p);
    std::snprintf(text, sizeof(text), w == 8 ? "UINT64_C(%llu)" : "%lluu",
                  static_cast<unsigned long long>(v));
    return text;
  }
  default:
    return "0";
  }
}

} // namespace capture_replay
