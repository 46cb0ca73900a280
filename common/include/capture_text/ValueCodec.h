#pragma once

// The value text of a capture both ways: how each value form is written and
// how it is read back. Readers accept exactly the forms the writer produces,
// and every text must read completely as one value of its type; anything
// else is a damaged capture. Pure functions, safe from any thread; needs no
// ANARI headers.
//
// Accepted spellings beyond the writer's own: a float text may have more
// digits than the shortest ("0.50", "1e+00"), an integer leading zeros.
// A float text of a 2- or 4-byte component must round to a finite value of
// that width unless it is "inf", "-inf" or "nan": "1e39" is no FLOAT32 value
// (it could only come from a double written into the wrong type).

#include "capture_text/FloatText.h"
#include "capture_text/Layout.h"
#include "capture_text/TypeRows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace capture_text {

// ------------------------------------------------------------------ types

struct TypeInfo
{
  uint32_t code;
  const char *name;
  uint64_t components;
  Layout layout; // Other (0, 0) for types without numeric layout
  TypeRole role;
  const char *idPrefix;       // null for a type that is no object type
  const char *createFunction; // null when no function creates one

  bool isObject() const
  {
    return role == TypeRole::Object || role == TypeRole::Array;
  }
  bool isArray() const { return role == TypeRole::Array; }
  bool isPointerOrHandle() const { return isPointerOrHandleRole(role); }
};

// The type of a type-name text, or null for a name no capture holds.
// "ANARI_UNKNOWN" (code 0) is a name: the device writes it for a code it
// does not know.
const TypeInfo *typeNamed(std::string_view name);
// The type of a code, or null.
const TypeInfo *typeOfCode(uint32_t code);
// The type-name text of a code; "ANARI_UNKNOWN" for a code without one.
const char *typeNameOf(uint32_t code);
// The object type whose IDs have the prefix, or null: "object" is
// ANARI_OBJECT's.
const TypeInfo *objectTypeOfIdPrefix(std::string_view prefix);

// The element layout of a type-name text: the layout of its row, Other
// for a name without one.
Layout layoutOfName(std::string_view typeName);

// How a value of a type is written.
enum class ValueForm
{
  Element,    // a number, "true"/"false" or a tuple of them
  TypeName,   // a type-name text (ANARI_DATA_TYPE parameters)
  String,     // a quoted string
  StringList, // a list of quoted strings
  Reference,  // an object ID or "null"
  Opaque,     // "<opaque>"
};

// The form of a parameter value of the type, in an object block.
ValueForm parameterForm(const TypeInfo &type);
// The form of an element of an array of the type; an object array may also
// hold "<opaque>" for elements the device could not follow.
ValueForm elementForm(const TypeInfo &type);

// ------------------------------------------------------------- components

// One component of an element.
struct ComponentValue
{
  Layout::Kind kind{Layout::Other};
  uint64_t componentBytes{0};
  double floatValue{0.0}; // Float
  int64_t intValue{0};    // Int
  uint64_t uintValue{0};  // UInt; 1 or 0 for Bool
};

// formatFloat for Float (isDouble when 8 bytes), decimal for Int and UInt,
// "true"/"false" for Bool, "<opaque>" for Other.
void appendComponentText(std::string &out, const ComponentValue &value);
std::string componentText(const ComponentValue &value);
// A tuple of count parts: the one part alone, else "(" the parts separated
// by ", " ")". appendPart(out, i) appends the text of part i.
template <typename AppendPart>
void appendTuple(std::string &out, uint64_t count, AppendPart &&appendPart)
{
  if (count == 1) {
    appendPart(out, uint64_t(0));
    return;
  }
  out.push_back('(');
  for (uint64_t i = 0; i < count; ++i) {
    if (i > 0)
      out += ", ";
    appendPart(out, i);
  }
  out.push_back(')');
}

// The bare text of one value; "(a, b, ...)" for any other count.
std::string tupleText(const ComponentValue *values, size_t count);
void appendTupleText(std::string &out, const ComponentValue *values,
                     size_t count);

// Strict reads of one component's whole text. A float text is "nan", "inf",
// "-inf" or: an optional '-', digits, optionally '.' and digits, optionally
// 'e', a sign and two or more digits. An integer is digits, with a '-' for
// Int, in the range of its width (1, 2, 4 or 8 bytes).
bool readFloatText(std::string_view text, uint64_t componentBytes, double &out);
bool readIntText(std::string_view text, uint64_t componentBytes, int64_t &out);
bool readUIntText(std::string_view text, uint64_t componentBytes,
                  uint64_t &out);
bool readBoolText(std::string_view text, bool &out);
// By the layout's kind; out gets the layout's kind and width.
bool readComponentText(const Layout &layout, std::string_view text,
                       ComponentValue &out);

// The component texts of an element of n components: the whole text for
// one, else "(" the n texts separated by ", " ")". Calls onPart(i, text)
// for each; false when the text has another shape or count, or when onPart
// returns false.
template <typename OnPart>
bool forEachPart(std::string_view text, uint64_t n, OnPart &&onPart)
{
  if (n == 1)
    return onPart(uint64_t(0), text);
  if (n == 0 || text.size() < 2 || text.front() != '(' || text.back() != ')')
    return false;
  const char *p = text.data() + 1;
  const char *end = text.data() + text.size() - 1;
  for (uint64_t i = 0; i < n; ++i) {
    const char *start = p;
    while (p < end && *p != ',')
      ++p;
    if (!onPart(i, std::string_view(start, size_t(p - start))))
      return false;
    if (i + 1 == n)
      return p == end;
    if (end - p < 2 || p[1] != ' ')
      return false;
    p += 2;
  }
  return false;
}

// A whole element of a numeric or boolean layout into out, which holds
// layout.components values.
bool readElementText(const Layout &layout, std::string_view text,
                     ComponentValue *out);
// Whether text is an element of the layout, without keeping the values.
bool isElementText(const Layout &layout, std::string_view text);
// Appends the element's bytes as they lie in memory: components of
// componentBytes each, little-endian on the supported hosts; a half is
// rounded to nearest even, a bool is one byte. False (out unchanged) when
// the text is no element of the layout.
bool appendElementBytes(const Layout &layout, std::string_view text,
                        std::vector<uint8_t> &out);

// ---------------------------------------------------------------- strings

// The string in double quotes with \t \n \r \" \\ and \xhh (other bytes
// below 0x20, and 0x7f) escaped, so that it stays on one line.
std::string quoteString(std::string_view text);
void appendQuoted(std::string &out, std::string_view text);
// The bytes of a quoted string with exactly those escapes (lower-case hex
// digits, as written); false for any other text. out may be null to check
// only.
bool readQuoted(std::string_view text, std::string *out);

// ------------------------------------------------------------- references

// The ID the device gives the object of the ordinal among those of its
// type: the type's ID prefix, '@' and the ordinal in decimal ("camera@0").
void appendObjectId(std::string &out, const char *idPrefix, uint64_t ordinal);
// The text before the first '@' of an ID, and the text after it (empty
// when the ID holds no '@').
std::string_view idPrefixOfId(std::string_view id);
std::string_view ordinalOfId(std::string_view id);

// An object ID as a block header holds one: a '@' and no blank or control
// byte. The IDs the device writes are type@n.
bool isObjectIdText(std::string_view text);
// An ID or "null".
bool isReferenceText(std::string_view text);

// Whether text is a value of the form for the type (for Element, by the
// type's layout). A StringList is a list, never one text: false.
bool isValueText(ValueForm form, const TypeInfo &type, std::string_view text);

} // namespace capture_text
