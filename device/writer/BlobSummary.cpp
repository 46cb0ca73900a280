#include "BlobSummary.h"

#include "ComponentExtremes.h"
#include "capture_text/BlobName.h"
#include "valuetext/ValueText.h"

#include <anari/frontend/type_utility.h>

#include <cstdio>
#include <system_error>
#include <thread>

namespace capture_device {

namespace {

// Below this many bytes a thread costs more than the pass it would overlap.
constexpr uint64_t overlapThreshold = 1u << 20;

std::string extremesText(const Layout &layout, const uint8_t *data,
                         uint64_t count, uint64_t elementSize)
{
  if (layout.kind != Layout::Float && layout.kind != Layout::Int &&
      layout.kind != Layout::UInt)
    return {};
  const ComponentExtremes e =
      componentExtremes(layout, data, count, elementSize);
  std::string text = "  min ";
  text += tupleText(e.minimum.data(), e.minimum.size());
  text += "\n  max ";
  text += tupleText(e.maximum.data(), e.maximum.size());
  text += '\n';
  return text;
}

} // namespace

void summarizeBlob(BlobSummary &s, uint64_t count)
{
  const Layout layout = layoutOfType(s.elementType);
  const uint64_t elementSize = anariSizeOf(s.elementType);
  const uint64_t bytes = count * elementSize;
  if (bytes < overlapThreshold) {
    s.extremesText = extremesText(layout, s.data, count, elementSize);
    s.name = capture_text::blobName(uint32_t(s.elementType), s.sizes,
                                    s.dimensions, s.data, bytes);
    return;
  }
  // The hash is one chain of multiplications and cannot be split; the
  // extremes run beside it on the same bytes.
  std::thread extremes;
  try {
    extremes = std::thread([&] {
      s.extremesText = extremesText(layout, s.data, count, elementSize);
    });
  } catch (const std::system_error &) {
    s.extremesText = extremesText(layout, s.data, count, elementSize);
  }
  s.name = capture_text::blobName(uint32_t(s.elementType), s.sizes,
                                  s.dimensions, s.data, bytes);
  if (extremes.joinable())
    extremes.join();
}

} // namespace capture_device
