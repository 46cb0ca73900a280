#pragma once

// The float text by its plain rule, for checking the fast formatFloat: try
// every printf "%.*e" precision from 0 until strtod or strtof reads the text
// back to the value, then rewrite that text in the capture's notation,
// taking out the locale's decimal point.

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace capture_text_testing {

inline std::string plainFormatFloat(double value, bool isDouble)
{
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value > 0 ? "inf" : "-inf";
  if (value == 0.0)
    return std::signbit(value) ? "-0" : "0";
  const int n = isDouble ? 17 : 9;
  char text[64];
  for (int p = 0; p < n; ++p) {
    std::snprintf(text, sizeof(text), "%.*e", p, value);
    const bool back =
        isDouble ? std::strtod(text, nullptr) == value
                 : std::strtof(text, nullptr) == static_cast<float>(value);
    if (back)
      break;
  }
  const std::lconv *lc = std::localeconv();
  const std::string point =
      lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point : ".";
  std::string mantissa;
  std::string out;
  const char *s = text;
  if (*s == '-') {
    out = "-";
    ++s;
  }
  const char *e = std::strchr(s, 'e');
  mantissa.assign(s, e);
  std::string digits;
  for (size_t i = 0; i < mantissa.size();) {
    if (mantissa.compare(i, point.size(), point) == 0) {
      i += point.size();
      continue;
    }
    digits.push_back(mantissa[i++]);
  }
  const int exponent = std::atoi(e + 1);
  const int length = static_cast<int>(digits.size());
  if (exponent < -5 || exponent > 15) {
    out += digits.substr(0, 1);
    if (length > 1)
      out += "." + digits.substr(1);
    char exp[16];
    std::snprintf(exp, sizeof(exp), "e%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    out += exp;
  } else if (exponent < 0) {
    out += "0." + std::string(-exponent - 1, '0') + digits;
  } else if (exponent + 1 >= length) {
    out += digits + std::string(exponent + 1 - length, '0');
  } else {
    out += digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  }
  return out;
}

} // namespace capture_text_testing
