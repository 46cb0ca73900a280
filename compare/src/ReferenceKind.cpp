#include "ReferenceKind.h"

#include "Differ.h"

namespace anari::velcomp {

namespace {

// The ID begins with the kind and its '@'.
bool hasKind(std::string_view id, std::string_view kind)
{
  return id.size() > kind.size() && id[kind.size()] == '@' &&
         id.compare(0, kind.size(), kind) == 0;
}

} // namespace

bool kindFitsType(std::string_view typeName, std::string_view id)
{
  if (typeName == "ANARI_OBJECT")
    return true;
  if (typeName == "ANARI_ARRAY")
    return hasKind(id, "array1d") || hasKind(id, "array2d") ||
           hasKind(id, "array3d");
  if (typeName == "ANARI_SPATIAL_FIELD")
    return hasKind(id, "spatialField");
  // The other prefixes are their type's name after "ANARI_" in lower case
  // (ANARI_ARRAY1D array1d); this runs for every reference of a capture.
  constexpr size_t kSkip = 6;
  if (typeName.size() <= kSkip)
    return false;
  const size_t size = typeName.size() - kSkip;
  if (id.size() <= size || id[size] != '@')
    return false;
  for (size_t i = 0; i < size; ++i) {
    const char c = typeName[kSkip + i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != id[i])
      return false;
  }
  return true;
}

std::string contradictedReference(const detail::Model &model)
{
  for (size_t i = 0; i < model.objects.size(); ++i) {
    const detail::Block &block = model.objects.byIndex(i);
    if (block.isArray()) {
      const detail::Entry *type = block.find("elementType");
      const detail::Entry *data = block.find("data");
      if (!type || !data || !detail::isObjectType(type->value))
        continue;
      for (const detail::Text item : data->items) {
        if (Differ::isReference(item) && !kindFitsType(type->value, item))
          return "the array " + block.id + " holds '" + item + "' as an " +
                 type->value;
      }
      continue;
    }
    for (const detail::Entry &entry : block.entries) {
      // This runs for every entry: the cheap tests go first. Numbers,
      // tuples and strings begin with no letter; IDs and null do.
      const std::string_view value = entry.value;
      const bool letter =
          !value.empty() && ((value[0] >= 'a' && value[0] <= 'z') ||
                             (value[0] >= 'A' && value[0] <= 'Z'));
      if (entry.isList || !letter || kindFitsType(entry.type, value) ||
          !Differ::isReference(value) || !detail::isObjectType(entry.type))
        continue;
      return "the parameter '" + entry.name + "' of " + block.id +
             " refers to '" + entry.value + "' as an " + entry.type;
    }
  }
  return {};
}

} // namespace anari::velcomp
