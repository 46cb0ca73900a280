#include "ReferenceKind.h"

#include "Differ.h"

#include <array>
#include <utility>

namespace anari::velcomp {

namespace {

// The ID prefixes the device writes for the objects of each type.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16>
    kPrefixes{{
        {"ANARI_ARRAY1D", "array1d"},
        {"ANARI_ARRAY2D", "array2d"},
        {"ANARI_ARRAY3D", "array3d"},
        {"ANARI_CAMERA", "camera"},
        {"ANARI_FRAME", "frame"},
        {"ANARI_GEOMETRY", "geometry"},
        {"ANARI_GROUP", "group"},
        {"ANARI_INSTANCE", "instance"},
        {"ANARI_LIGHT", "light"},
        {"ANARI_MATERIAL", "material"},
        {"ANARI_RENDERER", "renderer"},
        {"ANARI_SURFACE", "surface"},
        {"ANARI_SAMPLER", "sampler"},
        {"ANARI_SPATIAL_FIELD", "spatialField"},
        {"ANARI_VOLUME", "volume"},
        {"ANARI_WORLD", "world"},
    }};

} // namespace

bool kindFitsType(std::string_view typeName, std::string_view id)
{
  if (typeName == "ANARI_OBJECT")
    return true;
  const std::string_view kind = id.substr(0, id.find('@'));
  if (typeName == "ANARI_ARRAY")
    return kind == "array1d" || kind == "array2d" || kind == "array3d";
  for (const auto &[type, prefix] : kPrefixes) {
    if (type == typeName)
      return prefix == kind;
  }
  return false;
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
      if (!entry.isList && detail::isObjectType(entry.type) &&
          Differ::isReference(entry.value) &&
          !kindFitsType(entry.type, entry.value))
        return "the parameter '" + entry.name + "' of " + block.id +
               " refers to '" + entry.value + "' as an " + entry.type;
    }
  }
  return {};
}

} // namespace anari::velcomp
