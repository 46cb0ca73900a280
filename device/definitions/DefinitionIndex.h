#pragma once

// Hash indexes over the static definition tables, built once on first use
// (thread-safe static initialization), so that a lookup costs a few hash
// probes however many entries and parameters there are.

#include "DefinitionTables.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace capture_device {
namespace definitions {

// The adjacent (name, type) pairs of one parameter name in an entry's list.
struct ParameterRange
{
  size_t first;
  size_t count;
};

class DefinitionIndex
{
public:
  static const DefinitionIndex &instance();

  // The subtype list of a type; the empty list for types without subtypes.
  const char **subtypes(ANARIDataType type) const;

  // The entry for (type, subtype): a type without subtypes ignores the
  // subtype; for the others a null subtype finds nothing.
  const ObjectDefinition *find(ANARIDataType type, const char *subtype) const;

  // The pairs of a parameter name in the entry's list, or null.
  const ParameterRange *parameter(const ObjectDefinition &entry,
                                  std::string_view name) const;

private:
  DefinitionIndex();

  // ANARIDataType is a class in C++; the maps key by its code.
  struct SubtypeKey
  {
    int type;
    std::string_view subtype;
    bool operator==(const SubtypeKey &o) const
    {
      return type == o.type && subtype == o.subtype;
    }
  };
  struct SubtypeKeyHash
  {
    size_t operator()(const SubtypeKey &k) const
    {
      return std::hash<std::string_view>()(k.subtype) * 31u +
             static_cast<size_t>(k.type);
    }
  };
  using ParameterMap = std::unordered_map<std::string_view, ParameterRange>;

  std::unordered_map<int, const char **> subtypeLists_;
  std::unordered_map<int, const ObjectDefinition *> withoutSubtype_;
  std::unordered_map<SubtypeKey, const ObjectDefinition *, SubtypeKeyHash>
      withSubtype_;
  // Indexed like objectDefinitions.
  std::vector<ParameterMap> parameters_;
};

} // namespace definitions
} // namespace capture_device
