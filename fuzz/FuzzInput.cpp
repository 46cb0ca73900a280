/*
 * Turns a byte string into a capture directory on disk. writeReplayInput takes the low bit of the
 * first byte as a mode and cuts the rest into sections, of which the first is the capture text and
 * the second the payload for its blobs. In one mode withFittedBlobs sizes and renames the blobs to
 * suit the blocks that use them; in the other rawBlobs stores the payload unchanged under the
 * names in the text. writeCapture then replaces the directory with the result.
 */
#include "FuzzInput.h"

#include "CaptureModel.h"
#include "capture_text/BlobName.h"
#include "capture_text/ValueCodec.h"

#include <anari/frontend/type_utility.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include <stdlib.h>

namespace capture_fuzz {

namespace {

namespace fs = std::filesystem;
namespace model = anari::velcomp::detail;

// Larger blobs would only slow each run down.
constexpr uint64_t kMaxFittedBytes = uint64_t(1) << 16;

bool typeCode(std::string_view name, uint32_t &code)
{
  const capture_text::TypeInfo *info = capture_text::typeNamed(name);
  if (!info || info->code == 0) // ANARI_UNKNOWN has no size
    return false;
  code = info->code;
  return true;
}

uint32_t dimensionsOf(std::string_view blockType)
{
  if (blockType == "array1d")
    return 1;
  if (blockType == "array2d")
    return 2;
  return blockType == "array3d" ? 3 : 0;
}

// The bytes an array block needs, with its type code and sizes; false when
// they cannot be told or are too many.
bool neededBytes(const model::Block &block, uint32_t &code, uint64_t *sizes,
                 uint32_t &dimensions, uint64_t &bytes)
{
  const model::Entry *type = block.find("elementType");
  const model::Entry *dims = block.find("dimensions");
  dimensions = dimensionsOf(block.type);
  if (type == nullptr || dims == nullptr || dimensions == 0 ||
      !typeCode(type->value, code))
    return false;
  const std::vector<std::string> parts = model::splitTuple(dims->value);
  if (parts.size() != dimensions)
    return false;
  bytes = anariSizeOf(static_cast<ANARIDataType>(code));
  for (uint32_t i = 0; i < dimensions; ++i) {
    const std::string &p = parts[i];
    // The whole part must be a number: 4x leaves a rest and -1 does not parse as unsigned, so both
    // are refused.
    const auto [end, ec] =
        std::from_chars(p.data(), p.data() + p.size(), sizes[i]);
    // Dividing first keeps the product from overflowing: with 12 bytes so far and a size of 6000,
    // 65536 / 6000 is 10, so the block is refused. A zero size skips the division and makes the
    // total 0.
    if (ec != std::errc() || end != p.data() + p.size() ||
        (sizes[i] != 0 && bytes > kMaxFittedBytes / sizes[i]))
      return false;
    bytes *= sizes[i];
  }
  return true;
}

} // namespace

// The result holds at least one view, possibly empty, so a caller can rely on parts[0]; the views
// point into the input's bytes and must not outlive them.
std::vector<std::string_view> sections(std::string_view input)
{
  std::vector<std::string_view> parts;
  size_t from = 0;
  for (size_t at; (at = input.find(kSection, from)) != std::string_view::npos;
       from = at + 1)
    parts.push_back(input.substr(from, at - from));
  parts.push_back(input.substr(from));
  return parts;
}

std::string withFittedBlobs(const std::string &text, std::string_view payload,
                            Blobs &blobs)
{
  model::Model parsed;
  std::string error;
  if (!model::parseCapture(text, parsed, error))
    return text;
  // (offset, length, new name) of each blob name in the text.
  std::vector<std::tuple<size_t, size_t, std::string>> renames;
  for (const auto &[id, block] : parsed.objects) {
    const model::Entry *blob = block.find("blob");
    uint32_t code = 0, dimensions = 0;
    uint64_t sizes[3] = {0, 0, 0}, bytes = 0;
    if (blob == nullptr || !neededBytes(block, code, sizes, dimensions, bytes))
      continue;
    const auto at = reinterpret_cast<uintptr_t>(blob->value.data());
    const auto begin = reinterpret_cast<uintptr_t>(text.data());
    if (at < begin || at + blob->value.size() > begin + text.size())
      continue; // not a view of this text
    const size_t offset = size_t(at - begin);
    // The payload repeats to fill the blob: ab over 5 bytes gives ababa. Without a payload the
    // bytes stay 0.
    std::vector<uint8_t> content(bytes);
    for (uint64_t i = 0; i < bytes && !payload.empty(); ++i)
      content[i] = uint8_t(payload[i % payload.size()]);
    std::string name =
        capture_text::blobName(code, sizes, dimensions, content.data(), bytes);
    blobs[name] = std::move(content);
    renames.emplace_back(offset, blob->value.size(), std::move(name));
  }
  // Replacing from the last offset to the first keeps the earlier offsets valid when a new name
  // differs in length.
  std::sort(renames.begin(), renames.end());
  std::string fitted = text;
  for (auto r = renames.rbegin(); r != renames.rend(); ++r)
    fitted.replace(std::get<0>(*r), std::get<1>(*r), std::get<2>(*r));
  return fitted;
}

void rawBlobs(const std::string &text, std::string_view payload, Blobs &blobs)
{
  const std::string_view key = "blob ";
  for (size_t at = text.find(key); at != std::string::npos;
       at = text.find(key, at + 1)) {
    const size_t begin = at + key.size();
    const size_t end = text.find_first_of(" \t\r\n", begin);
    const std::string name = text.substr(begin, end - begin);
    if (capture_text::isBlobName(name))
      blobs[name].assign(payload.begin(), payload.end());
  }
}

ScratchDir::ScratchDir()
{
  std::string pattern =
      (fs::temp_directory_path() / "anari-capture-fuzz-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create a scratch directory");
  m_path = pattern;
}

ScratchDir::~ScratchDir()
{
  // Passing an error code makes remove_all report a failure there instead of throwing out of the
  // destructor.
  std::error_code ec;
  fs::remove_all(m_path, ec);
}

fs::path writeCapture(const fs::path &dir, const std::string &text,
                      const Blobs &blobs)
{
  // Clearing the directory keeps blobs of an earlier input from being found by this one.
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "blobs");
  for (const auto &[name, bytes] : blobs) {
    std::ofstream out(dir / "blobs" / (name + ".bin"), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              std::streamsize(bytes.size()));
  }
  const fs::path path = dir / "frame0000_render0000.capture";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

fs::path writeReplayInput(const uint8_t *data, size_t size, const fs::path &dir)
{
  const bool raw = size > 0 && (data[0] & 1) != 0;
  // The comparison adds 1 only if there is a mode byte, so empty input gives an empty text and the
  // size cannot wrap below 0.
  const auto parts = sections(std::string_view(
      reinterpret_cast<const char *>(data) + (size > 0), size - (size > 0)));
  const std::string_view payload = parts.size() > 1 ? parts[1] : "";
  Blobs blobs;
  std::string text(parts[0]);
  if (raw)
    rawBlobs(text, payload, blobs);
  else
    text = withFittedBlobs(text, payload, blobs);
  return writeCapture(dir, text, blobs);
}

} // namespace capture_fuzz
