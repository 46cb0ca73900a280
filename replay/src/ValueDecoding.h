#pragma once

// The way back from the value text of a capture to values in memory, read
// by the value codec that the device writes with: type names to type codes,
// quoted strings to their bytes, and number texts to the bytes of their
// element type.

#include <anari/anari.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace capture_replay {

// The type code of a type-name text ("ANARI_FLOAT32_VEC3"); none for a name
// that is not one of the types a capture names.
std::optional<ANARIDataType> typeCodeOf(std::string_view name);

// The type-name text of a type code; null for a code without one.
const char *typeNameOf(ANARIDataType type);

// The bytes of a quoted string (double quotes, with \t \n \r \" \\ and \xHH
// escapes); none when the text is not such a string.
std::optional<std::string> unquote(std::string_view text);

// A parameter name as written in an entry line: a quoted name is unquoted,
// any other is taken as it stands.
std::optional<std::string> parameterName(std::string_view text);

// Appends to `out` the bytes of one element of a numeric, boolean or data
// type from its text: a bare number or "true"/"false" for one component, a
// tuple "(a, b, ...)" otherwise, a type name for ANARI_DATA_TYPE. Returns
// false when the text does not fit the type (`out` may then hold part of the
// element).
bool appendElementBytes(ANARIDataType type, std::string_view text,
                        std::vector<uint8_t> &out);

// True for the types whose values are raw bytes in memory that
// appendElementBytes can build from their text.
bool hasElementText(ANARIDataType type);

// True for ANARI_OBJECT through ANARI_WORLD.
bool isObjectTypeCode(ANARIDataType type);

// True for the object types that a function of the API creates: not
// ANARI_OBJECT, ANARI_ARRAY nor any type that is no object type.
bool hasCreateFunction(ANARIDataType type);

} // namespace capture_replay
