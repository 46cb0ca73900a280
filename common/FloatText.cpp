#include "capture_text/FloatText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace capture_text {

namespace {

// Number of significant digits of the shortest text that round-trips, or 1
// when the value has no finite shortest form at the given precision. No
// printf precision below this count minus one can round-trip, so the search
// below may start there and still give the text of the plain search from 0.
int shortestDigits(double value, bool isDouble)
{
  char buf[64];
  std::to_chars_result r;
  if (isDouble) {
    r = std::to_chars(buf, buf + sizeof(buf), value,
                      std::chars_format::scientific);
  } else {
    const float f = static_cast<float>(value);
    if (!std::isfinite(f) || f == 0.0f)
      return 1;
    r = std::to_chars(buf, buf + sizeof(buf), f, std::chars_format::scientific);
  }
  if (r.ec != std::errc())
    return 1;
  int digits = 0;
  for (const char *p = buf; p != r.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9')
      ++digits;
  }
  return digits > 0 ? digits : 1;
}

bool roundTrips(const char *text, double value, bool isDouble)
{
  if (isDouble)
    return std::strtod(text, nullptr) == value;
  return std::strtof(text, nullptr) == static_cast<float>(value);
}

const char *localeDecimalPoint()
{
  const std::lconv *lc = std::localeconv();
  if (lc == nullptr || lc->decimal_point == nullptr ||
      lc->decimal_point[0] == '\0')
    return ".";
  return lc->decimal_point;
}

} // namespace

std::string formatFloat(double value, bool isDouble)
{
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value > 0 ? "inf" : "-inf";
  if (value == 0.0)
    return std::signbit(value) ? "-0" : "0";

  const int maxDigits = isDouble ? 17 : 9;
  char text[64];
  int p = shortestDigits(value, isDouble) - 1;
  if (p > maxDigits - 1)
    p = maxDigits - 1;
  for (;; ++p) {
    std::snprintf(text, sizeof(text), "%.*e", p, value);
    if (p == maxDigits - 1 || roundTrips(text, value, isDouble))
      break;
  }

  // Split into sign, digit string and exponent.
  const char *s = text;
  std::string out;
  if (*s == '-') {
    out.push_back('-');
    ++s;
  }
  const char *e = std::strchr(s, 'e');
  if (e == nullptr)
    e = std::strchr(s, 'E');
  const char *point = localeDecimalPoint();
  const size_t pointLen = std::strlen(point);
  std::string digits;
  for (const char *c = s; c != e && *c != '\0';) {
    if (std::strncmp(c, point, pointLen) == 0) {
      c += pointLen;
      continue;
    }
    digits.push_back(*c++);
  }
  const int exponent = e ? std::atoi(e + 1) : 0;
  const int length = static_cast<int>(digits.size());

  if (exponent < -5 || exponent > 15) {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1, std::string::npos);
    }
    char exp[16];
    std::snprintf(exp, sizeof(exp), "e%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    out += exp;
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 >= length) {
    out += digits;
    out.append(static_cast<size_t>(exponent + 1 - length), '0');
  } else {
    out.append(digits, 0, static_cast<size_t>(exponent + 1));
    out.push_back('.');
    out.append(digits, static_cast<size_t>(exponent + 1), std::string::npos);
  }
  return out;
}

} // namespace capture_text
