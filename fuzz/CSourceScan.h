#pragma once

// A small lexer for emitted C programs: it checks that no text could have
// escaped its string literal or comment, and gives the program's code as
// tokens with every literal and comment taken out.

#include <string>
#include <string_view>
#include <vector>

namespace capture_fuzz {

struct CSourceScan
{
  // What is wrong, with where; empty when the source is well formed.
  std::string fault;
  // The tokens outside comments, each string literal (adjacent ones
  // together) as "\"\"" and each character literal as "''".
  std::vector<std::string> code;
};

// Well formed means: printable ASCII, tabs and line feeds only; no
// backslash at a line end and no "??" anywhere (no line splice, no
// trigraph); every literal closed on its line, without tabs, holding only
// the escapes C defines, hexadecimal ones of at most two digits; every block
// comment closed, with no "/*" inside it.
CSourceScan scanCSource(std::string_view source);

// The first place where the code tokens of two scans differ, as a message;
// empty when they are the same.
std::string codeDifference(const CSourceScan &a, const CSourceScan &b);

} // namespace capture_fuzz
