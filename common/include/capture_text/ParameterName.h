#pragma once

// The text of a parameter name in an entry line. A reader splits an entry
// line at its first blanks, so a name must be one token of printable bytes.
// Ordinary names are written as the application set them; any other name
// (empty, holding a blank, a control byte or DEL, or starting with a double
// quote) is written in its quoted form with blanks escaped as "\x20", which
// keeps it one token on its line and tells it apart from an ordinary name.

#include <string>
#include <string_view>

namespace capture_text {

bool isOrdinaryParameterName(std::string_view name);

std::string parameterNameText(std::string_view name);

// The name a parameter-name text stands for: a quoted text unquoted, any
// other as it stands; false for a quoted text that does not unquote.
bool readParameterName(std::string_view text, std::string &out);

} // namespace capture_text
