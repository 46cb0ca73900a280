#pragma once

// The warnings a capture holds, both ways: the device composes each kind
// here, and the readers of captures recognise them here, so that neither
// side learns a warning's meaning from its wording on its own. Object IDs
// and names go in as they are, without escaping; the warnings block quotes
// each whole text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace capture_text {

enum class WarningKind
{
  MappedArray,      // an array still mapped at render time
  LostElements,     // an array whose active range no longer has its elements
  UnknownSubtype,   // subject: the subtype
  UnknownParameter, // subject: the parameter name
  WrongType,        // subject: the parameter name
};

std::string mappedArrayWarning(std::string_view arrayId);
std::string lostElementsWarning(std::string_view arrayId);
std::string unknownSubtypeWarning(std::string_view objectId,
                                  std::string_view subtype);
std::string unknownParameterWarning(std::string_view objectId,
                                    std::string_view name);
// The expected types are joined by " or ".
std::string wrongTypeWarning(std::string_view objectId, std::string_view name,
                             std::string_view typeName,
                             const std::vector<std::string_view> &expected);

struct Warning
{
  WarningKind kind;
  std::string_view objectId;
  std::string_view subject; // empty for the two array kinds
};

// What a warning text says, as views of it; none for a text that is no
// warning of the device's.
std::optional<Warning> readWarning(std::string_view text);

} // namespace capture_text
