#pragma once

#include <string>
#include <string_view>

namespace capture_text {

// Capture text as a message quotes it: every byte that is not printable is
// written in the capture's own escapes ("\t", "\n", "\r", and "\x%02x" for
// the rest), so that the message stays one line, shows every byte (a zero
// byte too) and holds nothing a terminal takes as a control sequence. Not
// printable are the control bytes below 0x20 and 0x7F, bytes that are not
// part of valid UTF-8, and the encoded control, bidirectional and line
// separator characters of Unicode; printable ASCII and every other UTF-8
// character stay as they are, so that the quote of an ordinary capture is
// its text. A backslash stays a backslash: the result is for reading, not
// for parsing back.
std::string printableText(std::string_view text);

} // namespace capture_text
