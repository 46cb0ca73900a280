/*
 * Checks the text codec for captured values: which texts read as a value of a named type, what
 * they write back as, and which bytes they stand for. The tests look a type up by name or code,
 * take its layout, and pass texts and component arrays between the reader and the writer. Fixed
 * tables pin the accepted and refused spellings, while seeded random values check that writing and
 * reading undo each other. The last tests do the same for quoted strings and object IDs. The tests
 * share no mutable state, so they can run in any order.
 */
#include "capture_text/ValueCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using capture_text::ComponentValue;
using capture_text::Layout;
using capture_text::TypeInfo;
using capture_text::ValueForm;

// Throws on an unknown name, so a misspelled type in a table fails its test with that name instead
// of dereferencing null.
const TypeInfo &type(const char *name)
{
  const TypeInfo *info = capture_text::typeNamed(name);
  if (!info)
    throw std::runtime_error(std::string("no type ") + name);
  return *info;
}

// A parameter value text of the type, as the parser reads one.
bool reads(const char *typeName, const std::string &text)
{
  // The form depends on how the type is used: a string has a text as a parameter but is opaque as
  // an array element, so this helper covers the parameter side only.
  const TypeInfo &info = type(typeName);
  return capture_text::isValueText(capture_text::parameterForm(info), info,
                                   text);
}

// What an element text of the type writes back as.
std::string rewritten(const char *typeName, const std::string &text)
{
  const Layout layout = type(typeName).layout;
  // The reader gets a bare pointer and takes the count from the layout, so the vector must already
  // hold layout.components values.
  std::vector<ComponentValue> values(layout.components);
  // The marker equals no text in the tables, so a refused read shows up as a mismatch in the
  // caller's EXPECT_EQ.
  if (!capture_text::readElementText(layout, text, values.data()))
    return "<refused>";
  return capture_text::tupleText(values.data(), values.size());
}

struct TextCase
{
  const char *type;
  std::string text;
};

// Texts in the writer's own form: they read, and write back unchanged.
const std::vector<TextCase> kCanonical = {
    {"ANARI_FLOAT32", "1.5"},
    {"ANARI_FLOAT32", "-0"},
    {"ANARI_FLOAT32", "0.1"},
    {"ANARI_FLOAT32", "1e-06"},
    {"ANARI_FLOAT32", "3.4028235e+38"},
    {"ANARI_FLOAT32", "1e-45"},
    {"ANARI_FLOAT32", "nan"},
    {"ANARI_FLOAT32", "inf"},
    {"ANARI_FLOAT32", "-inf"},
    {"ANARI_FLOAT64", "1.7976931348623157e+308"},
    {"ANARI_FLOAT64", "5e-324"},
    {"ANARI_FLOAT64", "0.3333333333333333"},
    {"ANARI_FLOAT16", "65504"},
    {"ANARI_FLOAT16", "5.9604645e-08"},
    {"ANARI_FLOAT32_VEC3", "(0, 1, -0.5)"},
    {"ANARI_FLOAT32_MAT2", "(1, 0, 0, 1)"},
    {"ANARI_INT8", "-128"},
    {"ANARI_INT8", "127"},
    {"ANARI_UINT8", "255"},
    {"ANARI_INT16_VEC2", "(-32768, 32767)"},
    {"ANARI_UINT32_VEC2", "(96, 4294967295)"},
    {"ANARI_INT64", "-9223372036854775808"},
    {"ANARI_UINT64", "18446744073709551615"},
    {"ANARI_UFIXED8_RGBA_SRGB", "(255, 128, 0, 255)"},
    {"ANARI_FIXED16", "-1"},
    {"ANARI_INT32_BOX1", "(-1, 1)"},
    {"ANARI_UINT64_REGION2", "(0, 1, 2, 3)"},
    {"ANARI_BOOL", "true"},
    {"ANARI_BOOL", "false"},
};

TEST(ValueCodec, CanonicalTextsReadAndWriteBackUnchanged)
{
  for (const TextCase &c : kCanonical) {
    // The two checks take different entry points: reads goes through the parameter form, rewritten
    // through the element reader and the writer.
    EXPECT_TRUE(reads(c.type, c.text)) << c.type << " " << c.text;
    EXPECT_EQ(rewritten(c.type, c.text), c.text) << c.type;
  }
}

TEST(ValueCodec, LongerSpellingsOfTheSameValueRead)
{
  // Values too small for the type still read: 1e-50 lies below the smallest float and becomes
  // zero. Too large ones, such as 1e+39, are refused in the next test. A signed integer may be
  // spelled -0, an unsigned one may not.
  const std::vector<TextCase> cases = {
      {"ANARI_FLOAT32", "1.50"},   {"ANARI_FLOAT32", "1e+00"},
      {"ANARI_FLOAT32", "15e-01"}, {"ANARI_FLOAT32", "0001.5"},
      {"ANARI_INT32", "007"},      {"ANARI_FLOAT64", "1e-400"},
      {"ANARI_FLOAT32", "1e-50"},  {"ANARI_INT32", "-0"},
  };
  for (const TextCase &c : cases)
    EXPECT_TRUE(reads(c.type, c.text)) << c.type << " " << c.text;
  EXPECT_EQ(rewritten("ANARI_FLOAT32", "1.50"), "1.5");
  // The value underflows to zero but keeps its sign, so the text is "-0" and not "0".
  EXPECT_EQ(rewritten("ANARI_FLOAT32", "-1e-50"), "-0");
}

TEST(ValueCodec, TextsThatAreNoValueOfTheirTypeAreRefused)
{
  // Several cases sit just past a limit. 65520 is halfway between 65504, the largest half, and
  // 65536, so it would round to infinity. 4294967360 is 2^32 + 64 and would wrap to 64 in 32 bits.
  // An exponent needs a sign and at least two digits, so 1e+5 is refused where 1e+00 reads, and
  // hex digits in string escapes must be lower case.
  const std::vector<TextCase> cases = {
      // Floats: trailing bytes, other notations, out of range.
      {"ANARI_FLOAT32", "1.5x"},
      {"ANARI_FLOAT32", "1.5 7"},
      {"ANARI_FLOAT32", "1.5garbage"},
      {"ANARI_FLOAT32", "abc"},
      {"ANARI_FLOAT32", "0x1.8p0"},
      {"ANARI_FLOAT32", "+1"},
      {"ANARI_FLOAT32", " 1"},
      {"ANARI_FLOAT32", "1 "},
      {"ANARI_FLOAT32", ""},
      {"ANARI_FLOAT32", "."},
      {"ANARI_FLOAT32", "1."},
      {"ANARI_FLOAT32", ".5"},
      {"ANARI_FLOAT32", "1e5"},
      {"ANARI_FLOAT32", "1e+5"},
      {"ANARI_FLOAT32", "1E+05"},
      {"ANARI_FLOAT32", "1e+"},
      {"ANARI_FLOAT32", "-nan"},
      {"ANARI_FLOAT32", "NaN"},
      {"ANARI_FLOAT32", "infinity"},
      {"ANARI_FLOAT32", "+inf"},
      {"ANARI_FLOAT32", "1e+39"},
      {"ANARI_FLOAT32", "3.5e+38"},
      {"ANARI_FLOAT32", "(1.5)"},
      {"ANARI_FLOAT16", "65520"},
      {"ANARI_FLOAT64", "1e+309"},
      {"ANARI_FLOAT64", "-1e+309"},
      // Integers: signs, blanks, other bases, range.
      {"ANARI_INT32", "5z"},
      {"ANARI_INT32", "+5"},
      {"ANARI_INT32", "5.0"},
      {"ANARI_INT32", "0x10"},
      {"ANARI_INT32", "1e3"},
      {"ANARI_INT32", "-"},
      {"ANARI_INT32", "2147483648"},
      {"ANARI_INT32", "-2147483649"},
      {"ANARI_INT8", "128"},
      {"ANARI_UINT8", "256"},
      {"ANARI_UINT8", "-1"},
      {"ANARI_UINT32", "-0"},
      {"ANARI_UINT64", "18446744073709551616"},
      {"ANARI_INT64", "9223372036854775808"},
      {"ANARI_UINT32_VEC2", "(96, 4294967360)"},
      // Tuples: count, separators, parentheses.
      {"ANARI_FLOAT32_VEC3", "(1, 0, 3q)"},
      {"ANARI_FLOAT32_VEC3", "(1, 0, 3, 4)"},
      {"ANARI_FLOAT32_VEC3", "(1, 0)"},
      {"ANARI_FLOAT32_VEC3", "(1,0,3)"},
      {"ANARI_FLOAT32_VEC3", "(1 , 0, 3)"},
      {"ANARI_FLOAT32_VEC3", "(1,  0, 3)"},
      {"ANARI_FLOAT32_VEC3", "( 1, 0, 3)"},
      {"ANARI_FLOAT32_VEC3", "(1, 0, 3 )"},
      {"ANARI_FLOAT32_VEC3", "1, 0, 3"},
      {"ANARI_FLOAT32_VEC3", "(1, 0, 3)x"},
      {"ANARI_FLOAT32_VEC3", "(1, , 3)"},
      {"ANARI_FLOAT32_VEC2", "()"},
      // Booleans, type names, strings, references, opaque values.
      {"ANARI_BOOL", "1"},
      {"ANARI_BOOL", "True"},
      {"ANARI_BOOL", "yes"},
      {"ANARI_DATA_TYPE", "ANARI_FLOAT32_VEC5"},
      {"ANARI_DATA_TYPE", "FLOAT32"},
      {"ANARI_DATA_TYPE", "1070"},
      {"ANARI_STRING", "abc"},
      {"ANARI_STRING", "\"abc"},
      {"ANARI_STRING", "\"a\"b\""},
      {"ANARI_STRING", "\"a\tb\""},
      {"ANARI_STRING", "\"a\\qb\""},
      {"ANARI_STRING", "\"a\\x4\""},
      {"ANARI_STRING", "\"a\\x4G\""},
      {"ANARI_STRING", "\"a\\x4A\""},
      {"ANARI_STRING", "\"a\\\""},
      {"ANARI_STRING", "\"a\" "},
      {"ANARI_GEOMETRY", "geometry 0"},
      {"ANARI_GEOMETRY", "geometry0"},
      {"ANARI_GEOMETRY", ""},
      {"ANARI_GEOMETRY", "NULL"},
      {"ANARI_VOID_POINTER", "0x1234"},
      {"ANARI_VOID_POINTER", "<opaque> "},
      {"ANARI_UNKNOWN", "1"},
  };
  // The message quotes the text because some cases differ from a valid one only by a blank or are
  // empty.
  for (const TextCase &c : cases)
    EXPECT_FALSE(reads(c.type, c.text)) << c.type << " '" << c.text << "'";
}

TEST(ValueCodec, EveryFormHasTheValuesTheDeviceWrites)
{
  EXPECT_TRUE(reads("ANARI_DATA_TYPE", "ANARI_UFIXED8_RGBA_SRGB"));
  EXPECT_TRUE(reads("ANARI_DATA_TYPE", "ANARI_UNKNOWN"));
  // After C++ unescaping, this text holds each short escape, two hex escapes and then the raw
  // bytes c3 a9, which shows that bytes above 7f may stand unescaped.
  EXPECT_TRUE(
      reads("ANARI_STRING", "\"a\\t\\n\\r\\\"\\\\\\x00\\x7f\xc3\xa9\""));
  EXPECT_TRUE(reads("ANARI_STRING", "\"\""));
  EXPECT_TRUE(reads("ANARI_GEOMETRY", "geometry@0"));
  EXPECT_TRUE(reads("ANARI_OBJECT", "null"));
  EXPECT_TRUE(reads("ANARI_VOID_POINTER", "<opaque>"));
  EXPECT_TRUE(reads("ANARI_FUNCTION_POINTER", "<opaque>"));
  EXPECT_TRUE(reads("ANARI_UNKNOWN", "<opaque>"));
  EXPECT_EQ(capture_text::parameterForm(type("ANARI_STRING_LIST")),
            ValueForm::StringList);
  // Strings and data types have readable texts as parameters but are opaque as array elements,
  // whereas object handles stay references.
  EXPECT_EQ(capture_text::elementForm(type("ANARI_STRING")), ValueForm::Opaque);
  EXPECT_EQ(capture_text::elementForm(type("ANARI_DATA_TYPE")),
            ValueForm::Opaque);
  EXPECT_EQ(capture_text::elementForm(type("ANARI_SURFACE")),
            ValueForm::Reference);
}

TEST(ValueCodec, TypeNamesReadBackToTheirCodes)
{
  // A code without a type gets the same name as code 0, so the name alone can't tell the two
  // apart.
  EXPECT_STREQ(capture_text::typeNameOf(1070), "ANARI_FLOAT32_VEC3");
  EXPECT_STREQ(capture_text::typeNameOf(0), "ANARI_UNKNOWN");
  EXPECT_STREQ(capture_text::typeNameOf(9999), "ANARI_UNKNOWN");
  // Gaps in the codes are skipped. Two codes sharing one name would fail here, since the name
  // leads back to a single code.
  for (uint32_t code = 0; code < 2300; ++code) {
    const TypeInfo *info = capture_text::typeOfCode(code);
    if (!info)
      continue;
    const TypeInfo *back = capture_text::typeNamed(info->name);
    ASSERT_NE(back, nullptr) << info->name;
    EXPECT_EQ(back->code, code);
  }
  EXPECT_EQ(capture_text::typeNamed("ANARI_FLOAT32_VEC5"), nullptr);
  EXPECT_EQ(capture_text::typeNamed(""), nullptr);
  // A layout is kind, component count and bytes per component: 3x4 gives 12 components of 4 bytes
  // each.
  EXPECT_EQ(type("ANARI_FLOAT32_MAT3x4").layout,
            (Layout{Layout::Float, 12, 4}));
  EXPECT_EQ(type("ANARI_BOOL").layout, (Layout{Layout::Bool, 1, 1}));
  EXPECT_EQ(type("ANARI_DATA_TYPE").layout.kind, Layout::Other);
}

// Decodes half-float bits without the library's own conversion: one sign bit, five exponent bits,
// ten fraction bits. For 0x3c00 the exponent is 15 and the fraction 0, so the result is 1024 *
// 2^(15 - 25) = 1. Exponent 0 has no implicit leading 1024, so 0x0001 gives 2^-24.
double halfValue(uint16_t bits)
{
  const int exponent = (bits >> 10) & 0x1f;
  const int fraction = bits & 0x3ff;
  double v = exponent == 31 ? (fraction ? NAN : INFINITY)
             : exponent == 0
                 ? std::ldexp(double(fraction), -24)
                 : std::ldexp(double(fraction + 1024), exponent - 25);
  return (bits & 0x8000) ? -v : v;
}

// A random component of the layout, special values and extremes included.
ComponentValue randomComponent(const Layout &layout, std::mt19937_64 &random)
{
  // Only the field that belongs to the kind is set below. sameComponent compares both integer
  // fields, so the other one has to come back equal too.
  ComponentValue v;
  v.kind = layout.kind;
  v.componentBytes = layout.componentBytes;
  const uint64_t bits = random();
  const unsigned width = unsigned(8 * layout.componentBytes);
  // Picks 0 and 1 select special values or limits, so about a quarter of the components are edge
  // cases that plain random bits would rarely hit.
  const uint64_t pick = random() % 8;
  switch (layout.kind) {
  case Layout::Float:
    if (layout.componentBytes == 8) {
      const double specials[] = {INFINITY,
                                 -INFINITY,
                                 NAN,
                                 -0.0,
                                 std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::denorm_min()};
      if (pick < 2)
        v.floatValue = specials[random() % 6];
      else
        std::memcpy(&v.floatValue, &bits, 8);
    } else if (layout.componentBytes == 4) {
      const float specials[] = {INFINITY,
                                -INFINITY,
                                NAN,
                                -0.0f,
                                std::numeric_limits<float>::max(),
                                std::numeric_limits<float>::denorm_min()};
      float f;
      if (pick < 2) {
        f = specials[random() % 6];
      } else {
        const uint32_t b = uint32_t(bits);
        std::memcpy(&f, &b, 4);
      }
      // Widening a float to double is exact, so the comparison after reading back needs no
      // tolerance.
      v.floatValue = f;
    } else {
      v.floatValue = halfValue(uint16_t(bits));
    }
    break;
  case Layout::Int: {
    // Width 64 is handled apart because shifting by 64, or shifting into the sign and subtracting,
    // would overflow. For width 8 the range is -128 to 127.
    const int64_t low = width == 64 ? INT64_MIN : -(int64_t(1) << (width - 1));
    const int64_t high =
        width == 64 ? INT64_MAX : (int64_t(1) << (width - 1)) - 1;
    // Moves the low width bits to the top and shifts back with the sign: for width 8, low byte
    // 0x80 becomes -128. The value therefore always fits the type.
    v.intValue = pick == 0   ? low
                 : pick == 1 ? high
                             : int64_t(bits << (64 - width)) >> (64 - width);
    break;
  }
  case Layout::UInt: {
    // A shift by 64 is undefined, hence the separate case. The mask also serves as the maximum,
    // 255 for width 8.
    const uint64_t high = width == 64 ? UINT64_MAX : (uint64_t(1) << width) - 1;
    v.uintValue = pick == 0 ? high : pick == 1 ? 0 : bits & high;
    break;
  }
  case Layout::Bool:
    v.uintValue = bits & 1;
    break;
  default:
    break;
  }
  return v;
}

bool sameComponent(const ComponentValue &x, const ComponentValue &y)
{
  // NaN is unequal to itself under ==, so two NaNs count as the same whatever their payload. Zero
  // and minus zero are equal under ==, so the sign bit is compared as well.
  if (x.kind == Layout::Float) {
    if (std::isnan(x.floatValue) || std::isnan(y.floatValue))
      return std::isnan(x.floatValue) && std::isnan(y.floatValue);
    return x.floatValue == y.floatValue &&
           std::signbit(x.floatValue) == std::signbit(y.floatValue);
  }
  return x.intValue == y.intValue && x.uintValue == y.uintValue;
}

TEST(ValueCodec, EveryWrittenValueReadsBackToItself)
{
  // The fixed seed makes a failure repeat with the same values on the next run.
  std::mt19937_64 random(20261225);
  for (uint32_t code = 0; code < 2300; ++code) {
    const TypeInfo *info = capture_text::typeOfCode(code);
    // Types of kind Other have no components to write, so the round trip doesn't apply to them.
    if (!info || info->layout.kind == Layout::Other)
      continue;
    const Layout &layout = info->layout;
    for (int round = 0; round < 300; ++round) {
      std::vector<ComponentValue> values;
      for (uint64_t k = 0; k < layout.components; ++k)
        values.push_back(randomComponent(layout, random));
      const std::string text =
          capture_text::tupleText(values.data(), values.size());
      std::vector<ComponentValue> back(layout.components);
      ASSERT_TRUE(capture_text::readElementText(layout, text, back.data()))
          << info->name << " " << text;
      for (uint64_t k = 0; k < layout.components; ++k)
        ASSERT_TRUE(sameComponent(values[k], back[k])) << info->name << text;
      // Comparing the texts too shows that the written form is stable.
      EXPECT_EQ(capture_text::tupleText(back.data(), back.size()), text);
      std::vector<uint8_t> bytes;
      ASSERT_TRUE(capture_text::appendElementBytes(layout, text, bytes));
      // The vector starts empty, so its size is exactly one element, with no padding between
      // components.
      EXPECT_EQ(bytes.size(), layout.components * layout.componentBytes);
    }
  }
}

TEST(ValueCodec, ElementBytesLieAsInMemory)
{
  // The leading 9 shows that bytes are appended, not replaced. 258 is 0x0102 and lies as 2, 1, so
  // the expected order is little-endian.
  std::vector<uint8_t> bytes{9};
  ASSERT_TRUE(capture_text::appendElementBytes(type("ANARI_UINT16_VEC2").layout,
                                               "(1, 258)", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 1, 0, 2, 1}));
  bytes.clear();
  ASSERT_TRUE(capture_text::appendElementBytes(type("ANARI_FLOAT16").layout,
                                               "1", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x3c}));
  bytes.clear();
  ASSERT_TRUE(capture_text::appendElementBytes(type("ANARI_BOOL").layout,
                                               "true", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{1}));
  // A refused text leaves the bytes as they were.
  bytes = {7};
  // The first component is valid and the second is not, so this catches a partial append.
  EXPECT_FALSE(capture_text::appendElementBytes(
      type("ANARI_FLOAT32_VEC2").layout, "(1, x)", bytes));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{7}));
}

TEST(ValueCodec, QuotedStringsReadBackToTheirBytes)
{
  std::mt19937_64 random(7);
  for (int round = 0; round < 2000; ++round) {
    // Lengths run from 0 to 11 over all byte values, so zeros, quotes, backslashes and invalid
    // UTF-8 come up.
    std::string text(random() % 12, '\0');
    for (char &c : text)
      c = char(random() % 256);
    const std::string quoted = capture_text::quoteString(text);
    // The old content shows that readQuoted replaces the string, even when the result is empty.
    std::string back = "stale";
    ASSERT_TRUE(capture_text::readQuoted(quoted, &back)) << quoted;
    EXPECT_EQ(back, text);
  }
  EXPECT_EQ(capture_text::quoteString(std::string("a\nb\x7f", 4)),
            "\"a\\nb\\x7f\"");
}

} // namespace

namespace {

// The IDs the writer composes lead the replay back to the object's type:
// every object type but ANARI_ARRAY, which shares ANARI_OBJECT's prefix and
// is never the type of a recorded object.
TEST(ValueCodec, ObjectIdsLeadBackToTheirType)
{
  size_t objectTypes = 0;
  for (const capture_text::TypeRow &row : capture_text::typeRows) {
    if (!capture_text::isObjectTypeCode(row.code))
      continue;
    ++objectTypes;
    for (const uint64_t ordinal : {uint64_t(0), uint64_t(7), UINT64_MAX}) {
      // A fresh string for each ordinal, because appendObjectId adds to what is there.
      std::string id;
      capture_text::appendObjectId(id, capture_text::idPrefixOf(row.code),
                                   ordinal);
      EXPECT_TRUE(capture_text::isObjectIdText(id)) << id;
      EXPECT_EQ(capture_text::ordinalOfId(id), std::to_string(ordinal)) << id;
      const TypeInfo *type =
          capture_text::objectTypeOfIdPrefix(capture_text::idPrefixOfId(id));
      ASSERT_NE(type, nullptr) << id;
      // Code 503 shares its prefix with 502, so its IDs lead back to 502.
      EXPECT_EQ(type->code, row.code == 503 ? 502u : row.code) << id;
    }
  }
  // Guards against a loop that matched nothing, and fails when an object type joins or leaves the
  // table.
  EXPECT_EQ(objectTypes, 18u);
  EXPECT_STREQ(capture_text::idPrefixOf(517), "spatialField");
  EXPECT_STREQ(capture_text::idPrefixOf(501), "object");
  EXPECT_EQ(capture_text::objectTypeOfIdPrefix("device"), nullptr);
  // A text without an ordinal part gives an empty string.
  EXPECT_EQ(capture_text::ordinalOfId("warnings"), "");
}

} // namespace
