#pragma once

// Small text helpers of the capture parser.

#include <cstddef>
#include <string>

namespace anari::velcomp::detail {

// Drops blanks and tabs at the front, blanks, tabs and carriage returns at
// the back (so CRLF line ends and indentation never matter).
std::string trim(const std::string &text);

// "line <n>: <message>".
std::string fail(size_t lineNumber, const std::string &message);

} // namespace anari::velcomp::detail
