// The emitted program's lexer: what it refuses, what it lets through, and
// that text escaping a comment or a literal shows in the code tokens.

#include "CSourceScan.h"

#include <gtest/gtest.h>

namespace {

using capture_fuzz::codeDifference;
using capture_fuzz::scanCSource;

// Each source breaks one rule, and the message must hold the given part, so a refusal for another
// reason fails the test. Some sources are valid C, such as a backslash that joins two lines, and
// are refused all the same.
TEST(CSourceScan, RefusesWhatCouldLeaveALiteralOrComment)
{
  const struct
  {
    // A std::string, so that the source with a byte 0 keeps all its 10 bytes; built without the
    // length it would end after the 4 bytes before it.
    std::string source;
    std::string fault; // a part of the message
  } cases[] = {
      {"f(\"a\nb\");\n", "does not end on its line"},
      {"f(\"a\\\nb\");\n", "backslash at the end of a line"},
      {"// note \\\nevil();\n", "backslash at the end of a line"},
      {"f(\"a?\?/\");\n", "\"??\""},
      {"/* ?\?/ */\n", "\"??\""},
      {"f(\"a\\qb\");\n", "unknown escape"},
      {"f(\"\\x414\");\n", "hexadecimal escape of 3 digits"},
      {"f(\"\\x\");\n", "hexadecimal escape of 0 digits"},
      {std::string("f(\"a\0b\");\n", 10), "the byte 0 "},
      {"f(\"a\x01\");\n", "the byte 1 "},
      {"f(\"a\tb\");\n", "a tab in the literal"},
      {"f(\"caf\xc3\xa9\");\n", "the byte 195 "},
      {"f(\"abc);\n", "does not end on its line"},
      {"f('a);\n", "does not end on its line"},
      {"/* a /* b */\n", "\"/*\" inside the comment"},
      {"/* never closed\n", "does not end"},
      {"f(\"end\\", "does not end on its line"},
  };
  for (const auto &c : cases) {
    const std::string fault = scanCSource(c.source).fault;
    EXPECT_NE(fault.find(c.fault), std::string::npos)
        << c.source << " gave '" << fault << "'";
  }
}

// Covers escaped quotes, backslashes and question marks, octal escapes and hexadecimal ones of two
// digits, and a comment end inside a literal, which must not count as one.
TEST(CSourceScan, TakesTheLiteralsAndCommentsTheEmitterWrites)
{
  const std::string source =
      "/* Header\n * over lines. */\n#include <stdio.h>\n"
      "static const char *s[] = {\"*/ \\\"x\\\" \\?\\?= \\\\ \\012\", "
      "\"\\001\\177\\303\", \"\\x41 \\0\", NULL};\n"
      "int main(void) { /* geometry@0_ */ putchar('\\''); return 0; }\n";
  const auto scan = scanCSource(source);
  EXPECT_EQ(scan.fault, "");
  // Comments leave no token, and a literal leaves only its empty quotes whatever it holds, so
  // these tokens do not depend on the texts.
  const std::vector<std::string> code = {
      "#",    "include", "<",    "stdio.h", ">",    "static", "const",
      "char", "*",       "s",    "[",       "]",    "=",      "{",
      "\"\"", ",",       "\"\"", ",",       "\"\"", ",",      "NULL",
      "}",    ";",       "int",  "main",    "(",    "void",   ")",
      "{",    "putchar", "(",    "''",      ")",    ";",      "return",
      "0",    ";",       "}"};
  EXPECT_EQ(scan.code, code);
}

TEST(CSourceScan, CodeShowsTextThatLeftItsCommentOrLiteral)
{
  const struct
  {
    // Well formed C in which a text closed its comment or literal early: the third case gives f (
    // "" , evil ( ) , "" ) ; where its plain twin gives f ( "" ) ;.
    std::string hostile;
    std::string plain; // the same program with the texts as letters
  } cases[] = {
      {"/* a */ evil(); /* */\nf();\n", "/* aaaaaaaaaaaaaa */\nf();\n"},
      {"/* a */\nevil();\n/* */\nf();\n", "/* aaaaaaaaaaaaaa */\nf();\n"},
      {"f(\"a\" , evil(), \"\");\n", "f(\"aaaaaaaaaaaaaaa\");\n"},
  };
  for (const auto &c : cases) {
    const auto hostile = scanCSource(c.hostile);
    const auto plain = scanCSource(c.plain);
    // Neither scan may report a fault, so that the difference below is found in programs the
    // scanner lets through.
    ASSERT_EQ(hostile.fault, "") << c.hostile;
    ASSERT_EQ(plain.fault, "") << c.plain;
    EXPECT_NE(codeDifference(hostile, plain), "") << c.hostile;
  }
  // Literals split into pieces are one literal.
  EXPECT_EQ(codeDifference(scanCSource("f(\"ab\" \"cd\");"),
                           scanCSource("f(\"aaaa\");")),
            "");
}

} // namespace
