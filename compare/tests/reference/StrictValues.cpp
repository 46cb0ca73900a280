/*
 * Decides whether a text is exactly one value of its type and takes the numbers out of numeric
 * ones. readValue picks the path by the type's layout: numeric types go to readNumbers, which cuts
 * a tuple into components and hands each to the reader for its kind, while the other types are
 * checked for form alone. The numeric readers check the whole spelling before they call the C
 * conversion functions, because those would skip leading spaces, take hexadecimal and ignore
 * trailing characters.
 */
#include "StrictValues.h"

#include "CaptureModel.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace velcomp_reference {

namespace {

using anari::velcomp::detail::isObjectType;
using anari::velcomp::detail::layoutOf;
using Layout = capture_text::Layout;

bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

// Digits from pos on; false when there are none.
bool digits(std::string_view text, size_t &pos)
{
  // Moves the caller's position to the first character that is no digit; whether that is the end
  // of the text is for the caller to check.
  const size_t start = pos;
  while (pos < text.size() && isDigit(text[pos]))
    ++pos;
  return pos > start;
}

// [-]digits[.digits][e(+|-)digits], "inf", "-inf" or "nan".
bool readFloat(std::string_view text, bool isDouble, double &out)
{
  if (text == "inf" || text == "-inf") {
    out = text[0] == '-' ? -INFINITY : INFINITY;
    return true;
  }
  if (text == "nan") {
    out = NAN;
    return true;
  }
  size_t pos = 0;
  if (pos < text.size() && text[pos] == '-')
    ++pos;
  // Digits are required on both sides of the point, so ".5" and "1." are refused, as are "+1" and
  // "NaN".
  if (!digits(text, pos))
    return false;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!digits(text, pos))
      return false;
  }
  // The exponent needs its sign: "1e+5" is read, "1e5" is not.
  if (pos < text.size() && text[pos] == 'e') {
    ++pos;
    if (pos == text.size() || (text[pos] != '+' && text[pos] != '-'))
      return false;
    ++pos;
    if (!digits(text, pos))
      return false;
  }
  // Anything left over refuses the text: "1.5x" stops at the x, and "0x1.8p0" stops after its
  // first 0.
  if (pos != text.size())
    return false;
  // A single or half value is the single-precision number its text names.
  const std::string copy(text);
  out = isDouble ? std::strtod(copy.c_str(), nullptr)
                 : double(std::strtof(copy.c_str(), nullptr));
  // A finite text that does not fit the precision is no value of it.
  const double limit = isDouble ? std::numeric_limits<double>::max()
                                : std::numeric_limits<float>::max();
  // The conversion functions turn a number too large for them into infinity, so "1e+39" as a float
  // is refused here, while a written "inf" has already returned above.
  return std::isfinite(out) && std::fabs(out) <= limit;
}

bool readSigned(std::string_view text, uint64_t bytes, int64_t &out)
{
  // Steps over one minus sign; a lone "-" then fails for want of digits.
  size_t pos = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (!digits(text, pos) || pos != text.size())
    return false;
  const std::string copy(text);
  errno = 0;
  const long long value = std::strtoll(copy.c_str(), nullptr, 10);
  if (errno == ERANGE)
    return false;
  const unsigned bits = unsigned(bytes * 8);
  // For eight bytes the ERANGE check has done the work, and the shift below would overflow. One
  // byte gives high = 127 and a lowest value of -128.
  if (bits < 64) {
    const long long high = (1LL << (bits - 1)) - 1;
    if (value > high || value < -high - 1)
      return false;
  }
  out = value;
  return true;
}

bool readUnsigned(std::string_view text, uint64_t bytes, uint64_t &out)
{
  size_t pos = 0;
  // A minus sign must be stopped here, since strtoull would accept "-1" and wrap it to the largest
  // value.
  if (!digits(text, pos) || pos != text.size())
    return false;
  const std::string copy(text);
  errno = 0;
  const unsigned long long value = std::strtoull(copy.c_str(), nullptr, 10);
  if (errno == ERANGE)
    return false;
  const unsigned bits = unsigned(bytes * 8);
  // For four bytes the limit is 4294967295, so 4294967360 is refused instead of wrapping to 64.
  // Shifting by 64 is undefined, hence the first test.
  if (bits < 64 && value > (1ULL << bits) - 1)
    return false;
  out = value;
  return true;
}

bool readComponent(const Layout &layout, std::string_view text, Number &out)
{
  switch (layout.kind) {
  case Layout::Float:
    return readFloat(text, layout.componentBytes == 8, out.f);
  case Layout::Int:
    return readSigned(text, layout.componentBytes, out.i);
  case Layout::UInt:
    return readUnsigned(text, layout.componentBytes, out.u);
  case Layout::Bool:
    out.u = text == "true" ? 1 : 0;
    return text == "true" || text == "false";
  default:
    return false;
  }
}

// "(a, b, c)" with exactly the component count, or a bare value for one.
bool readNumbers(const Layout &layout, std::string_view text,
                 std::vector<Number> &numbers)
{
  // Starts from zeros. When a later component is refused the earlier ones stay filled in, so
  // numbers counts only if the result is true.
  numbers.assign(layout.components, Number{});
  if (layout.components == 1)
    return readComponent(layout, text, numbers[0]);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return false;
  std::string_view rest = text.substr(1, text.size() - 2);
  for (size_t k = 0; k < layout.components; ++k) {
    const bool last = k + 1 == layout.components;
    // The last component takes everything that remains. For three components, "(1, 0, 3, 4)"
    // leaves "3, 4" as the third, which its reader refuses; too few components fail because no ",
    // " is found.
    const size_t end = last ? rest.size() : rest.find(", ");
    if (end == std::string_view::npos)
      return false;
    if (!readComponent(layout, rest.substr(0, end), numbers[k]))
      return false;
    rest = last ? std::string_view() : rest.substr(end + 2);
  }
  return true;
}

// Letters, then letters or digits, an @ and a number: "array1d@0" passes, "1d@0" and "a@0@1" do
// not.
bool isId(std::string_view text)
{
  const size_t at = text.find('@');
  if (at == std::string_view::npos || at == 0)
    return false;
  for (size_t i = 0; i < at; ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !(i > 0 && isDigit(c)))
      return false;
  }
  size_t pos = at + 1;
  return digits(text, pos) && pos == text.size();
}

bool isOpaqueType(std::string_view type)
{
  for (const char *name :
       {"ANARI_VOID_POINTER", "ANARI_FUNCTION_POINTER", "ANARI_MEMORY_DELETER",
        "ANARI_STATUS_CALLBACK", "ANARI_FRAME_COMPLETION_CALLBACK",
        "ANARI_DATA_TYPE_LIST", "ANARI_PARAMETER_LIST", "ANARI_LIBRARY",
        "ANARI_DEVICE", "ANARI_UNKNOWN"}) {
    if (type == name)
      return true;
  }
  return false;
}

// The names a data type value may hold.
bool isTypeName(std::string_view text)
{
  return layoutOf(text).kind != Layout::Other || isObjectType(text) ||
         isOpaqueType(text) || text == "ANARI_DATA_TYPE" ||
         text == "ANARI_STRING" || text == "ANARI_STRING_LIST";
}

bool isHex(char c)
{
  return isDigit(c) || (c >= 'a' && c <= 'f');
}

} // namespace

bool isQuotedString(std::string_view text)
{
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    // Unsigned, so that bytes from 0x80 up are not negative and mistaken for control characters.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7f || c == '"')
      return false;
    if (c != '\\')
      continue;
    // The character after the backslash must come before the closing quote; otherwise that quote
    // would itself be the escaped one and the string would have no end.
    if (i + 2 >= text.size())
      return false;
    const char escape = text[++i];
    if (escape == 'x') {
      if (i + 3 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
        return false;
      i += 2;
    } else if (escape != 't' && escape != 'n' && escape != 'r' &&
               escape != '"' && escape != '\\') {
      return false;
    }
  }
  return true;
}

bool readValue(std::string_view type, std::string_view text,
               std::vector<Number> &numbers)
{
  numbers.clear();
  const Layout layout = layoutOf(type);
  if (layout.kind != Layout::Other)
    return readNumbers(layout, text, numbers);
  // Checks the form of the ID alone, not whether its prefix suits the type or whether the object
  // exists.
  if (isObjectType(type))
    return text == "null" || isId(text);
  if (type == "ANARI_STRING")
    return isQuotedString(text);
  if (type == "ANARI_DATA_TYPE")
    return isTypeName(text);
  if (isOpaqueType(type))
    return text == "<opaque>";
  // A list type's entries are checked item by item by the caller.
  if (type == "ANARI_STRING_LIST")
    return false;
  return !type.empty();
}

} // namespace velcomp_reference
