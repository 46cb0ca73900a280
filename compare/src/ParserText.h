#pragma once

// Small text helpers of the capture parser.

#include <cstddef>
#include <string>
#include <string_view>

namespace anari::velcomp::detail {

// Drops blanks and tabs at the front, blanks, tabs and carriage returns at
// the back (so CRLF line ends and indentation never matter).
std::string trim(const std::string &text);
inline std::string_view trimView(std::string_view text)
{
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
    ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' ||
                         text[end - 1] == '\r'))
    --end;
  return text.substr(begin, end - begin);
}

// "line <n>: <message>".
std::string fail(size_t lineNumber, const std::string &message);

} // namespace anari::velcomp::detail
