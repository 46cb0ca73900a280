#pragma once

// The rows of TypeList.h as constant data, and the look-ups by code that the
// writers and readers of captures make for every value. Needs no ANARI
// headers.

#include "capture_text/Layout.h"
#include "capture_text/TypeList.h"

#include <cstddef>
#include <cstdint>

namespace capture_text {

// What the values of a type are, beyond their layout.
enum class TypeRole : uint8_t
{
  None,     // ANARI_UNKNOWN: no type
  Value,    // bytes that are the value: numbers, booleans, ANARI_DATA_TYPE
  String,   // ANARI_STRING, ANARI_STRING_LIST: text the capture holds
  List,     // ANARI_DATA_TYPE_LIST, ANARI_PARAMETER_LIST
  Pointer,  // ANARI_VOID_POINTER
  Function, // function pointers and callbacks
  Handle,   // ANARI_LIBRARY, ANARI_DEVICE
  Object,   // a handle of an object that is no array (ANARI_OBJECT among them)
  Array,    // a handle of an array (ANARI_ARRAY among them)
};

struct TypeRow
{
  uint32_t code;
  const char *name;
  Layout::Kind kind;
  uint64_t components;
  uint64_t componentBytes;
  TypeRole role;
  const char *idPrefix;       // null for a type that is no object type
  const char *createFunction; // null when no function creates one
};

namespace rows_detail {

constexpr bool sameText(const char *a, const char *b)
{
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// The name of a create function from its stringized column.
constexpr const char *functionName(const char *stringized)
{
  return sameText(stringized, "nullptr") ? nullptr : stringized;
}

} // namespace rows_detail

#define CAPTURE_TEXT_TYPE_ROW(name, code, kind, components, bytes, role,       \
                              prefix, create)                                  \
  TypeRow{code,         #name,                                                 \
          Layout::kind, components,                                            \
          bytes,        TypeRole::role,                                        \
          prefix,       rows_detail::functionName(#create)},
inline constexpr TypeRow typeRows[] = {
    CAPTURE_TEXT_TYPE_LIST(CAPTURE_TEXT_TYPE_ROW)};
#undef CAPTURE_TEXT_TYPE_ROW

inline constexpr size_t typeRowCount = sizeof(typeRows) / sizeof(typeRows[0]);

namespace rows_detail {

constexpr uint32_t kCodeLimit = typeRows[typeRowCount - 1].code + 1;

// Row index + 1 by code, 0 for a code without a row: a look-up by code is
// one load, as the writer makes one for every value it writes.
struct RowIndex
{
  uint8_t slot[kCodeLimit];
  constexpr RowIndex() : slot()
  {
    for (size_t i = 0; i < typeRowCount; ++i)
      slot[typeRows[i].code] = uint8_t(i + 1);
  }
};
inline constexpr RowIndex kRowIndex;

constexpr bool ascendingAndIndexable()
{
  for (size_t i = 1; i < typeRowCount; ++i) {
    if (typeRows[i - 1].code >= typeRows[i].code)
      return false;
  }
  return typeRowCount < 255;
}
static_assert(ascendingAndIndexable(), "type rows out of order or too many");

constexpr bool objectRowsHavePrefixes()
{
  for (size_t i = 0; i < typeRowCount; ++i) {
    const TypeRow &r = typeRows[i];
    const bool object = r.role == TypeRole::Object || r.role == TypeRole::Array;
    if (object != (r.idPrefix != nullptr) ||
        (r.createFunction != nullptr && !object))
      return false;
  }
  return true;
}
static_assert(objectRowsHavePrefixes(),
              "object types, and only they, have ID prefixes and creators");

} // namespace rows_detail

// The row of a code, or null.
constexpr const TypeRow *typeRowOf(uint32_t code)
{
  if (code >= rows_detail::kCodeLimit)
    return nullptr;
  const uint8_t slot = rows_detail::kRowIndex.slot[code];
  return slot == 0 ? nullptr : &typeRows[slot - 1];
}

constexpr TypeRole roleOfCode(uint32_t code)
{
  const TypeRow *row = typeRowOf(code);
  return row ? row->role : TypeRole::None;
}

// ANARI_OBJECT through ANARI_WORLD: the handles of objects and arrays.
constexpr bool isObjectTypeCode(uint32_t code)
{
  const TypeRole role = roleOfCode(code);
  return role == TypeRole::Object || role == TypeRole::Array;
}

// ANARI_ARRAY through ANARI_ARRAY3D.
constexpr bool isArrayTypeCode(uint32_t code)
{
  return roleOfCode(code) == TypeRole::Array;
}

// Types whose values in memory are addresses of the writing process
// (strings, lists, pointers, callbacks, library and device handles): their
// bytes mean nothing in a capture. Object handles are not among them.
constexpr bool isPointerOrHandleRole(TypeRole role)
{
  return role == TypeRole::String || role == TypeRole::List ||
         role == TypeRole::Pointer || role == TypeRole::Function ||
         role == TypeRole::Handle;
}

constexpr bool isPointerOrHandleCode(uint32_t code)
{
  return isPointerOrHandleRole(roleOfCode(code));
}

// The text before '@' in the IDs of objects of the type; "object" for a type
// without a prefix of its own.
constexpr const char *idPrefixOf(uint32_t code)
{
  const TypeRow *row = typeRowOf(code);
  return row && row->idPrefix ? row->idPrefix : "object";
}

} // namespace capture_text
