#include "ValueDecoding.h"

#include "capture_text/ParameterName.h"
#include "capture_text/ValueCodec.h"

#include <anari/frontend/type_utility.h>

#include <cstring>

namespace capture_replay {

// The value codec reads every value text; these put its results in the
// replay's terms.

std::optional<ANARIDataType> typeCodeOf(std::string_view name)
{
  const capture_text::TypeInfo *info = capture_text::typeNamed(name);
  if (!info)
    return std::nullopt;
  return ANARIDataType(info->code);
}

const char *typeNameOf(ANARIDataType type)
{
  // ANARI_UNKNOWN is a name a capture may hold, but no type to replay.
  const capture_text::TypeInfo *info = capture_text::typeOfCode(uint32_t(type));
  return info && info->code != 0 ? info->name : nullptr;
}

std::optional<std::string> unquote(std::string_view text)
{
  std::string out;
  if (!capture_text::readQuoted(text, &out))
    return std::nullopt;
  return out;
}

std::optional<std::string> parameterName(std::string_view text)
{
  std::string name;
  if (!capture_text::readParameterName(text, name))
    return std::nullopt;
  return name;
}

bool isObjectTypeCode(ANARIDataType type)
{
  return capture_text::isObjectTypeCode(uint32_t(type));
}

bool hasCreateFunction(ANARIDataType type)
{
  const capture_text::TypeInfo *info = capture_text::typeOfCode(uint32_t(type));
  return info && info->createFunction;
}

namespace {

// The layout of a type whose elements are raw numbers or booleans in
// memory, as anariSizeOf lays them out; null for any other.
const capture_text::Layout *numericLayout(ANARIDataType type)
{
  const capture_text::TypeInfo *info = capture_text::typeOfCode(uint32_t(type));
  if (!info || info->layout.kind == capture_text::Layout::Other ||
      info->layout.components * info->layout.componentBytes !=
          anariSizeOf(type))
    return nullptr;
  return &info->layout;
}

} // namespace

bool hasElementText(ANARIDataType type)
{
  return type == ANARI_DATA_TYPE || numericLayout(type) != nullptr;
}

bool appendElementBytes(ANARIDataType type, std::string_view text,
                        std::vector<uint8_t> &out)
{
  if (type == ANARI_DATA_TYPE) {
    const capture_text::TypeInfo *info = capture_text::typeNamed(text);
    if (!info)
      return false;
    const int32_t code = int32_t(info->code);
    uint8_t bytes[sizeof(code)];
    std::memcpy(bytes, &code, sizeof(code));
    out.insert(out.end(), bytes, bytes + sizeof(code));
    return true;
  }
  const capture_text::Layout *layout = numericLayout(type);
  return layout && capture_text::appendElementBytes(*layout, text, out);
}

} // namespace capture_replay
