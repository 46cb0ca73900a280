/*
 * Gives a parameter name a text without spaces or control bytes, and reads it back. An ordinary
 * name stands as it is; any other is quoted, and the leading quote tells readParameterName which
 * form it has.
 */
#include "capture_text/ParameterName.h"

#include "capture_text/ValueCodec.h"

namespace capture_text {

bool isOrdinaryParameterName(std::string_view name)
{
  if (name.empty() || name.front() == '"')
    return false;
  for (const char c : name) {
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
    // quoteString leaves a space as it is, so it is escaped here; readQuoted turns \x20 back into
    // a space.
    if (c == ' ')
      out += "\\x20";
    else
      out.push_back(c);
  }
  return out;
}

bool readParameterName(std::string_view text, std::string &out)
{
  if (!text.empty() && text.front() == '"')
    return readQuoted(text, &out);
  out.assign(text);
  return true;
}

} // namespace capture_text
