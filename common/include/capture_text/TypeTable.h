#pragma once

// The ANARI data types a capture names, with the enumerator name that is
// their type-name text and their component count, as ANARI types: for code
// that has the SDK's headers at hand. The rows are those of TypeList.h,
// checked here against the SDK's enumerators and create functions, so the
// two cannot drift apart.

#include <anari/anari.h>

#include "capture_text/TypeList.h"
#include "capture_text/TypeRows.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace capture_text {

struct TypeEntry
{
  ANARIDataType code;
  const char *name;
  uint64_t components;
};

// The type names a capture uses, ascending by code.
#define CAPTURE_TEXT_TYPE(name, code, kind, components, bytes, role, prefix,   \
                          create)                                              \
  {name, #name, components},
inline constexpr TypeEntry typeTable[] = {
    CAPTURE_TEXT_TYPE_LIST(CAPTURE_TEXT_TYPE)};
#undef CAPTURE_TEXT_TYPE

#define CAPTURE_TEXT_TYPE(name, code, kind, components, bytes, role, prefix,   \
                          create)                                              \
  static_assert(name == code, #name " has another code in the SDK");
CAPTURE_TEXT_TYPE_LIST(CAPTURE_TEXT_TYPE)
#undef CAPTURE_TEXT_TYPE

namespace table_detail {

// By the function's type only, so that asking takes no address of an API
// function (a device library must not link the front end's).
template <typename Create> struct TakesSubtype : std::false_type
{
};
template <typename Handle>
struct TakesSubtype<Handle(ANARIDevice, const char *)> : std::true_type
{
};

} // namespace table_detail

// Whether the function that creates objects of the type takes a subtype,
// by its signature in the SDK.
constexpr bool createTakesSubtype(ANARIDataType type)
{
#define CAPTURE_TEXT_TYPE(name, code, kind, components, bytes, role, prefix,   \
                          create)                                              \
  case name:                                                                   \
    return table_detail::TakesSubtype<decltype(create)>::value;
  switch (type) {
    CAPTURE_TEXT_TYPE_LIST(CAPTURE_TEXT_TYPE)
  default:
    return false;
  }
#undef CAPTURE_TEXT_TYPE
}

} // namespace capture_text
