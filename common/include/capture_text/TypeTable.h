#pragma once

// The ANARI data types a capture names, with the enumerator name that is
// their type-name text and their component count. Shared by the capture
// device, which writes type names, and the replay, which reads them back.

#include <anari/anari.h>

#include "capture_text/TypeList.h"

#include <cstdint>

namespace capture_text {

struct TypeEntry
{
  ANARIDataType code;
  const char *name;
  uint64_t components;
};

// The type names a capture uses, ascending by code. The name is the SDK's
// own enumerator spelled out, and its code is checked against the SDK's, so
// the two cannot drift apart.
#define CAPTURE_TEXT_TYPE(name, code, components) {name, #name, components},
inline constexpr TypeEntry typeTable[] = {
    CAPTURE_TEXT_TYPE_LIST(CAPTURE_TEXT_TYPE)};
#undef CAPTURE_TEXT_TYPE

#define CAPTURE_TEXT_TYPE(name, code, components)                              \
  static_assert(name == code, #name " has another code in the SDK");
CAPTURE_TEXT_TYPE_LIST(CAPTURE_TEXT_TYPE)
#undef CAPTURE_TEXT_TYPE

} // namespace capture_text
