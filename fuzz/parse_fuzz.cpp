// The capture parser on any bytes: it accepts or refuses with a message,
// what it accepts can be walked, and reading the bytes in pieces at once
// gives the same model or message.

#include "CaptureModel.h"
#include "ParserPieces.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace model = anari::velcomp::detail;

namespace {

// The blocks of a model by their place in the text.
bool sameBlock(const model::Block &x, const model::Block &y)
{
  if (x.id.data() != y.id.data() || x.id.size() != y.id.size() ||
      x.entries.size() != y.entries.size())
    return false;
  for (size_t i = 0; i < x.entries.size(); ++i) {
    const model::Entry &a = x.entries[i], &b = y.entries[i];
    if (a.value.data() != b.value.data() || a.value.size() != b.value.size() ||
        a.items.size() != b.items.size())
      return false;
  }
  return true;
}

// The text read in 2 to 4 pieces, against the model or message of one.
void checkPieces(const std::string &text, const model::Model &whole, bool ok,
                 const std::string &wholeError)
{
  model::Model parsed;
  std::string error;
  const size_t pieces = 2 + text.size() % 3;
  if (model::parseCaptureInPieces(text, parsed, error, pieces) != ok ||
      error != wholeError)
    std::abort();
  if (!ok)
    return;
  if (parsed.objects.size() != whole.objects.size() ||
      parsed.frameId.data() != whole.frameId.data() ||
      parsed.hasCalls != whole.hasCalls ||
      !sameBlock(parsed.calls, whole.calls) ||
      !sameBlock(parsed.device, whole.device) ||
      !sameBlock(parsed.warnings, whole.warnings))
    std::abort();
  for (size_t i = 0; i < whole.objects.size(); ++i) {
    if (!sameBlock(parsed.objects.byIndex(i), whole.objects.byIndex(i)))
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string text(reinterpret_cast<const char *>(data), size);
  model::Model parsed;
  std::string error;
  const bool ok = model::parseCapture(text, parsed, error);
  checkPieces(text, parsed, ok, error);
  if (!ok) {
    if (error.empty())
      std::abort(); // a refusal always says why
    return 0;
  }
  // Touch every text of the model, so that a view outside the text shows.
  size_t bytes = parsed.frameId.size();
  for (const auto &[id, block] : parsed.objects) {
    bytes += id.size() + block.type.size() + block.subtype.size();
    for (const model::Entry &e : block.entries) {
      bytes += e.name.size() + e.type.size() + e.value.size();
      for (const auto &item : e.items)
        bytes += item.size() + (item.empty() ? 0 : uint8_t(item[0]));
      if (!e.value.empty())
        bytes += uint8_t(e.value.back());
    }
  }
  return bytes == SIZE_MAX ? 1 : 0;
}
