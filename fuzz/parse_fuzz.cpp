// The capture parser on any bytes: it accepts or refuses with a message,
// and what it accepts can be walked.

#include "CaptureModel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace model = anari::velcomp::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string text(reinterpret_cast<const char *>(data), size);
  model::Model parsed;
  std::string error;
  if (!model::parseCapture(text, parsed, error)) {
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
