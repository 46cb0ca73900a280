/*
 * Checks the type table against the SDK, then the path from bytes to text that rests on it: names
 * and prefixes, layouts, single components, whole elements, tuples and quoted strings. Most tests
 * are tables of input and expected text, with the type name or code attached to a failure. The
 * expected strings are the capture's format, so a failure here means that written captures would
 * read differently.
 */
#include "valuetext/ValueText.h"

#include "capture_text/TypeTable.h"

#include <anari/frontend/type_utility.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace capture_device;

namespace {

// Every row of the type table lays a value out in the bytes the SDK gives
// the type, so the writer reads and the replay builds values of the size
// the application passes.
TEST(TypeTable, EveryRowHasTheSizeOfItsTypeInTheSdk)
{
  for (const capture_text::TypeRow &row : capture_text::typeRows) {
    // Checked for Other rows as well: the row keeps the real size of the type even though its
    // layout, checked below, is reported as empty.
    EXPECT_EQ(row.components * row.componentBytes,
              anari::sizeOf(ANARIDataType(row.code)))
        << row.name;
    const Layout layout = layoutOfType(ANARIDataType(row.code));
    if (row.kind == Layout::Other) {
      EXPECT_EQ(layout, Layout{}) << row.name;
    } else {
      // Compared for numeric rows alone, where the component count is what a tuple prints.
      EXPECT_EQ(row.components, anari::componentsOf(ANARIDataType(row.code)))
          << row.name;
      EXPECT_EQ(layout, (Layout{row.kind, row.components, row.componentBytes}))
          << row.name;
    }
  }
}

// Object types, and only they, have an ID prefix; the SDK creates objects
// of every type that names a create function.
TEST(TypeTable, ObjectRowsNameTheirPrefixAndCreator)
{
  for (const capture_text::TypeRow &row : capture_text::typeRows) {
    // Object types form one unbroken range of codes, 502 to 519. The library and the device lie
    // just below it and therefore count as non-objects.
    const bool object = row.code >= ANARI_OBJECT && row.code <= ANARI_WORLD;
    EXPECT_EQ(capture_text::isObjectTypeCode(row.code), object) << row.name;
    EXPECT_EQ(capture_text::isArrayTypeCode(row.code),
              row.code >= ANARI_ARRAY && row.code <= ANARI_ARRAY3D)
        << row.name;
    EXPECT_EQ(row.idPrefix != nullptr, object) << row.name;
    // Null is allowed, as an abstract type such as ANARI_OBJECT has nothing to create it.
    if (row.createFunction) {
      EXPECT_EQ(std::string(row.createFunction).substr(0, 8), "anariNew")
          << row.name;
    }
  }
  // A geometry is created with a subtype such as "triangle", whereas a surface takes none and an
  // array takes memory and sizes instead. The last two cases have no create function to ask about.
  EXPECT_TRUE(capture_text::createTakesSubtype(ANARI_GEOMETRY));
  EXPECT_FALSE(capture_text::createTakesSubtype(ANARI_SURFACE));
  EXPECT_FALSE(capture_text::createTakesSubtype(ANARI_ARRAY1D));
  EXPECT_FALSE(capture_text::createTakesSubtype(ANARI_OBJECT));
  EXPECT_FALSE(capture_text::createTakesSubtype(ANARI_FLOAT32));
}

// Probes both sides of the range edges, where an off-by-one in the lookup would show: 103 is named
// and 104 is not, 1075 is named and 1076 is not. The code -1 becomes a huge unsigned number and
// must still be unknown.
TEST(TypeName, KnownAndUnknownCodes)
{
  const std::pair<int, const char *> cases[] = {
      {0, "ANARI_UNKNOWN"},
      {9999, "ANARI_UNKNOWN"},
      {99, "ANARI_UNKNOWN"},
      {100, "ANARI_DATA_TYPE"},
      {103, "ANARI_BOOL"},
      {104, "ANARI_UNKNOWN"},
      {150, "ANARI_STRING_LIST"},
      {152, "ANARI_PARAMETER_LIST"},
      {153, "ANARI_UNKNOWN"},
      {200, "ANARI_FUNCTION_POINTER"},
      {203, "ANARI_FRAME_COMPLETION_CALLBACK"},
      {500, "ANARI_LIBRARY"},
      {502, "ANARI_OBJECT"},
      {517, "ANARI_SPATIAL_FIELD"},
      {519, "ANARI_WORLD"},
      {520, "ANARI_UNKNOWN"},
      {1000, "ANARI_INT8"},
      {1036, "ANARI_UFIXED8"},
      {1066, "ANARI_FLOAT16_VEC3"},
      {1070, "ANARI_FLOAT32_VEC3"},
      {1075, "ANARI_FLOAT64_VEC4"},
      {1076, "ANARI_UNKNOWN"},
      {2000, "ANARI_UFIXED8_R_SRGB"},
      {2003, "ANARI_UFIXED8_RGBA_SRGB"},
      {2015, "ANARI_FLOAT32_MAT2x3"},
      {2017, "ANARI_FLOAT32_QUAT_IJKW"},
      {2018, "ANARI_UNKNOWN"},
      {2104, "ANARI_UINT64_REGION1"},
      {2107, "ANARI_UINT64_REGION4"},
      {2108, "ANARI_UNKNOWN"},
      {2208, "ANARI_FLOAT64_BOX1"},
      {2211, "ANARI_FLOAT64_BOX4"},
      {2212, "ANARI_UNKNOWN"},
      {-1, "ANARI_UNKNOWN"},
  };
  for (const auto &[code, name] : cases)
    EXPECT_STREQ(typeName(ANARIDataType(code)), name) << "code " << code;
}

// Sweeps the codes from -10 to 2999, so a row missing from a range and a stray row between ranges
// both fail.
TEST(TypeName, NamesEveryCodeOfTheStandardRanges)
{
  // Both ends are inclusive.
  const std::pair<int, int> ranges[] = {
      {100, 103},   {150, 152},   {200, 203},   {500, 519},
      {1000, 1075}, {2000, 2017}, {2104, 2107}, {2208, 2211}};
  int named = 0;
  for (int code = -10; code < 3000; ++code) {
    bool inRange = false;
    for (const auto &[lo, hi] : ranges)
      inRange = inRange || (code >= lo && code <= hi);
    const std::string name = typeName(ANARIDataType(code));
    if (inRange) {
      EXPECT_NE(name, "ANARI_UNKNOWN") << code;
      // rfind with position 0 can match only at the start, which makes it a prefix test.
      EXPECT_EQ(name.rfind("ANARI_", 0), 0u) << code;
      ++named;
    } else {
      EXPECT_EQ(name, "ANARI_UNKNOWN") << code;
    }
  }
  // The ranges hold 4 + 3 + 4 + 20 + 76 + 18 + 4 + 4 = 133 codes. A new type needs its range and
  // this sum changed together.
  EXPECT_EQ(named, 133);
}

// The abstract ANARI_ARRAY and types that are not objects of a scene, such as the device, share
// the fallback "object".
TEST(ObjectTypeName, PrefixesOfIds)
{
  const std::pair<ANARIDataType, const char *> cases[] = {
      {ANARI_OBJECT, "object"},     {ANARI_ARRAY, "object"},
      {ANARI_DEVICE, "object"},     {ANARI_UNKNOWN, "object"},
      {ANARI_ARRAY1D, "array1d"},   {ANARI_ARRAY2D, "array2d"},
      {ANARI_ARRAY3D, "array3d"},   {ANARI_CAMERA, "camera"},
      {ANARI_FRAME, "frame"},       {ANARI_GEOMETRY, "geometry"},
      {ANARI_GROUP, "group"},       {ANARI_INSTANCE, "instance"},
      {ANARI_LIGHT, "light"},       {ANARI_MATERIAL, "material"},
      {ANARI_RENDERER, "renderer"}, {ANARI_SURFACE, "surface"},
      {ANARI_SAMPLER, "sampler"},   {ANARI_SPATIAL_FIELD, "spatialField"},
      {ANARI_VOLUME, "volume"},     {ANARI_WORLD, "world"},
  };
  for (const auto &[type, prefix] : cases)
    EXPECT_STREQ(objectTypeName(type), prefix) << typeName(type);
}

TEST(LayoutOfType, KindComponentsAndWidth)
{
  struct Case
  {
    ANARIDataType type;
    Layout::Kind kind;
    uint64_t components;
    uint64_t bytes;
  };
  // Boxes and regions count both bounds: INT32_BOX2 has 2 x 2 = 4 components and UINT64_REGION3
  // has 2 x 3 = 6. Matrices count every entry, so MAT3x4 has 12. Strings, data types, pointers and
  // objects have no numeric layout and must give 0, 0.
  const Case cases[] = {
      {ANARI_FLOAT32_VEC3, Layout::Float, 3, 4},
      {ANARI_UFIXED8_RGBA_SRGB, Layout::UInt, 4, 1},
      {ANARI_UFIXED8_R_SRGB, Layout::UInt, 1, 1},
      {ANARI_FLOAT16, Layout::Float, 1, 2},
      {ANARI_FLOAT64_VEC2, Layout::Float, 2, 8},
      {ANARI_INT32_BOX2, Layout::Int, 4, 4},
      {ANARI_FIXED16_VEC2, Layout::Int, 2, 2},
      {ANARI_UFIXED32, Layout::UInt, 1, 4},
      {ANARI_UINT64_REGION3, Layout::UInt, 6, 8},
      {ANARI_FLOAT64_BOX1, Layout::Float, 2, 8},
      {ANARI_FLOAT32_MAT4, Layout::Float, 16, 4},
      {ANARI_FLOAT32_MAT3x4, Layout::Float, 12, 4},
      {ANARI_FLOAT32_QUAT_IJKW, Layout::Float, 4, 4},
      {ANARI_BOOL, Layout::Bool, 1, 1},
      {ANARI_STRING, Layout::Other, 0, 0},
      {ANARI_DATA_TYPE, Layout::Other, 0, 0},
      {ANARI_VOID_POINTER, Layout::Other, 0, 0},
      {ANARI_GEOMETRY, Layout::Other, 0, 0},
      {ANARI_INSTANCE, Layout::Other, 0, 0},
      {ANARI_UNKNOWN, Layout::Other, 0, 0},
      {ANARIDataType(9999), Layout::Other, 0, 0},
  };
  for (const Case &c : cases) {
    const Layout l = layoutOfType(c.type);
    EXPECT_EQ(l.kind, c.kind) << typeName(c.type);
    EXPECT_EQ(l.components, c.components) << typeName(c.type);
    EXPECT_EQ(l.componentBytes, c.bytes) << typeName(c.type);
  }
}

// Bytes of one component, little-endian, and the text they must give.
struct ComponentCase
{
  ANARIDataType type;
  std::vector<uint8_t> bytes;
  const char *text;
};

// Runs a case through the same steps as the writer: layout from type, component from bytes, text
// from component.
std::string textOf(const ComponentCase &c)
{
  return componentText(readComponent(layoutOfType(c.type), c.bytes.data(), 0));
}

// The same bytes are read as signed and unsigned at each integer width. 0xff must widen to -1 or
// to 255, and the lowest 64-bit value must survive without passing through a double.
TEST(ReadComponent, SignAndZeroExtension)
{
  const ComponentCase cases[] = {
      {ANARI_INT8, {0xff}, "-1"},
      {ANARI_UINT8, {0xff}, "255"},
      {ANARI_FIXED8, {0x80}, "-128"},
      {ANARI_UFIXED8, {0x80}, "128"},
      {ANARI_INT16, {0xfe, 0xff}, "-2"},
      {ANARI_UINT16, {0xfe, 0xff}, "65534"},
      {ANARI_INT32, {0x00, 0x00, 0x00, 0x80}, "-2147483648"},
      {ANARI_UINT32, {0x00, 0x00, 0x00, 0x80}, "2147483648"},
      {ANARI_INT64, {0, 0, 0, 0, 0, 0, 0, 0x80}, "-9223372036854775808"},
      {ANARI_UINT64,
       {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       "18446744073709551615"},
      {ANARI_BOOL, {0x00}, "false"},
      {ANARI_BOOL, {0x02}, "true"},
  };
  for (const ComponentCase &c : cases)
    EXPECT_EQ(textOf(c), c.text) << typeName(c.type);
}

// Covers the special encodings: infinities, two NaN patterns, negative zero, the largest finite
// value 0x7bff = 65504 and both ends of the subnormals. The smallest, 0x0001, is 2^-24, and the
// largest, 0x03ff, is 1023 x 2^-24.
TEST(ReadComponent, HalfFloats)
{
  const ComponentCase cases[] = {
      {ANARI_FLOAT16, {0x00, 0x7c}, "inf"},
      {ANARI_FLOAT16, {0x00, 0xfc}, "-inf"},
      {ANARI_FLOAT16, {0x00, 0x7e}, "nan"},
      {ANARI_FLOAT16, {0x01, 0x7c}, "nan"},
      {ANARI_FLOAT16, {0x00, 0x3c}, "1"},
      {ANARI_FLOAT16, {0x01, 0x00}, "5.9604645e-08"},
      {ANARI_FLOAT16, {0x00, 0x80}, "-0"},
      {ANARI_FLOAT16, {0x00, 0xc0}, "-2"},
      {ANARI_FLOAT16, {0xff, 0x7b}, "65504"},
      {ANARI_FLOAT16, {0x00, 0x38}, "0.5"},
      {ANARI_FLOAT16, {0xff, 0x03}, "0.00006097555"},
  };
  for (const ComponentCase &c : cases) {
    // The high byte comes first, so the message reads as the usual hex pattern. The casts to int
    // keep the bytes from printing as characters.
    EXPECT_EQ(textOf(c), c.text)
        << std::hex << int(c.bytes[1]) << " " << int(c.bytes[0]);
  }
}

TEST(ReadComponent, ReadsTheIndexedComponentAtItsWidth)
{
  // 0xfff0 is -16 as a signed 16-bit value. The neighbours 7 and 9 would show a wrong offset.
  const uint16_t v[3] = {7, 0xfff0, 9};
  const ComponentValue c = readComponent(layoutOfType(ANARI_INT16_VEC3), v, 1);
  EXPECT_EQ(c.kind, Layout::Int);
  EXPECT_EQ(c.componentBytes, 2u);
  EXPECT_EQ(c.intValue, -16);
  // Only the field that belongs to the kind is filled; the others keep their zero defaults.
  EXPECT_EQ(c.uintValue, 0u);
  EXPECT_EQ(c.floatValue, 0.0);

  const double d[2] = {1.5, -0.25};
  const ComponentValue f =
      readComponent(layoutOfType(ANARI_FLOAT64_VEC2), d, 1);
  EXPECT_EQ(f.floatValue, -0.25);
  EXPECT_EQ(f.intValue, 0);
}

TEST(ElementText, ElementsOfEachKind)
{
  // One third has no exact binary form, so the two widths must print different digits: 0.33333334
  // for the float and 0.3333333333333333 for the double.
  const float half = 0.5f, third = 1.0f / 3.0f;
  const float vec3[3] = {0.0f, 1.0f, 0.5f};
  const uint32_t size[2] = {640, 480};
  const uint8_t yes = 1;
  const uint8_t rgba[4] = {255, 128, 0, 255};
  const double dthird = 1.0 / 3.0;
  // These two values fall on either side of the switch in notation: -1e16 is written with an
  // exponent, 2.5e-5 as a plain decimal.
  const double box[2] = {-1e16, 2.5e-5};
  const int32_t ibox[2] = {-3, 4};
  const struct
  {
    ANARIDataType type;
    const void *element;
    const char *text;
  } cases[] = {
      {ANARI_FLOAT32, &half, "0.5"},
      {ANARI_FLOAT32, &third, "0.33333334"},
      {ANARI_FLOAT64, &dthird, "0.3333333333333333"},
      {ANARI_FLOAT64_BOX1, box, "(-1e+16, 0.000025)"},
      {ANARI_FLOAT32_VEC3, vec3, "(0, 1, 0.5)"},
      {ANARI_UINT32_VEC2, size, "(640, 480)"},
      {ANARI_INT32_BOX1, ibox, "(-3, 4)"},
      {ANARI_BOOL, &yes, "true"},
      {ANARI_UFIXED8_RGBA_SRGB, rgba, "(255, 128, 0, 255)"},
      {ANARI_STRING, rgba, "<opaque>"},
      {ANARI_GEOMETRY, rgba, "<opaque>"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(elementText(layoutOfType(c.type), c.element), c.text)
        << typeName(c.type);
}

// The null element makes any read crash, even though the layout claims 8000 bytes.
TEST(ElementText, OtherReadsNothingWhateverItsSize)
{
  Layout other;
  other.components = 1000; // an Other layout never reads memory
  other.componentBytes = 8;
  EXPECT_EQ(elementText(other, nullptr), "<opaque>");
}

// Mixed kinds and widths share one tuple, since each component carries its own kind. Zero values
// still give parentheses; exactly one value goes without them.
TEST(TupleText, BareForOneValueParenthesisedOtherwise)
{
  ComponentValue a;
  a.kind = Layout::Int;
  a.componentBytes = 4;
  a.intValue = -7;
  ComponentValue b;
  b.kind = Layout::Float;
  b.componentBytes = 8;
  b.floatValue = 0.1;
  const ComponentValue both[2] = {a, b};
  EXPECT_EQ(tupleText(both, 0), "()");
  EXPECT_EQ(tupleText(both, 1), "-7");
  EXPECT_EQ(tupleText(both, 2), "(-7, 0.1)");
}

// Newline, tab and carriage return have short escapes, while other control bytes and 0x7f become
// \x and two hex digits. Bytes from 0x80 up pass through unchanged, valid UTF-8 or not.
TEST(QuoteString, Escapes)
{
  // The case with a zero byte gives its length of 3, because a plain literal would be cut at the
  // zero.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"a\nb", "\"a\\nb\""},
      {"\x7f", "\"\\x7f\""},
      {std::string("a\0b", 3), "\"a\\x00b\""},
      {"\t\r", "\"\\t\\r\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"\x01\x1f\x1b", "\"\\x01\\x1f\\x1b\""},
      {"caf\xc3\xa9 \x80\xff", "\"caf\xc3\xa9 \x80\xff\""},
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(quoteString(in), out);
}

} // namespace
