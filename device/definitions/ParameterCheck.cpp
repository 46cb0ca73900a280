// The check of a recorded object against the definition tables. It never
// rejects anything; mismatches become warning texts.

#include "DefinitionIndex.h"
#include "Definitions.h"
#include "capture_text/TypeRows.h"
#include "capture_text/Warnings.h"
#include "valuetext/ValueText.h"

#include <algorithm>
#include <string_view>

namespace capture_device {

namespace {

using definitions::DefinitionIndex;
using definitions::ObjectDefinition;
using definitions::ParameterRange;

// Parameters that an extension gives every object of a type but that the
// definition tables hold for some subtypes only, or for none: the instance
// id of KHR_FRAME_CHANNEL_INSTANCE_ID, which the tables fold into the
// "transform" instance, and which a world takes for the surfaces and
// volumes it holds directly. Null-terminated.
constexpr ANARIParameter instanceIdOnly[] = {{"id", ANARI_UINT32},
                                             {nullptr, ANARI_UNKNOWN}};

const ANARIParameter *everyObjectParameters(ANARIDataType type)
{
  if (type == ANARI_INSTANCE || type == ANARI_WORLD)
    return instanceIdOnly;
  return nullptr;
}

// The allowed types of one name: its pairs in one or two lists of the
// tables, or else in the type's list of parameters of every object.
struct AllowedTypes
{
  const ObjectDefinition *lists[2];
  const ParameterRange *ranges[2];
  const ANARIParameter *everyObject; // consulted when both ranges are null
  const std::string *name;

  bool inTables() const { return ranges[0] || ranges[1]; }

  template <typename F> void forEach(F &&f) const
  {
    for (int l = 0; l < 2; ++l) {
      if (!ranges[l])
        continue;
      const ParameterRange &r = *ranges[l];
      for (size_t p = r.first; p < r.first + r.count; ++p)
        f(lists[l]->parameters[p].type);
    }
    if (inTables() || !everyObject)
      return;
    for (const ANARIParameter *p = everyObject; p->name; ++p) {
      if (*name == p->name)
        f(p->type);
    }
  }

  bool empty() const
  {
    bool any = false;
    forEach([&](ANARIDataType) { any = true; });
    return !any;
  }
};

std::string wrongTypeWarning(const std::string &id, const std::string &name,
                             ANARIDataType actual, const AllowedTypes &allowed)
{
  std::vector<std::string_view> expected;
  allowed.forEach(
      [&](ANARIDataType type) { expected.push_back(typeName(type)); });
  return capture_text::wrongTypeWarning(id, name, typeName(actual), expected);
}

bool inList(const char *const *list, const std::string &value)
{
  for (; *list; ++list) {
    if (value == *list)
      return true;
  }
  return false;
}

} // namespace

bool typeAccepts(ANARIDataType allowed, ANARIDataType actual)
{
  if (allowed == actual)
    return true;
  if (allowed == ANARI_OBJECT)
    return capture_text::isObjectTypeCode(uint32_t(actual));
  if (allowed == ANARI_ARRAY)
    return capture_text::isArrayTypeCode(uint32_t(actual));
  return false;
}

std::vector<std::string> checkObject(const std::string &id, ANARIDataType type,
                                     const std::string &subtype,
                                     const ParameterValues &params)
{
  std::vector<std::string> warnings;
  if (type == ANARI_RENDERER)
    return warnings;

  const DefinitionIndex &index = DefinitionIndex::instance();
  const char *const *subtypes = index.subtypes(type);
  bool subtypeKnown = false;
  if (subtypes[0]) {
    subtypeKnown = inList(subtypes, subtype);
    if (!subtypeKnown) {
      warnings.push_back(capture_text::unknownSubtypeWarning(id, subtype));
      return warnings;
    }
  }

  // A known subtype has no embedded zero bytes, so c_str() is exact.
  const bool ownList = subtypeKnown && !subtype.empty();
  const ObjectDefinition *primary =
      index.find(type, ownList ? subtype.c_str() : nullptr);
  // Parameters an extension adds to every subtype: the "default" camera
  // entry, the entry of the empty volume subtype.
  const ObjectDefinition *fallback = nullptr;
  if (subtypeKnown && subtype != "default")
    fallback = index.find(type, "default");
  if (!fallback && ownList)
    fallback = index.find(type, "");
  const ANARIParameter *everyObject = everyObjectParameters(type);
  if (!primary && !fallback && !everyObject)
    return warnings;

  // Checked in the given order; only the warnings are sorted by name, so a
  // clean object costs no allocation.
  std::vector<std::pair<const std::string *, std::string>> found;
  for (const auto &param : params) {
    const std::string &name = param.first;
    AllowedTypes allowed{
        {primary, fallback},
        {primary ? index.parameter(*primary, name) : nullptr,
         fallback ? index.parameter(*fallback, name) : nullptr},
        everyObject,
        &name};
    if (allowed.empty()) {
      found.emplace_back(&name,
                         capture_text::unknownParameterWarning(id, name));
      continue;
    }
    const ANARIDataType actual = param.second.type();
    bool matches = false;
    allowed.forEach(
        [&](ANARIDataType t) { matches |= typeAccepts(t, actual); });
    if (!matches)
      found.emplace_back(&name, wrongTypeWarning(id, name, actual, allowed));
  }

  std::stable_sort(
      found.begin(), found.end(),
      [](const auto &a, const auto &b) { return *a.first < *b.first; });
  warnings.reserve(found.size());
  for (auto &f : found)
    warnings.push_back(std::move(f.second));
  return warnings;
}

} // namespace capture_device
