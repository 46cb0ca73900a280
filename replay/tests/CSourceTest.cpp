// Text that goes into emitted C source.

#include "CSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using capture_replay::commentText;
using capture_replay::componentLiteral;
using capture_replay::cStringLiteral;
using capture_text::Layout;

// The expected texts are C source written inside C++ source, so each backslash that should appear
// in the output is doubled here. The input is a std::string built with a length where it holds a
// zero byte, which a plain literal would end at.
TEST(CSource, StringLiteralsStandForExactlyTheirBytes)
{
  const struct
  {
    std::string bytes;
    std::string literal;
  } cases[] = {
      {"plain name.x", "\"plain name.x\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"?\?=?\?/", "\"\\?\\?=\\?\\?/\""}, // no trigraph can form
      {"*/ x /*", "\"*/ x /*\""},
      {"line\nfeed\r\t", "\"line\\012feed\\015\\011\""},
      {std::string("nul\0"
                   "7",
                   5),
       "\"nul\\0007\""}, // octal is 3 digits
      {"\x7f\xc3\xa9", "\"\\177\\303\\251\""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(cStringLiteral(c.bytes), c.literal) << c.bytes;
}

TEST(CSource, CommentTextCannotEndItsComment)
{
  EXPECT_EQ(commentText("geometry@3 \"tri\""), "geometry@3 \"tri\"");
  // Each of the characters '*', '/', '?' and newline becomes one underscore, so the result has as
  // many characters as the input: 11 here.
  EXPECT_EQ(commentText("a*/b/*c\n?\?/"), "a__b__c____");
}

// Copies the value's object representation with memcpy, so sizeof(T) must equal the layout's
// component size; the 0 picks the first component.
template <typename T> std::string literalOf(Layout layout, T value)
{
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  return componentLiteral(layout, bytes, 0);
}

TEST(CSource, ComponentLiteralsKeepTheirValues)
{
  // The three members are the kind, the number of components and the bytes per component.
  const Layout f32{Layout::Float, 1, 4}, f64{Layout::Float, 1, 8},
      f16{Layout::Float, 1, 2}, i64{Layout::Int, 1, 8}, i32{Layout::Int, 1, 4},
      u64{Layout::UInt, 1, 8}, u8{Layout::UInt, 1, 1};
  EXPECT_EQ(literalOf(f32, 1.0f), "1.0f");
  EXPECT_EQ(literalOf(f32, -0.0f), "-0.0f");
  EXPECT_EQ(literalOf(f32, 0.1f), "0.1f");
  EXPECT_EQ(literalOf(f32, std::numeric_limits<float>::quiet_NaN()), "NAN");
  EXPECT_EQ(literalOf(f32, -std::numeric_limits<float>::infinity()),
            "-INFINITY");
  EXPECT_EQ(literalOf(f64, 1e16), "1e+16");
  EXPECT_EQ(literalOf(f64, 1.0 / 3.0), "0.3333333333333333");
  // C has no literal for a 16-bit float, so its bits are expected in hexadecimal; 0x3c00 is 1.0.
  EXPECT_EQ(literalOf(f16, uint16_t(0x3c00)), "0x3c00");
  // The smallest value needs its macro: C reads a minus sign and a positive constant, and
  // 9223372036854775808 does not fit int64_t.
  EXPECT_EQ(literalOf(i64, std::numeric_limits<int64_t>::min()), "INT64_MIN");
  EXPECT_EQ(literalOf(i64, int64_t(-5)), "INT64_C(-5)");
  EXPECT_EQ(literalOf(i32, std::numeric_limits<int32_t>::min()), "INT32_MIN");
  EXPECT_EQ(literalOf(u64, ~uint64_t(0)), "UINT64_C(18446744073709551615)");
  EXPECT_EQ(literalOf(u8, uint8_t(255)), "255u");
}

} // namespace
