/*
 * Checks how a parameter name becomes one token of an entry line: an ordinary name stays as it is,
 * any other is quoted and escaped, and reading the token gives the name back.
 */
#include "capture_text/ParameterName.h"

#include <gtest/gtest.h>

#include <string>

using capture_text::isOrdinaryParameterName;
using capture_text::parameterNameText;

namespace {

TEST(ParameterName, OrdinaryNamesStayAsTheyAre)
{
  // A quote counts only at the start of a name, and bytes from 0x80 up are ordinary even when they
  // are not UTF-8.
  for (const char *name : {"color", "vertex.position", "channel.color", "}",
                           "[", "a\"b", "x@0", "caf\xc3\xa9", "\x80\xff"}) {
    EXPECT_TRUE(isOrdinaryParameterName(name)) << name;
    EXPECT_EQ(parameterNameText(name), name);
  }
}

TEST(ParameterName, OtherNamesBecomeOneQuotedToken)
{
  // The empty name needs quotes to be a token at all. Spaces are escaped even inside the quotes,
  // so splitting a line at spaces still works.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"two words", "\"two\\x20words\""},
      {" lead", "\"\\x20lead\""},
      {"line\nfeed", "\"line\\nfeed\""},
      {"cr\r", "\"cr\\r\""},
      {"tab\t", "\"tab\\t\""},
      {"del\x7f", "\"del\\x7f\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"\"quoted\"", "\"\\\"quoted\\\"\""},
      {"a b\n  frame@0 {", "\"a\\x20b\\n\\x20\\x20frame@0\\x20{\""},
  };
  for (const auto &[name, text] : cases) {
    EXPECT_FALSE(isOrdinaryParameterName(name)) << text;
    EXPECT_EQ(parameterNameText(name), text);
  }
}

// Whatever the bytes, the text is a non-empty token of printable bytes, so
// an entry line always splits into name, type and value.
TEST(ParameterName, EveryByteGivesAPrintableToken)
{
  for (int b = 0; b < 256; ++b) {
    // Each byte is tried alone and between letters, since position matters: a lone quote gets
    // quoted, while p"q stays.
    for (const std::string &name :
         {std::string(1, char(b)), "p" + std::string(1, char(b)) + "q"}) {
      const std::string text = parameterNameText(name);
      ASSERT_FALSE(text.empty());
      for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        ASSERT_TRUE(byte > 0x20 && byte != 0x7f) << "byte " << b;
      }
      EXPECT_EQ(text == name, isOrdinaryParameterName(name)) << "byte " << b;
      std::string back;
      ASSERT_TRUE(capture_text::readParameterName(text, back)) << "byte " << b;
      EXPECT_EQ(back, name) << "byte " << b;
    }
  }
}

} // namespace
