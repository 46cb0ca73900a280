#pragma once

// Creating an object of a type on a device through the type table's create
// column. Apart from TypeTable.h because it takes the API functions'
// addresses: only code that links the ANARI front end includes it.

#include "capture_text/TypeTable.h"

namespace capture_text {

namespace create_detail {

template <typename Handle>
ANARIObject created(Handle (*create)(ANARIDevice, const char *),
                    ANARIDevice device, const char *subtype)
{
  return create(device, subtype);
}
template <typename Handle>
ANARIObject created(Handle (*create)(ANARIDevice), ANARIDevice device,
                    const char *)
{
  return create(device);
}
// Arrays (their functions take sizes) and types without a create function.
template <typename Create>
ANARIObject created(Create, ANARIDevice, const char *)
{
  return nullptr;
}

} // namespace create_detail

// A new object of an object type that is no array; null for any other type
// or when the device refuses.
inline ANARIObject createObject(ANARIDevice device, ANARIDataType type,
                                const char *subtype)
{
#define CAPTURE_TEXT_CREATE(name, code, kind, components, bytes, role, prefix, \
                            create)                                            \
  case name:                                                                   \
    return create_detail::created(create, device, subtype);
  switch (type) {
    CAPTURE_TEXT_TYPE_LIST(CAPTURE_TEXT_CREATE)
  default:
    return nullptr;
  }
#undef CAPTURE_TEXT_CREATE
}

} // namespace capture_text
