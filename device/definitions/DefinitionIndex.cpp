/*
 * Builds hash maps from the static definition tables and answers lookups from them. A caller takes
 * instance(), gets an entry from find() and passes that same entry, not a copy, to parameter(),
 * which derives the map's position from the entry's address.
 */
#include "DefinitionIndex.h"

#include <functional>

namespace capture_device {
namespace definitions {

namespace {
const char *emptySubtypeList[] = {nullptr};
} // namespace

const DefinitionIndex &DefinitionIndex::instance()
{
  static const DefinitionIndex index;
  return index;
}

DefinitionIndex::DefinitionIndex()
{
  for (size_t i = 0; i < subtypeListCount; ++i)
    subtypeLists_.emplace(subtypeLists[i].type, subtypeLists[i].subtypes);

  parameters_.resize(objectDefinitionCount);
  for (size_t i = 0; i < objectDefinitionCount; ++i) {
    const ObjectDefinition &entry = objectDefinitions[i];
    if (entry.subtype)
      withSubtype_.emplace(SubtypeKey{entry.type, entry.subtype}, &entry);
    else
      withoutSubtype_.emplace(entry.type, &entry);

    ParameterMap &names = parameters_[i];
    for (size_t p = 0; p < entry.parameterCount; ++p) {
      // emplace leaves an existing range as it is, so first stays at the name's first pair and
      // count grows with the others: pairs at positions 1 and 2 give {1, 2}. This needs the pairs
      // of a name to be adjacent.
      auto inserted =
          names.emplace(entry.parameters[p].name, ParameterRange{p, 0});
      ++inserted.first->second.count;
    }
  }
}

const char **DefinitionIndex::subtypes(ANARIDataType type) const
{
  auto found = subtypeLists_.find(type);
  return found == subtypeLists_.end() ? emptySubtypeList : found->second;
}

const ObjectDefinition *DefinitionIndex::find(ANARIDataType type,
                                              const char *subtype) const
{
  auto plain = withoutSubtype_.find(type);
  if (plain != withoutSubtype_.end())
    return plain->second;
  if (!subtype)
    return nullptr;
  auto found = withSubtype_.find(SubtypeKey{type, subtype});
  return found == withSubtype_.end() ? nullptr : found->second;
}

const ParameterRange *DefinitionIndex::parameter(const ObjectDefinition &entry,
                                                 std::string_view name) const
{
  // Entries only come from objectDefinitions; anything else finds nothing.
  const std::less<const ObjectDefinition *> before;
  // std::less orders unrelated pointers too, which the built-in < does not guarantee; the
  // subtraction below is defined for entries of the array only.
  if (before(&entry, objectDefinitions) ||
      !before(&entry, objectDefinitions + objectDefinitionCount))
    return nullptr;
  const ParameterMap &names = parameters_[&entry - objectDefinitions];
  auto found = names.find(name);
  return found == names.end() ? nullptr : &found->second;
}

} // namespace definitions
} // namespace capture_device
