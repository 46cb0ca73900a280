/*
 * Turns typed values into text and back: numbers, booleans, tuples of them, quoted strings, type
 * names and object references. A type is found by name or code in a table built at startup, and
 * its layout then decides how the components are read, printed or stored. The readers return false
 * on text outside their grammar or range. isValueText checks a text without keeping its value, by
 * the form that parameterForm or elementForm picks, and appendElementBytes turns an element's text
 * into raw bytes.
 */
#include "capture_text/ValueCodec.h"

#include "capture_text/HalfFloat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace capture_text {

// ------------------------------------------------------------------ types

namespace {

bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

// ANARI_UNKNOWN first, then the rows in code order.
constexpr size_t kTypeCount = typeRowCount + 1;

// Type names share "ANARI_"; their length and their last and middle bytes
// tell them apart well enough for a hash that takes a few instructions.
uint64_t nameHash(std::string_view name)
{
  const size_t n = name.size();
  // Shorter names cannot fill the eight-byte loads below, so they go through FNV-1a byte by byte.
  if (n < 8) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : name) {
      h ^= uint8_t(c);
      h *= 1099511628211ull;
    }
    return h;
  }
  // For "ANARI_FLOAT32", n is 13: last covers bytes 5 to 12, and middle starts at (13 - 8) / 2 = 2
  // and covers bytes 2 to 9. Bytes outside both words do not count, so different names may share a
  // hash and a lookup must still compare the name itself.
  uint64_t last, middle;
  std::memcpy(&last, name.data() + n - 8, 8);
  std::memcpy(&middle, name.data() + (n - 8) / 2, 8);
  // The rotation keeps the words from cancelling out when n is 8 and both are the same load. The
  // steps after it spread the bits down to the low ones, which pick the slot.
  uint64_t h = last ^ (middle << 29 | middle >> 35) ^ n;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  return h ^ (h >> 33);
}

// The types in code order, and an open hash table of them by name: the
// parser looks up the type of every entry.
struct Types
{
  // Must be a power of two for the mask, and above kTypeCount: for an unknown name typeNamed stops
  // only at a free slot.
  static constexpr size_t kSlots = 1024;
  std::array<TypeInfo, kTypeCount> byCode{};
  std::array<uint16_t, kSlots> slots{}; // index + 1, 0 for free
  std::array<size_t, kTypeCount> lengths{};
  // These point into this object's own byCode, so a copy of a Types would still refer to the one
  // it was copied from.
  std::array<const TypeInfo *, kTypeCount> objects{}; // those with a prefix
  size_t objectCount{0};

  Types()
  {
    byCode[0] = TypeInfo{0,       "ANARI_UNKNOWN", 1, Layout{}, TypeRole::None,
                         nullptr, nullptr};
    for (size_t i = 0; i < typeRowCount; ++i) {
      const TypeRow &row = typeRows[i];
      // A row of kind Other gets the default layout, whatever sizes the row states.
      const Layout layout =
          row.kind == Layout::Other
              ? Layout{}
              : Layout{row.kind, row.components, row.componentBytes};
      byCode[i + 1] =
          TypeInfo{row.code, row.name,     row.components,    layout,
                   row.role, row.idPrefix, row.createFunction};
    }
    for (size_t i = 0; i < kTypeCount; ++i) {
      if (byCode[i].idPrefix)
        objects[objectCount++] = &byCode[i];
      lengths[i] = std::strlen(byCode[i].name);
      size_t at = nameHash(byCode[i].name) & (kSlots - 1);
      // A taken slot passes the entry on to the next one, from 1023 round to 0. typeNamed walks
      // the same way, so of two rows with one name it would find the earlier.
      while (slots[at] != 0)
        at = (at + 1) & (kSlots - 1);
      slots[at] = uint16_t(i + 1);
    }
  }
};

// Whether a name of at least 8 bytes equals a table name of its length:
// word by word, the last word overlapping, in place of a library call.
bool sameBytes(std::string_view name, const char *known)
{
  // The caller has already matched the lengths, so known holds at least n bytes.
  const size_t n = name.size();
  if (n < 8)
    return std::memcmp(name.data(), known, n) == 0;
  uint64_t x, y;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    std::memcpy(&x, name.data() + i, 8);
    std::memcpy(&y, known + i, 8);
    if (x != y)
      return false;
  }
  // For n = 13 the loop compares bytes 0 to 7 and this pair bytes 5 to 12. When n is a multiple of
  // 8 it only repeats the last word.
  std::memcpy(&x, name.data() + n - 8, 8);
  std::memcpy(&y, known + n - 8, 8);
  return x == y;
}

// Built before main, so that a lookup takes no guard of a local static.
const Types kTypes;

// Not for use in the initializer of a static in another source file, which may run before kTypes
// is built.
const Types &types()
{
  return kTypes;
}

} // namespace

// Entries that share a slot only lengthen the walk, since length and bytes decide. An unknown name
// gives null, while "ANARI_UNKNOWN" gives the entry of code 0. The result points into the static
// table, so the caller does not own it.
const TypeInfo *typeNamed(std::string_view name)
{
  const Types &t = types();
  for (size_t at = nameHash(name) & (Types::kSlots - 1);;
       at = (at + 1) & (Types::kSlots - 1)) {
    const uint16_t slot = t.slots[at];
    if (slot == 0)
      return nullptr;
    const TypeInfo &info = t.byCode[slot - 1];
    if (name.size() == t.lengths[slot - 1] && sameBytes(name, info.name))
      return &info;
  }
}

const TypeInfo *typeOfCode(uint32_t code)
{
  if (code == 0)
    return &types().byCode[0];
  const TypeRow *row = typeRowOf(code);
  // ANARI_UNKNOWN stands in front of the rows, so row i is entry i + 1.
  return row ? &types().byCode[size_t(row - typeRows) + 1] : nullptr;
}

// Has a text for any code, so the result does not tell an unknown code from code 0; typeOfCode
// does.
const char *typeNameOf(uint32_t code)
{
  const TypeInfo *info = typeOfCode(code);
  return info ? info->name : "ANARI_UNKNOWN";
}

const TypeInfo *objectTypeOfIdPrefix(std::string_view prefix)
{
  const Types &t = types();
  for (size_t i = 0; i < t.objectCount; ++i) {
    if (prefix == t.objects[i]->idPrefix)
      return t.objects[i];
  }
  return nullptr;
}

// An unknown name and a type without components of its own both give the default layout.
Layout layoutOfName(std::string_view typeName)
{
  const TypeInfo *info = typeNamed(typeName);
  return info ? info->layout : Layout{};
}

// The three codes are settled first, so they win over what the role or the layout would say.
// elementForm has no such cases: there the same types go by role and layout alone.
ValueForm parameterForm(const TypeInfo &type)
{
  switch (type.code) {
  case 100:
    return ValueForm::TypeName;
  case 101:
    return ValueForm::String;
  case 150:
    return ValueForm::StringList;
  default:
    break;
  }
  if (type.isObject())
    return ValueForm::Reference;
  return type.layout.kind != Layout::Other ? ValueForm::Element
                                           : ValueForm::Opaque;
}

ValueForm elementForm(const TypeInfo &type)
{
  if (type.isObject())
    return ValueForm::Reference;
  return type.layout.kind != Layout::Other ? ValueForm::Element
                                           : ValueForm::Opaque;
}

// ------------------------------------------------------------- components

void appendComponentText(std::string &out, const ComponentValue &v)
{
  switch (v.kind) {
  case Layout::Float:
    // Only eight bytes ask for double precision. A half is printed with the digits that a float of
    // its value needs: the half nearest to 0.1 gives 0.099975586.
    appendFloat(out, v.floatValue, v.componentBytes == 8);
    break;
  case Layout::Int:
  case Layout::UInt: {
    // The longest texts, -9223372036854775808 and 18446744073709551615, take 20 characters, so
    // to_chars cannot run out of room.
    char digits[24];
    const std::to_chars_result r =
        v.kind == Layout::Int
            ? std::to_chars(digits, digits + sizeof(digits), v.intValue)
            : std::to_chars(digits, digits + sizeof(digits), v.uintValue);
    out.append(digits, r.ptr);
    break;
  }
  case Layout::Bool:
    out += v.uintValue != 0 ? "true" : "false";
    break;
  default:
    out += "<opaque>";
    break;
  }
}

std::string componentText(const ComponentValue &value)
{
  std::string out;
  appendComponentText(out, value);
  return out;
}

void appendTupleText(std::string &out, const ComponentValue *values,
                     size_t count)
{
  appendTuple(out, count, [values](std::string &text, uint64_t i) {
    appendComponentText(text, values[i]);
  });
}

std::string tupleText(const ComponentValue *values, size_t count)
{
  std::string out;
  appendTupleText(out, values, count);
  return out;
}

namespace {

// The float grammar; on success, whether the magnitude is at least 1 in
// the decimal exponent sense (so an out-of-range text is an overflow) and
// the decimal exponent of the leading digit (rough, for quick range tests).
[[gnu::always_inline]] inline bool scanFloat(std::string_view text, bool &large,
                                             long &magnitude)
{
  // Takes digits, then optionally a point with at least one digit, then optionally an e with a
  // sign and at least two digits. "1.5e+07" passes; "1.", ".5", "+1" and "1e7" do not.
  const char *p = text.data();
  const char *end = p + text.size();
  if (p < end && *p == '-')
    ++p;
  long leading = 0; // digits before the point, leading zeros left out
  long zerosAfterPoint = 0;
  bool nonZero = false;
  const char *digits = p;
  while (p < end && isDigit(*p)) {
    if (*p != '0' || nonZero) {
      nonZero = true;
      ++leading;
    }
    ++p;
  }
  if (p == digits)
    return false;
  if (p < end && *p == '.') {
    ++p;
    const char *fraction = p;
    while (p < end && isDigit(*p)) {
      if (!nonZero) {
        if (*p == '0')
          ++zerosAfterPoint;
        else
          nonZero = true;
      }
      ++p;
    }
    if (p == fraction)
      return false;
  }
  long exponent = 0;
  if (p < end && *p == 'e') {
    ++p;
    if (p == end || (*p != '+' && *p != '-'))
      return false;
    const bool negative = *p++ == '-';
    const char *first = p;
    while (p < end && isDigit(*p)) {
      // Further digits are still consumed but no longer counted, which holds the exponent below
      // 1000000 and keeps a long run of digits from overflowing it.
      if (exponent < 100000)
        exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (p - first < 2)
      return false;
    if (negative)
      exponent = -exponent;
  }
  if (p != end)
    return false;
  // "123.4e+02" has three leading digits, so 3 - 1 + 2 = 4; "0.00125" has two zeros after the
  // point, so -2 - 1 + 0 = -3.
  magnitude = !nonZero      ? 0
              : leading > 0 ? leading - 1 + exponent
                            : -zerosAfterPoint - 1 + exponent;
  large = nonZero && magnitude >= 0;
  return true;
}

// Needs a text that scanFloat has accepted, as it does not check where from_chars stopped.
// from_chars reports too large and too small alike and leaves value unset, so large tells them
// apart: "1e+400" is refused, and "-1e-400" becomes a negative zero.
template <typename T> bool convert(std::string_view text, bool large, T &value)
{
  const std::from_chars_result r =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    if (large)
      return false;
    // Below the smallest denormal: the nearest value is a zero.
    value = text.front() == '-' ? -T(0) : T(0);
    return true;
  }
  return r.ec == std::errc() && std::isfinite(value);
}

} // namespace

bool readFloatText(std::string_view text, uint64_t componentBytes, double &out)
{
  // None of these words is longer than four characters, so longer texts skip the comparisons.
  if (text.size() <= 4) {
    if (text == "nan") {
      out = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    if (text == "inf" || text == "-inf") {
      out = text[0] == '-' ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity();
      return true;
    }
  }
  bool large = false;
  long magnitude = 0;
  if (!scanFloat(text, large, magnitude))
    return false;
  if (componentBytes == 8) {
    double value;
    if (!convert(text, large, value))
      return false;
    out = value;
    return true;
  }
  if (componentBytes != 4 && componentBytes != 2)
    return false;
  // A half is only checked for range here: out keeps the value of the float, and halfBits rounds
  // it when the bytes are stored.
  float value;
  if (!convert(text, large, value))
    return false;
  // A half holds up to 65504; from 65520 on, rounding gives infinity.
  if (componentBytes == 2 && std::fabs(value) >= 65520.0f)
    return false;
  out = value;
  return true;
}

namespace {

// Digits into a magnitude; false on overflow of 64 bits or no digits.
bool readDigits(const char *p, const char *end, uint64_t &out)
{
  if (p == end)
    return false;
  uint64_t value = 0;
  for (; p < end; ++p) {
    if (!isDigit(*p))
      return false;
    const uint64_t digit = uint64_t(*p - '0');
    // Tests the next step before taking it. With value 1844674407370955161, the digit 5 passes and
    // gives UINT64_MAX; for the digit 6 the bound drops to 1844674407370955160 and the text is
    // refused.
    if (value > (UINT64_MAX - digit) / 10)
      return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

} // namespace

bool readIntText(std::string_view text, uint64_t componentBytes, int64_t &out)
{
  // The width is checked first because the shift for limit is only defined for widths from 1 to 8.
  if (componentBytes != 1 && componentBytes != 2 && componentBytes != 4 &&
      componentBytes != 8)
    return false;
  const char *p = text.data();
  const char *end = p + text.size();
  const bool negative = p < end && *p == '-';
  uint64_t magnitude;
  // Adding negative steps over the sign. A lone "-" leaves no digits and fails, and so does a
  // leading plus.
  if (!readDigits(p + negative, end, magnitude))
    return false;
  // For one byte the limit is 128, so -128 and 127 pass while 128 does not.
  const uint64_t limit = uint64_t(1) << (8 * componentBytes - 1);
  if (negative ? magnitude > limit : magnitude >= limit)
    return false;
  // Negated as unsigned, since the magnitude 2^63 has no positive int64_t; 0 - 2^63 is 2^63 again,
  // which has the bits of INT64_MIN.
  out = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
  return true;
}

bool readUIntText(std::string_view text, uint64_t componentBytes, uint64_t &out)
{
  if (componentBytes != 1 && componentBytes != 2 && componentBytes != 4 &&
      componentBytes != 8)
    return false;
  uint64_t value;
  if (!readDigits(text.data(), text.data() + text.size(), value))
    return false;
  // A shift by 64 is undefined, so eight bytes skip the test; there readDigits has caught the
  // overflow. For one byte, 255 >> 8 is 0 and 256 >> 8 is 1.
  if (componentBytes < 8 && value >> (8 * componentBytes) != 0)
    return false;
  out = value;
  return true;
}

bool readBoolText(std::string_view text, bool &out)
{
  if (text == "true")
    out = true;
  else if (text == "false")
    out = false;
  else
    return false;
  return true;
}

bool readComponentText(const Layout &layout, std::string_view text,
                       ComponentValue &out)
{
  // Starts from a fresh value, so that nothing from an earlier use of out remains. After a false
  // return the kind and width are set, but the value means nothing.
  out = ComponentValue{};
  out.kind = layout.kind;
  out.componentBytes = layout.componentBytes;
  switch (layout.kind) {
  case Layout::Float:
    return readFloatText(text, layout.componentBytes, out.floatValue);
  case Layout::Int:
    return readIntText(text, layout.componentBytes, out.intValue);
  case Layout::UInt:
    return readUIntText(text, layout.componentBytes, out.uintValue);
  case Layout::Bool: {
    bool value;
    if (!readBoolText(text, value))
      return false;
    out.uintValue = value ? 1 : 0;
    return true;
  }
  default:
    return false;
  }
}

// The caller provides room for layout.components values. When a later part fails, the earlier ones
// have already been written.
bool readElementText(const Layout &layout, std::string_view text,
                     ComponentValue *out)
{
  return forEachPart(text, layout.components,
                     [&](uint64_t i, std::string_view part) {
                       return readComponentText(layout, part, out[i]);
                     });
}

namespace {

// Whether a text of the float grammar is a finite value of the width: from
// its decimal magnitude where that settles it, else by reading it.
bool floatFits(std::string_view text, uint64_t componentBytes, bool large,
               long magnitude)
{
  if (!large)
    return true; // a tiny value reads as a denormal or a zero
  // Up to this decimal magnitude any value fits, and from two above it none does. Between them the
  // digits decide: for a half the magnitude 4 covers both "65504", which fits, and "70000", which
  // does not.
  const long safe = componentBytes == 8 ? 307 : componentBytes == 4 ? 37 : 3;
  if (magnitude <= safe)
    return true;
  if (magnitude > safe + 1)
    return false;
  double value;
  return readFloatText(text, componentBytes, value);
}

// The float grammar and range without the value, for checking only.
[[gnu::always_inline]] inline bool isFloatText(std::string_view text,
                                               uint64_t componentBytes)
{
  if (componentBytes != 2 && componentBytes != 4 && componentBytes != 8)
    return false;
  if (text.size() <= 4 && (text == "nan" || text == "inf" || text == "-inf"))
    return true;
  bool large = false;
  long magnitude = 0;
  return scanFloat(text, large, magnitude) &&
         floatFits(text, componentBytes, large, magnitude);
}

} // namespace

// Has to accept the same texts as readElementText, which goes through forEachPart and the
// component readers, so a change to the grammar belongs in both.
bool isElementText(const Layout &layout, std::string_view text)
{
  // One loop per kind, so that each checks its components inline.
  const uint64_t n = layout.components;
  const uint64_t bytes = layout.componentBytes;
  switch (layout.kind) {
  case Layout::Float: {
    if (bytes != 2 && bytes != 4 && bytes != 8)
      return false;
    if (n == 1)
      return isFloatText(text, bytes);
    // The loop of forEachPart, written out so that the float check stays
    // inline.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
      return false;
    const char *p = text.data() + 1;
    const char *end = text.data() + text.size() - 1;
    for (uint64_t i = 0; i < n; ++i) {
      const char *start = p;
      while (p < end && *p != ',')
        ++p;
      if (!isFloatText(std::string_view(start, size_t(p - start)), bytes))
        return false;
      // The last component must end at the closing parenthesis: "(1, 2, 3)" fails for two
      // components, as the second stops at a comma.
      if (i + 1 == n)
        return p == end;
      // Parts are separated by a comma and one space, so "(1,2)" fails here, and so does "(1)"
      // when two are wanted.
      if (end - p < 2 || p[1] != ' ')
        return false;
      p += 2;
    }
    // Reached only when the layout has no components.
    return false;
  }
  case Layout::Int:
    return forEachPart(text, n, [bytes](uint64_t, std::string_view part) {
      int64_t value;
      return readIntText(part, bytes, value);
    });
  case Layout::UInt:
    return forEachPart(text, n, [bytes](uint64_t, std::string_view part) {
      uint64_t value;
      return readUIntText(part, bytes, value);
    });
  case Layout::Bool:
    return forEachPart(text, n, [](uint64_t, std::string_view part) {
      return part == "true" || part == "false";
    });
  default:
    return false;
  }
}

namespace {

// Copies bytes instead of assigning through a T pointer, as p may point to any offset in a byte
// vector and need not be aligned for T.
template <typename T> void storeRaw(uint8_t *p, T value)
{
  std::memcpy(p, &value, sizeof(T));
}

void storeComponent(uint8_t *p, const ComponentValue &v)
{
  const uint64_t w = v.componentBytes;
  switch (v.kind) {
  case Layout::Float:
    // A four-byte value was parsed as a float, so narrowing it again loses nothing.
    if (w == 8)
      storeRaw(p, v.floatValue);
    else if (w == 4)
      storeRaw(p, float(v.floatValue));
    else
      storeRaw(p, halfBits(float(v.floatValue)));
    break;
  case Layout::Int:
  case Layout::UInt: {
    // The conversion keeps the two's complement bits, so the low w bytes are the narrow value: -2
    // in two bytes is stored as fe ff.
    const uint64_t bits =
        v.kind == Layout::Int ? uint64_t(v.intValue) : v.uintValue;
    for (uint64_t i = 0; i < w; ++i)
      p[i] = uint8_t(bits >> (8 * i));
    break;
  }
  case Layout::Bool:
    // Writes the first byte only; any others of the component keep the zeros that the resize in
    // appendElementBytes gave them.
    p[0] = uint8_t(v.uintValue);
    break;
  default:
    break;
  }
}

} // namespace

bool appendElementBytes(const Layout &layout, std::string_view text,
                        std::vector<uint8_t> &out)
{
  if (layout.kind == Layout::Other || layout.components == 0)
    return false;
  // The bytes are written straight into the grown vector. A bad part cuts it back to this size, so
  // a failed call leaves out with its old contents.
  const size_t start = out.size();
  out.resize(start + layout.components * layout.componentBytes);
  const bool ok = forEachPart(
      text, layout.components, [&](uint64_t i, std::string_view part) {
        ComponentValue v;
        if (!readComponentText(layout, part, v))
          return false;
        storeComponent(out.data() + start + i * layout.componentBytes, v);
        return true;
      });
  if (!ok)
    out.resize(start);
  return ok;
}

// ---------------------------------------------------------------- strings

namespace {

const char kHex[] = "0123456789abcdef";

// The escapes of quoteString; a message shows a double quote as it is.
void appendEscaped(std::string &out, std::string_view text, bool quotes)
{
  for (const char c : text) {
    // As a signed char, a byte from 0x80 up would be negative and count as a control byte.
    // Unsigned, it passes through unchanged, so UTF-8 text keeps its bytes.
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '"':
      out += quotes ? "\\\"" : "\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      if (byte < 0x20 || byte == 0x7f) {
        out += "\\x";
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0xf]);
      } else {
        out.push_back(c);
      }
      break;
    }
  }
}

// Uppercase digits give -1, as appendEscaped writes only lowercase ones.
int lowerHexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

} // namespace

void appendQuoted(std::string &out, std::string_view text)
{
  out.push_back('"');
  appendEscaped(out, text, true);
  out.push_back('"');
}

std::string quoteString(std::string_view text)
{
  std::string out;
  out.reserve(text.size() + 2);
  appendQuoted(out, text);
  return out;
}

// With a null out the text is only checked. Otherwise out is cleared first, so text must not be a
// view of it, and after a failure it holds the part read so far.
bool readQuoted(std::string_view text, std::string *out)
{
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return false;
  if (out)
    out->clear();
  const size_t end = text.size() - 1;
  for (size_t i = 1; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte < 0x20 || byte == 0x7f)
      return false; // the writer escapes these
    if (byte != '\\') {
      if (out)
        out->push_back(char(byte));
      continue;
    }
    // A backslash right before the last quote escapes it, which leaves the string without an end.
    if (++i >= end)
      return false;
    char c;
    switch (text[i]) {
    case 't':
      c = '\t';
      break;
    case 'n':
      c = '\n';
      break;
    case 'r':
      c = '\r';
      break;
    case '"':
      c = '"';
      break;
    case '\\':
      c = '\\';
      break;
    case 'x': {
      // The bound keeps both digits in front of the closing quote. For \x41 the result is 4 * 16 +
      // 1 = 65.
      const int high = i + 2 < end ? lowerHexDigit(text[i + 1]) : -1;
      const int low = i + 2 < end ? lowerHexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0)
        return false;
      c = char(high * 16 + low);
      i += 2;
      break;
    }
    default:
      return false;
    }
    if (out)
      out->push_back(c);
  }
  return true;
}

// ------------------------------------------------------------- references

namespace {

// Per byte: 0 where no ID may hold it, 2 for '@', 1 for any other.
struct IdBytes
{
  uint8_t kind[256];
  constexpr IdBytes() : kind()
  {
    for (int b = 0; b < 256; ++b)
      kind[b] = b <= 0x20 || b == 0x7f || b == '"' ? 0 : b == '@' ? 2 : 1;
  }
};
constexpr IdBytes kIdBytes;

} // namespace

void appendObjectId(std::string &out, const char *idPrefix, uint64_t ordinal)
{
  out += idPrefix;
  out.push_back('@');
  char digits[24];
  const std::to_chars_result r =
      std::to_chars(digits, digits + sizeof(digits), ordinal);
  out.append(digits, r.ptr);
}

std::string_view idPrefixOfId(std::string_view id)
{
  // Without an '@' find gives npos, and the whole id is returned.
  return id.substr(0, id.find('@'));
}

// Splits at the first '@'. The result is empty both when there is no '@' and when nothing follows
// it; the rest is not checked to be digits.
std::string_view ordinalOfId(std::string_view id)
{
  const size_t at = id.find('@');
  return at == std::string_view::npos ? std::string_view() : id.substr(at + 1);
}

bool isObjectIdText(std::string_view text)
{
  // Folds the bytes together without an early exit. A forbidden byte clears all for good, and only
  // '@' sets the bit 2 in any: "a@3" ends with all 1 and any 3.
  unsigned all = 1, any = 0;
  for (const char c : text) {
    const unsigned kind = kIdBytes.kind[uint8_t(c)];
    all &= kind != 0;
    any |= kind;
  }
  return all && (any & 2) && !text.empty();
}

bool isReferenceText(std::string_view text)
{
  // "null" has no '@', so it can never be mistaken for an ID.
  return text == "null" || isObjectIdText(text);
}

// The type matters only for an element, whose layout it supplies. A reference is checked for its
// form alone, not for whether such an object exists.
bool isValueText(ValueForm form, const TypeInfo &type, std::string_view text)
{
  switch (form) {
  case ValueForm::Element:
    return isElementText(type.layout, text);
  case ValueForm::TypeName:
    return typeNamed(text) != nullptr;
  case ValueForm::String:
    return readQuoted(text, nullptr);
  case ValueForm::Reference:
    return isReferenceText(text);
  case ValueForm::Opaque:
    return text == "<opaque>";
  // A string list is not checked as one text, so this form gives false.
  case ValueForm::StringList:
    break;
  }
  return false;
}

} // namespace capture_text
