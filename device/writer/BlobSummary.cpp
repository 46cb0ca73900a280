#include "BlobSummary.h"

#include "ComponentExtremes.h"
#include "capture_text/BlobName.h"
#include "frame/AtomicFile.h"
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

void summarizeBlob(BlobSummary &s, uint64_t count, std::vector<uint8_t> *copy,
                   DraftFile *file)
{
  const Layout layout = layoutOfType(s.elementType);
  const uint64_t elementSize = anariSizeOf(s.elementType);
  const uint64_t bytes = count * elementSize;
  // The passes that can run beside the hash, each on a thread of its own
  // for a large array: the extremes, the copy and the file.
  auto extremes = [&] {
    s.extremesText = extremesText(layout, s.data, count, elementSize);
  };
  auto copyBytes = [&] {
    if (copy)
      copy->assign(s.data, s.data + bytes);
  };
  // A draft that cannot be written is left out: the blob's file is then
  // written from its bytes later, where a failure is reported.
  auto writeFile = [&] {
    if (file)
      file->write(s.data, bytes);
  };
  std::thread extremesThread;
  std::thread copyThread;
  std::thread fileThread;
  if (bytes >= overlapThreshold) {
    try {
      extremesThread = std::thread(extremes);
      if (copy)
        copyThread = std::thread(copyBytes);
      if (file)
        fileThread = std::thread(writeFile);
    } catch (const std::system_error &) {
    }
  }
  // The hash is one chain of multiplications and cannot be split.
  s.name = capture_text::blobName(uint32_t(s.elementType), s.sizes,
                                  s.dimensions, s.data, bytes);
  if (extremesThread.joinable())
    extremesThread.join();
  else
    extremes();
  if (copyThread.joinable())
    copyThread.join();
  else
    copyBytes();
  if (fileThread.joinable())
    fileThread.join();
  else
    writeFile();
}

} // namespace capture_device
