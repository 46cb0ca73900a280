/*
 * Scans C source in two passes and compares the tokens of two such scans. The first pass checks
 * single bytes and pairs over the whole text, literals and comments included, so the second can
 * split it without minding line splices or trigraphs. The second walks one offset through spaces,
 * comments, literals, words and single characters, and leaves literals to readLiteral. Both passes
 * stop at the first fault, so the tokens are complete only when the fault is empty.
 */
#include "CSourceScan.h"

#include <cctype>
#include <cstring>

namespace capture_fuzz {

namespace {

// The dot is a word byte, so 1.5f is one token, while 1e-5 becomes three: 1e, - and 5.
bool isWordByte(char c)
{
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

bool isOctal(char c)
{
  return c >= '0' && c <= '7';
}

// Reads the literal that starts at source[at] (its quote); returns the
// offset just past its closing quote, or sets fault.
size_t readLiteral(std::string_view source, size_t at, std::string &fault)
{
  const char quote = source[at];
  const size_t start = at;
  for (++at; at < source.size(); ++at) {
    const char c = source[at];
    if (c == quote)
      return at + 1;
    // A backslash as the last byte leaves here, so reading the byte after a backslash below stays
    // in range.
    if (c == '\n' || (c == '\\' && at + 1 == source.size()))
      break;
    if (c == '\t') {
      fault = "a tab in the literal at offset " + std::to_string(start);
      return source.size();
    }
    if (c != '\\')
      continue;
    const char e = source[at + 1];
    if (e != '\0' && std::strchr("\\\"'?abfnrtv", e) != nullptr) {
      ++at;
    } else if (isOctal(e)) {
      size_t digits = 1;
      while (digits < 3 && at + 1 + digits < source.size() &&
             isOctal(source[at + 1 + digits]))
        ++digits;
      // Stops on the last digit, as the loop itself steps on: in \0123 it lands on the 2, and the
      // 3 is read as a plain character.
      at += digits;
    } else if (e == 'x') {
      size_t digits = 0;
      while (at + 2 + digits < source.size() &&
             std::isxdigit(static_cast<unsigned char>(source[at + 2 + digits])))
        ++digits;
      // C takes every hexadecimal digit that follows into the escape, so \x41b counts three digits
      // and is a fault.
      if (digits == 0 || digits > 2) {
        fault = "a hexadecimal escape of " + std::to_string(digits) +
                " digits in the literal at offset " + std::to_string(start);
        return source.size();
      }
      at += 1 + digits;
    } else {
      fault =
          "an unknown escape in the literal at offset " + std::to_string(start);
      return source.size();
    }
  }
  fault = "the literal at offset " + std::to_string(start) +
          " does not end on its line";
  return source.size();
}

} // namespace

CSourceScan scanCSource(std::string_view source)
{
  CSourceScan scan;
  std::string &fault = scan.fault;
  for (size_t i = 0; i < source.size() && fault.empty(); ++i) {
    const unsigned char c = static_cast<unsigned char>(source[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c >= 0x7f)
      fault =
          "the byte " + std::to_string(c) + " at offset " + std::to_string(i);
    else if (c == '\\' && i + 1 < source.size() && source[i + 1] == '\n')
      fault = "a backslash at the end of a line at offset " + std::to_string(i);
    else if (c == '?' && i + 1 < source.size() && source[i + 1] == '?')
      fault = "\"?\?\" at offset " + std::to_string(i);
  }
  size_t at = 0;
  while (fault.empty() && at < source.size()) {
    const char c = source[at];
    const std::string_view rest = source.substr(at);
    if (c == ' ' || c == '\t' || c == '\n') {
      ++at;
    } else if (rest.substr(0, 2) == "/*") {
      const size_t end = source.find("*/", at + 2);
      if (end == std::string_view::npos) {
        fault = "the comment at offset " + std::to_string(at) + " does not end";
      } else if (source.substr(at + 2, end - at - 2).find("/*") !=
                 std::string_view::npos) {
        fault = "\"/*\" inside the comment at offset " + std::to_string(at);
      }
      // Without a closing mark end is npos and this wraps to 1, but the fault set above ends the
      // loop first.
      at = end + 2;
    } else if (rest.substr(0, 2) == "//") {
      at = source.find('\n', at);
    } else if (c == '"' || c == '\'') {
      at = readLiteral(source, at, fault);
      const std::string token = c == '"' ? "\"\"" : "''";
      // A run of string pieces becomes one token, so "ab" "cd" matches "abcd"; character literals
      // are never merged.
      if (token != "\"\"" || scan.code.empty() || scan.code.back() != token)
        scan.code.push_back(token);
    } else if (isWordByte(c)) {
      const size_t begin = at;
      while (at < source.size() && isWordByte(source[at]))
        ++at;
      scan.code.emplace_back(source.substr(begin, at - begin));
    } else {
      scan.code.emplace_back(1, c);
      ++at;
    }
  }
  return scan;
}

std::string codeDifference(const CSourceScan &a, const CSourceScan &b)
{
  // Compares the shared length first, so a program that merely goes on longer is reported by its
  // token count.
  const size_t n = std::min(a.code.size(), b.code.size());
  for (size_t i = 0; i < n; ++i) {
    if (a.code[i] != b.code[i])
      return "token " + std::to_string(i) + " is '" + a.code[i] +
             "' in one and '" + b.code[i] + "' in the other";
  }
  if (a.code.size() != b.code.size())
    return "one has " + std::to_string(a.code.size()) + " tokens, the other " +
           std::to_string(b.code.size());
  return std::string();
}

} // namespace capture_fuzz
