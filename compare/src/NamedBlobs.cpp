#include "NamedBlobs.h"

#include "BlobLookup.h"

#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace anari::velcomp {

namespace {

std::string_view fieldOf(const detail::Block &block, std::string_view name)
{
  const detail::Entry *entry = block.find(name);
  return entry ? std::string_view(entry->value) : std::string_view();
}

} // namespace

void checkNamedBlobs(const Capture &capture, int side,
                     const detail::Model &model, bool verify)
{
  // Arrays that share a blob usually share its type and dimensions too: each
  // combination is checked once.
  using Use = std::tuple<std::string_view, std::string_view, std::string_view>;
  std::set<Use> checked;
  const detail::ObjectMap &objects = model.objects;
  for (size_t i = 0; i < objects.size(); ++i) {
    const detail::Block &block = objects.byIndex(i);
    if (!block.isArray())
      continue;
    const detail::Entry *blob = block.find("blob");
    if (!blob)
      continue;
    const std::string_view type = fieldOf(block, "elementType");
    const std::string_view dimensions = fieldOf(block, "dimensions");
    if (!checked.emplace(blob->value, type, dimensions).second)
      continue;
    const std::string name(blob->value);
    // The element size of a type the capture cannot name (ANARI_UNKNOWN)
    // is not known here: such a blob only has to be there.
    if (hasElementSize(type))
      requireBlob(capture, side, name,
                  blobBytesFor(type, detail::elementCountOf(dimensions)));
    else
      requireBlob(capture, side, name, std::nullopt, false);
    if (verify)
      verifyBlob(capture, side, name, type, dimensions);
  }
}

} // namespace anari::velcomp
