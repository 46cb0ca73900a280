// The printable quote of capture text in messages.

#include "capture_text/PrintableText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using capture_text::printableText;

TEST(PrintableText, EscapesWhatIsNotPrintable)
{
  const struct
  {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"geometry@0.vertex.position", "geometry@0.vertex.position"},
      {std::string("world@\0x1", 9), "world@\\x00x1"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {"a\tb\nc\rd\x7f", "a\\tb\\nc\\rd\\x7f"},
      {"\"a\\nb\"", "\"a\\nb\""}, // escapes of the capture stay as they are
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82",
       "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x99\x82"},
      {"\xff\xfe", "\\xff\\xfe"},                   // no UTF-8 at all
      {"\xc3", "\\xc3"},                            // cut short
      {"\xc3(", "\\xc3("},                          // broken
      {"\xc0\xaf", "\\xc0\\xaf"},                   // overlong
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},          // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // beyond Unicode
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"}, // the C1 control CSI
      {"a\xe2\x80\xae"
       "b",
       "a\\xe2\\x80\\xaeb"}, // right-to-left override
      {"a\xe2\x80\xa8"
       "b",
       "a\\xe2\\x80\\xa8b"}, // line separator
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(printableText(c.text), c.quoted) << c.quoted;
}

// Whether text is printable ASCII and UTF-8 sequences of printable
// characters only, by a decoder of its own.
bool isPrintable(const std::string &text)
{
  for (size_t i = 0; i < text.size();) {
    const uint8_t b = uint8_t(text[i]);
    if (b < 0x80) {
      if (b < 0x20 || b == 0x7f)
        return false;
      ++i;
      continue;
    }
    const size_t n = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
    if (n == 0 || i + n > text.size())
      return false;
    uint32_t code = b & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
      if ((uint8_t(text[i + k]) & 0xc0) != 0x80)
        return false;
      code = code << 6 | (uint8_t(text[i + k]) & 0x3f);
    }
    if (code < (n == 2   ? 0xa0u
                : n == 3 ? 0x800u
                         : 0x10000u) ||
        code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
        (code >= 0x200e && code <= 0x200f) ||
        (code >= 0x2028 && code <= 0x202e) ||
        (code >= 0x2066 && code <= 0x2069))
      return false;
    i += n;
  }
  return true;
}

// Random bytes, weighted towards those that make or break UTF-8: the quote
// is always printable, and the text of what was printable already comes
// back unchanged.
TEST(PrintableText, AnyBytesGivePrintableText)
{
  std::mt19937 random(21);
  const uint8_t interesting[] = {0x00, 0x1b, '\n', '\\', 'a',  0x7f, 0x80,
                                 0x9b, 0xbf, 0xc2, 0xc3, 0xe2, 0xed, 0xf0,
                                 0xf4, 0xf5, 0xff, 0xa9, 0x82, 0xac};
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 12, '\0');
    for (char &c : text) {
      c = char(random() % 2 ? interesting[random() % sizeof(interesting)]
                            : random() % 256);
    }
    const std::string quoted = printableText(text);
    ASSERT_TRUE(isPrintable(quoted)) << quoted;
    if (isPrintable(text))
      ASSERT_EQ(quoted, text);
    else
      ASSERT_NE(quoted, text);
  }
}

} // namespace
