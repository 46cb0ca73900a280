/*
 * Decides whether a parameter name can stand bare, and otherwise gives a quoted form without
 * spaces.
 */
#include "ParameterName.h"

#include "valuetext/ValueText.h"

namespace capture_device {

bool isOrdinaryParameterName(std::string_view name)
{
  if (name.empty() || name.front() == '"')
    return false;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up would otherwise be negative and refused as control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f)
      return false;
  }
  return true;
}

std::string parameterNameText(std::string_view name)
{
  if (isOrdinaryParameterName(name))
    return std::string(name);
  const std::string quoted = quoteString(name);
  std::string out;
  out.reserve(quoted.size());
  for (const char c : quoted) {
    if (c == ' ')
      out += "\\x20";
    else
      out.push_back(c);
  }
  return out;
}

} // namespace capture_device
