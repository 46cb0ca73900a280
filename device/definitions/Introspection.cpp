// The answers of anariGetObjectSubtypes, anariGetObjectInfo and
// anariGetParameterInfo, all pointers into static data or null.

#include "DeclaredExtensions.h"
#include "DefinitionIndex.h"
#include "Definitions.h"

#include <cstdint>
#include <cstring>

namespace capture_device {

namespace {

using definitions::DefinitionIndex;
using definitions::ObjectDefinition;
using definitions::ParameterDetails;

// Four bytes of storage behind a boolean answer: some readers take it as a
// 32-bit integer, and they must neither read past the object nor see
// garbage.
alignas(int32_t) const bool trueAnswer[sizeof(int32_t)] = {true};
alignas(int32_t) const bool falseAnswer[sizeof(int32_t)] = {false};

bool is(const char *name, const char *expected)
{
  return std::strcmp(name, expected) == 0;
}

const void *sourceExtensionAnswer(int index, ANARIDataType infoType)
{
  if (index < 0 || static_cast<size_t>(index) >= declaredExtensionCount)
    return nullptr;
  if (infoType == ANARI_INT32)
    return &definitions::extensionIndexValues[index];
  if (infoType != ANARI_STRING)
    return nullptr;
  // Answered without the "ANARI_" prefix, as the definitions name them.
  const char *name = declaredExtensions[index];
  constexpr char prefix[] = "ANARI_";
  if (std::strncmp(name, prefix, sizeof(prefix) - 1) == 0)
    name += sizeof(prefix) - 1;
  return name;
}

} // namespace

const char **objectSubtypes(ANARIDataType objectType)
{
  return DefinitionIndex::instance().subtypes(objectType);
}

const void *objectInfo(ANARIDataType objectType, const char *objectSubtype,
                       const char *infoName, ANARIDataType infoType)
{
  if (!infoName)
    return nullptr;
  const ObjectDefinition *entry =
      DefinitionIndex::instance().find(objectType, objectSubtype);
  if (!entry)
    return nullptr;

  if (is(infoName, "description"))
    return entry->description;
  if (is(infoName, "sourceExtension"))
    return sourceExtensionAnswer(entry->sourceExtension, infoType);
  if (is(infoName, "parameter"))
    return infoType == ANARI_PARAMETER_LIST ? entry->parameters : nullptr;
  if (is(infoName, "extension")) {
    const bool listsExtensions =
        objectType == ANARI_DEVICE || objectType == ANARI_RENDERER;
    return listsExtensions && infoType == ANARI_STRING_LIST ? declaredExtensions
                                                            : nullptr;
  }
  if (is(infoName, "channel")) {
    return objectType == ANARI_FRAME && infoType == ANARI_STRING_LIST
               ? definitions::frameChannels
               : nullptr;
  }
  return nullptr;
}

const void *parameterInfo(ANARIDataType objectType, const char *objectSubtype,
                          const char *parameterName,
                          ANARIDataType parameterType, const char *infoName,
                          ANARIDataType infoType)
{
  if (!parameterName || !infoName)
    return nullptr;
  const DefinitionIndex &index = DefinitionIndex::instance();
  const ObjectDefinition *entry = index.find(objectType, objectSubtype);
  if (!entry)
    return nullptr;
  const definitions::ParameterRange *range =
      index.parameter(*entry, parameterName);
  if (!range)
    return nullptr;

  // The pair of the asked type when the name takes it, otherwise the first
  // pair of the name, which carries the name's general details.
  size_t pair = range->first;
  bool typeMatches = false;
  for (size_t p = range->first; p < range->first + range->count; ++p) {
    if (entry->parameters[p].type == parameterType) {
      pair = p;
      typeMatches = true;
      break;
    }
  }
  const ParameterDetails &details = entry->details[pair];
  // Values are answered only in the parameter's own type.
  const bool valueTypeMatches = typeMatches && infoType == parameterType;

  if (is(infoName, "required")) {
    if (infoType != ANARI_BOOL)
      return nullptr;
    return details.required ? trueAnswer : falseAnswer;
  }
  if (is(infoName, "default"))
    return valueTypeMatches ? details.defaultValue : nullptr;
  if (is(infoName, "minimum"))
    return valueTypeMatches ? details.minimum : nullptr;
  if (is(infoName, "maximum"))
    return valueTypeMatches ? details.maximum : nullptr;
  if (is(infoName, "description"))
    return details.description;
  if (is(infoName, "elementType"))
    return infoType == ANARI_DATA_TYPE_LIST ? details.elementTypes : nullptr;
  if (is(infoName, "value")) {
    if (!typeMatches)
      return nullptr;
    if (infoType == ANARI_STRING_LIST && parameterType == ANARI_STRING)
      return details.stringValues;
    if (infoType == ANARI_DATA_TYPE_LIST && parameterType == ANARI_DATA_TYPE)
      return details.typeValues;
    return nullptr;
  }
  if (is(infoName, "sourceExtension"))
    return sourceExtensionAnswer(details.sourceExtension, infoType);
  if (is(infoName, "use"))
    return infoType == ANARI_STRING ? details.use : nullptr;
  return nullptr;
}

} // namespace capture_device
