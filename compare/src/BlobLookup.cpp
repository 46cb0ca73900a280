/*
 * Finds a blob by name, first among the bytes a capture holds in memory, then as a file in its
 * blob directory, and checks its size or its hash. Loading, requiring and verifying take the same
 * route, so a supplied blob wins over a file, and only the file route checks the form of the name.
 * The byte count that loading and requiring compare with is worked out beforehand by blobBytesFor.
 * A loaded blob then hands out its bytes through bytesAt, which reads a file block by block as
 * offsets are asked for.
 */
#include "BlobLookup.h"

#include "Elements.h"
#include "InvalidCapture.h"

#include "capture_text/ValueCodec.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <utility>

namespace anari::velcomp {

namespace {

const char *sideName(int side)
{
  return side == 0 ? "expected" : "actual";
}

std::string blobOf(const std::string &name, int side)
{
  return "the blob '" + name + "' of the " + sideName(side) + " capture";
}

[[noreturn]] void throwWrongSize(const std::string &name, int side,
                                 uint64_t size, std::optional<uint64_t> needed)
{
  // Without a needed size there is no number to print: the product went past 64 bits, so whatever
  // size the blob has is too small.
  if (!needed) {
    throw InvalidCapture(
        blobOf(name, side) + " has " + std::to_string(size) +
        " bytes, far fewer than the dimensions of its array need");
  }
  throw InvalidCapture(blobOf(name, side) + " has " + std::to_string(size) +
                       " bytes, not the " + std::to_string(*needed) +
                       " its array needs");
}

// The file of a blob that is not supplied: its path and size.
struct BlobFile
{
  std::filesystem::path path;
  uint64_t size{0};
  // Kept so that a caller whose open fails after the file was found reports the same error.
  std::string missing; // the error text of a missing blob
};

BlobFile findBlobFile(const Capture &capture, int side, const std::string &name)
{
  const std::string missing = blobOf(name, side) + " is missing";
  // An empty directory would make the path below relative to the working directory.
  if (capture.blobDir.empty())
    throw InvalidCapture(missing);
  // The name comes from the capture file; anything but a device-written name
  // could lead outside the blob directory and is never opened.
  if (!isBlobName(name)) {
    throw InvalidCapture("the " + std::string(sideName(side)) +
                         " capture names the blob '" + name +
                         "', which is not 16 lower-case hexadecimal digits");
  }

  BlobFile file;
  file.missing = missing;
  file.path = std::filesystem::path(capture.blobDir) / (name + ".bin");
  // With an error code the filesystem calls do not throw, so their failures also end as
  // InvalidCapture.
  std::error_code error;
  // Only regular files: a directory or a pipe under a blob's name is no blob.
  if (!std::filesystem::is_regular_file(file.path, error))
    throw InvalidCapture(missing);
  const uintmax_t size = std::filesystem::file_size(file.path, error);
  if (error)
    throw InvalidCapture(missing);
  file.size = uint64_t(size);
  return file;
}

} // namespace

// The vector must not be null and must outlive this object unchanged, since only its address is
// kept.
BlobBytes::BlobBytes(const std::vector<uint8_t> *supplied)
    : m_supplied(supplied), m_size(supplied->size())
{
}

BlobBytes::BlobBytes(std::ifstream file, uint64_t size, std::string name,
                     int side)
    : m_size(size), m_name(std::move(name)), m_side(side),
      m_file(std::make_unique<std::ifstream>(std::move(file)))
{
}

const uint8_t *BlobBytes::bytesAt(uint64_t offset, uint64_t length) const
{
  if (m_supplied)
    return m_supplied->data() + offset;
  // The whole range must lie in the block. With a block of 1048576 bytes at 0, 16 bytes at 1048568
  // end at 1048584, so a new block is read from 1048568.
  if (offset >= m_blockOffset &&
      offset + length <= m_blockOffset + m_block.size())
    return m_block.data() + (offset - m_blockOffset);

  // At least the asked length, normally a full block, cut at the blob's end: for 1500000 bytes,
  // offset 1048576 leaves 451424. An offset past the end would wrap around here.
  const uint64_t wanted =
      std::min(std::max(length, kBlockBytes), m_size - offset);
  m_block.resize(size_t(wanted));
  m_blockOffset = offset;
  // A short read leaves the stream failed, and seekg does nothing on a failed stream.
  m_file->clear();
  m_file->seekg(std::streamoff(offset));
  m_file->read(reinterpret_cast<char *>(m_block.data()),
               std::streamsize(wanted));
  const uint64_t got = *m_file ? wanted : uint64_t(m_file->gcount());
  // The block is emptied before throwing, so that a later call cannot be served from its partly
  // filled bytes.
  if (got != wanted) {
    // The file shrank under us; report what was there to read.
    m_block.clear();
    throwWrongSize(m_name, m_side, offset + got, m_size);
  }
  return m_block.data();
}

BlobBytes loadBlob(const Capture &capture, int side, const std::string &name,
                   std::optional<uint64_t> neededBytes)
{
  const auto found = capture.blobs.find(name);
  if (found != capture.blobs.end()) {
    // A missing needed size refuses the blob whatever its size.
    if (!neededBytes || found->second.size() != *neededBytes)
      throwWrongSize(name, side, found->second.size(), neededBytes);
    return BlobBytes(&found->second);
  }
  const BlobFile file = findBlobFile(capture, side, name);
  if (!neededBytes || file.size != *neededBytes)
    throwWrongSize(name, side, file.size, neededBytes);
  std::ifstream in(file.path, std::ios::in | std::ios::binary);
  if (!in)
    throw InvalidCapture(file.missing);
  return BlobBytes(std::move(in), file.size, name, side);
}

void requireBlob(const Capture &capture, int side, const std::string &name,
                 std::optional<uint64_t> neededBytes, bool checkSize)
{
  const auto found = capture.blobs.find(name);
  // Looking for the file throws for a missing or misnamed blob, so those errors come even when
  // checkSize is false.
  const uint64_t size = found != capture.blobs.end()
                            ? uint64_t(found->second.size())
                            : findBlobFile(capture, side, name).size;
  if (checkSize && (!neededBytes || size != *neededBytes))
    throwWrongSize(name, side, size, neededBytes);
}

bool hasElementSize(std::string_view elementType)
{
  const ElementLayout layout = elementLayoutOf(elementType);
  // Opaque types pass without a layout because blobBytesFor gives them a fixed width.
  return layout.opaque || layout.layout.kind != detail::Layout::Other;
}

std::optional<uint64_t> blobBytesFor(std::string_view elementType,
                                     std::optional<uint64_t> count)
{
  // Pointers and handles as the device writes them on the 64-bit hosts it
  // runs on.
  constexpr uint64_t kOpaqueBytes = 8;
  const ElementLayout layout = elementLayoutOf(elementType);
  const uint64_t components = layout.opaque ? 1 : layout.layout.components;
  const uint64_t width =
      layout.opaque ? kOpaqueBytes : layout.layout.componentBytes;
  // Dividing first finds an overflow before it happens; the test for zero keeps a type without a
  // width from dividing by zero.
  if (!count || (width != 0 && components > UINT64_MAX / width))
    return std::nullopt;
  const uint64_t perElement = components * width;
  // Three components of 4 bytes make 12 per element, so 10 elements need 120 bytes and counts
  // above UINT64_MAX / 12 give no value.
  if (perElement != 0 && *count > UINT64_MAX / perElement)
    return std::nullopt;
  return *count * perElement;
}

namespace {

// The sizes of a "dimensions" value, each item plain decimal digits.
bool readSizes(std::string_view dimensions, std::vector<uint64_t> &sizes)
{
  std::vector<std::string_view> items;
  detail::splitTuple(dimensions, items);
  for (std::string_view item : items) {
    uint64_t size = 0;
    const auto [end, error] =
        std::from_chars(item.data(), item.data() + item.size(), size);
    // The number must use up the whole item: "4x" stops at the x and is refused, as is a number
    // beyond 64 bits.
    if (error != std::errc() || end != item.data() + item.size() ||
        item.empty() || item[0] == '-' || item[0] == '+')
      return false;
    sizes.push_back(size);
  }
  return true;
}

} // namespace

void verifyBlob(const Capture &capture, int side, const std::string &name,
                std::string_view elementType, std::string_view dimensions)
{
  const capture_text::TypeInfo *type = capture_text::typeNamed(elementType);
  // An unknown type name and a type whose code is 0 are refused alike.
  const uint32_t code = type ? type->code : 0;
  if (code == 0) {
    throw InvalidCapture(blobOf(name, side) +
                         " cannot be verified: its element type '" +
                         std::string(elementType) + "' has no known code");
  }
  std::vector<uint64_t> sizes;
  if (!readSizes(dimensions, sizes)) {
    throw InvalidCapture(blobOf(name, side) +
                         " cannot be verified: its dimensions '" +
                         std::string(dimensions) + "' are not sizes");
  }
  // The type code and sizes go in ahead of the bytes, which must follow in file order.
  capture_text::BlobNameHash hash(code, sizes.data(), uint32_t(sizes.size()));
  const auto found = capture.blobs.find(name);
  if (found != capture.blobs.end()) {
    hash.add(found->second.data(), found->second.size());
  } else {
    const BlobFile file = findBlobFile(capture, side, name);
    std::ifstream in(file.path, std::ios::in | std::ios::binary);
    if (!in)
      throw InvalidCapture(file.missing);
    std::vector<char> block(static_cast<size_t>(BlobBytes::kBlockBytes));
    // The last, partial read fails but still has bytes to hash. A file of 1500000 bytes gives
    // 1048576, then 451424, then 0, which ends the loop.
    while (in.read(block.data(), std::streamsize(block.size())) ||
           in.gcount() > 0)
      hash.add(block.data(), uint64_t(in.gcount()));
    // Tells a read error from the normal end of the file; otherwise the hash of a part would be
    // reported as a mismatch.
    if (in.bad())
      throw InvalidCapture(file.missing);
  }
  const std::string held = hash.name();
  if (held != name) {
    throw InvalidCapture(blobOf(name, side) +
                         " does not hold what its name says: its bytes hash "
                         "to '" +
                         held + "'");
  }
}

} // namespace anari::velcomp
