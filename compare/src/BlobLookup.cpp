#include "BlobLookup.h"

#include "InvalidCapture.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace anari::velcomp {

namespace {

const char *sideName(int side)
{
  return side == 0 ? "expected" : "actual";
}

[[noreturn]] void throwWrongSize(const std::string &name, uint64_t size,
                                 std::optional<uint64_t> needed)
{
  if (!needed) {
    throw InvalidCapture(
        "the blob '" + name + "' has " + std::to_string(size) +
        " bytes, far fewer than the dimensions of its array need");
  }
  throw InvalidCapture("the blob '" + name + "' has " + std::to_string(size) +
                       " bytes, not the " + std::to_string(*needed) +
                       " its array needs");
}

// The file of a blob that is not supplied: its path and size.
struct BlobFile
{
  std::filesystem::path path;
  uint64_t size{0};
  std::string missing; // the error text of a missing blob
};

BlobFile findBlobFile(const Capture &capture, int side, const std::string &name)
{
  const std::string missing = "the blob '" + name + "' of the " +
                              sideName(side) + " capture is missing";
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

BlobBytes::BlobBytes(const std::vector<uint8_t> *supplied)
    : m_supplied(supplied), m_size(supplied->size())
{
}

BlobBytes::BlobBytes(std::ifstream file, uint64_t size, std::string name)
    : m_size(size), m_name(std::move(name)),
      m_file(std::make_unique<std::ifstream>(std::move(file)))
{
}

const uint8_t *BlobBytes::bytesAt(uint64_t offset, uint64_t length) const
{
  if (m_supplied)
    return m_supplied->data() + offset;
  if (offset >= m_blockOffset &&
      offset + length <= m_blockOffset + m_block.size())
    return m_block.data() + (offset - m_blockOffset);

  const uint64_t wanted =
      std::min(std::max(length, kBlockBytes), m_size - offset);
  m_block.resize(size_t(wanted));
  m_blockOffset = offset;
  m_file->clear();
  m_file->seekg(std::streamoff(offset));
  m_file->read(reinterpret_cast<char *>(m_block.data()),
               std::streamsize(wanted));
  const uint64_t got = *m_file ? wanted : uint64_t(m_file->gcount());
  if (got != wanted) {
    // The file shrank under us; report what was there to read.
    m_block.clear();
    throwWrongSize(m_name, offset + got, m_size);
  }
  return m_block.data();
}

BlobBytes loadBlob(const Capture &capture, int side, const std::string &name,
                   std::optional<uint64_t> neededBytes)
{
  const auto found = capture.blobs.find(name);
  if (found != capture.blobs.end()) {
    if (!neededBytes || found->second.size() != *neededBytes)
      throwWrongSize(name, found->second.size(), neededBytes);
    return BlobBytes(&found->second);
  }
  const BlobFile file = findBlobFile(capture, side, name);
  if (!neededBytes || file.size != *neededBytes)
    throwWrongSize(name, file.size, neededBytes);
  std::ifstream in(file.path, std::ios::in | std::ios::binary);
  if (!in)
    throw InvalidCapture(file.missing);
  return BlobBytes(std::move(in), file.size, name);
}

void requireBlob(const Capture &capture, int side, const std::string &name)
{
  if (capture.blobs.find(name) == capture.blobs.end())
    findBlobFile(capture, side, name);
}

} // namespace anari::velcomp
