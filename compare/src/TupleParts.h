#pragma once

// The parts of a tuple value one at a time, as views of its text: one
// enclosing pair of parentheses dropped, split at every comma, each part
// trimmed. A text without parentheses is a tuple of one part or more. Reading
// values this way needs no list of parts, which matters where every value of a
// capture is read.

#include "ParserText.h"

#include <string_view>

namespace anari::velcomp::detail {

class TupleParts
{
public:
  explicit TupleParts(std::string_view text) : m_rest(text)
  {
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
      m_rest = text.substr(1, text.size() - 2);
  }

  // The next part; false after the last one.
  bool next(std::string_view &part)
  {
    if (m_done)
      return false;
    const size_t comma = m_rest.find(',');
    if (comma == std::string_view::npos) {
      part = trimView(m_rest);
      m_done = true;
    } else {
      part = trimView(m_rest.substr(0, comma));
      m_rest.remove_prefix(comma + 1);
    }
    return true;
  }

private:
  std::string_view m_rest;
  bool m_done{false};
};

} // namespace anari::velcomp::detail
