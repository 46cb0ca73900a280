#include "capture_text/FloatText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace capture_text {

namespace {

// The text is the one of the first printf "%.*e" precision from 0 whose
// digits read back to the value. std::to_chars with a precision gives exactly
// those digits, and std::from_chars reads them back, both without a locale.
//
// The shortest round-trip digits of std::to_chars are the nearest to the
// value among the shortest texts that read back. Where the values that read
// back to the value lie evenly around it, the correctly rounded text of that
// many digits (printf's) is then the same text: it is at least as near, so it
// reads back too, and no shorter precision can. Only at a power of two, where
// the next value below is nearer than the next above, may the two part; there,
// and for a double asked at single precision, the precisions are tried in turn
// as the plain rule says.

bool isPowerOfTwoBoundary(double value, bool isDouble)
{
  if (isDouble) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint64_t exponent = (bits >> 52) & 0x7ff;
    return (bits & 0xfffffffffffffull) == 0 && exponent > 1;
  }
  const float f = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof(bits));
  const uint32_t exponent = (bits >> 23) & 0xff;
  return (bits & 0x7fffffu) == 0 && exponent > 1;
}

// Reads text back as strtod or strtof would: out of range is infinity for a
// large exponent and zero for a small one.
bool readsBack(const char *text, const char *end, double value, bool isDouble)
{
  const bool large = [&] {
    const char *e =
        static_cast<const char *>(std::memchr(text, 'e', end - text));
    return e != nullptr && e[1] == '+';
  }();
  const bool negative = text[0] == '-';
  if (isDouble) {
    double back = 0;
    const std::from_chars_result r = std::from_chars(text, end, back);
    if (r.ec == std::errc::result_out_of_range)
      back = large ? HUGE_VAL : 0.0;
    if (r.ec == std::errc::result_out_of_range && negative)
      back = -back;
    return back == value;
  }
  float back = 0;
  const std::from_chars_result r = std::from_chars(text, end, back);
  if (r.ec == std::errc::result_out_of_range)
    back = large ? HUGE_VALF : 0.0f;
  if (r.ec == std::errc::result_out_of_range && negative)
    back = -back;
  return back == static_cast<float>(value);
}

// Number of significant digits in a scientific text.
int digitCount(const char *text, const char *end)
{
  int digits = 0;
  for (const char *p = text; p != end && *p != 'e'; ++p)
    digits += (*p >= '0' && *p <= '9');
  return digits;
}

// Writes the printf-search text in scientific notation ("-1.25e-07") into
// sci and returns its end.
char *scientificText(char *sci, char *sciEnd, double value, bool isDouble)
{
  const bool exactFloat =
      isDouble || static_cast<double>(static_cast<float>(value)) == value;
  char *end = nullptr;
  int first = 0;
  if (exactFloat) {
    end = isDouble
              ? std::to_chars(sci, sciEnd, value, std::chars_format::scientific)
                    .ptr
              : std::to_chars(sci, sciEnd, static_cast<float>(value),
                              std::chars_format::scientific)
                    .ptr;
    if (!isPowerOfTwoBoundary(value, isDouble))
      return end;
    first = digitCount(sci, end) - 1;
  } else {
    // A double asked at single precision: no precision below the shortest
    // digits of the float it reads back to can do.
    const float f = static_cast<float>(value);
    if (std::isfinite(f) && f != 0.0f) {
      end = std::to_chars(sci, sciEnd, f, std::chars_format::scientific).ptr;
      first = digitCount(sci, end) - 1;
    }
  }
  const int last = isDouble ? 16 : 8;
  for (int p = first < last ? first : last;; ++p) {
    end =
        std::to_chars(sci, sciEnd, value, std::chars_format::scientific, p).ptr;
    if (p == last || readsBack(sci, end, value, isDouble))
      return end;
  }
}

} // namespace

size_t formatFloatTo(char *out, double value, bool isDouble)
{
  if (std::isnan(value)) {
    std::memcpy(out, "nan", 3);
    return 3;
  }
  if (std::isinf(value)) {
    if (value > 0) {
      std::memcpy(out, "inf", 3);
      return 3;
    }
    std::memcpy(out, "-inf", 4);
    return 4;
  }
  if (value == 0.0) {
    if (std::signbit(value)) {
      std::memcpy(out, "-0", 2);
      return 2;
    }
    out[0] = '0';
    return 1;
  }

  char sci[64];
  const char *sciEnd = scientificText(sci, sci + sizeof(sci), value, isDouble);

  // Split into sign, digit string and exponent.
  const char *s = sci;
  char *o = out;
  if (*s == '-')
    *o++ = *s++;
  const char *e = static_cast<const char *>(std::memchr(s, 'e', sciEnd - s));
  char digits[24];
  int length = 0;
  for (const char *c = s; c != e; ++c) {
    if (*c != '.')
      digits[length++] = *c;
  }
  int exponent = 0;
  for (const char *c = e + 2; c != sciEnd; ++c)
    exponent = exponent * 10 + (*c - '0');
  if (e[1] == '-')
    exponent = -exponent;

  if (exponent < -5 || exponent > 15) {
    // std::to_chars writes this notation already: "d.ddde-XX" with at least
    // two exponent digits.
    std::memcpy(o, s, static_cast<size_t>(sciEnd - s));
    o += sciEnd - s;
  } else if (exponent < 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = 0; i < -exponent - 1; ++i)
      *o++ = '0';
    std::memcpy(o, digits, static_cast<size_t>(length));
    o += length;
  } else if (exponent + 1 >= length) {
    std::memcpy(o, digits, static_cast<size_t>(length));
    o += length;
    for (int i = 0; i < exponent + 1 - length; ++i)
      *o++ = '0';
  } else {
    std::memcpy(o, digits, static_cast<size_t>(exponent + 1));
    o += exponent + 1;
    *o++ = '.';
    std::memcpy(o, digits + exponent + 1,
                static_cast<size_t>(length - exponent - 1));
    o += length - exponent - 1;
  }
  return static_cast<size_t>(o - out);
}

void appendFloat(std::string &out, double value, bool isDouble)
{
  char text[floatTextCapacity];
  out.append(text, formatFloatTo(text, value, isDouble));
}

std::string formatFloat(double value, bool isDouble)
{
  char text[floatTextCapacity];
  return std::string(text, formatFloatTo(text, value, isDouble));
}

} // namespace capture_text
