// The frame's properties: the last capture in memory, its blob list and
// blob bytes, its picture, and the render duration.

#include "frame/Frame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace capture_device {

namespace {

// The trailing dot keeps "capture.blobs" out of this prefix, so the list of names and a single
// blob remain separate queries.
constexpr std::string_view blobPrefix = "capture.blob.";
constexpr std::string_view sizeSuffix = ".size";

bool endsWith(std::string_view text, std::string_view suffix)
{
  // The length is compared first because the subtraction would wrap for a text shorter than
  // suffix, and compare throws on a start beyond the end.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
  // compare cuts the count to the text's length, so a shorter text just compares unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Scalars are written only into memory that can hold them.
template <typename T> bool writeScalar(T value, void *memory, uint64_t size)
{
  if (!memory || size < sizeof(T))
    return false;
  std::memcpy(memory, &value, sizeof(T));
  return true;
}

// The first count bytes of the file at path; false when they cannot be read.
bool readFileStart(const std::string &path, void *memory, uint64_t count)
{
  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return false;
  // With items of one byte the result is a byte count, so a file shorter than count gives false,
  // though memory may already hold its start.
  const size_t read = std::fread(memory, 1, count, file);
  std::fclose(file);
  return read == count;
}

} // namespace

// Answers two queries about text: the text itself, cut to fit and zero-terminated, and its size
// with the terminator. For "abc" the size is 4, and a buffer of 3 bytes receives "ab" and a zero.
bool Frame::stringProperty(const std::string &text,
                           std::string_view propertyName,
                           std::string_view queriedName, ANARIDataType type,
                           void *memory, uint64_t size)
{
  if (queriedName == propertyName && type == ANARI_STRING) {
    // Settled before size - 1 is computed below, which would wrap for 0.
    if (size == 0)
      return true;
    if (!memory)
      return false;
    std::memset(memory, 0, size);
    std::memcpy(memory, text.data(), std::min<uint64_t>(size - 1, text.size()));
    return true;
  }
  // The equal length leaves no room between name and suffix; without it "capture.other.size" would
  // pass for the size of "capture".
  if (type == ANARI_UINT64 &&
      queriedName.size() == propertyName.size() + sizeSuffix.size() &&
      startsWith(queriedName, propertyName) &&
      endsWith(queriedName, sizeSuffix))
    return writeScalar<uint64_t>(text.size() + 1, memory, size);
  return false;
}

std::string Frame::blobNamesText() const
{
  std::string text;
  for (const auto &blob : blobs) {
    text += blob.first;
    text += '\n';
  }
  return text;
}

bool Frame::blobProperty(std::string_view name, ANARIDataType type,
                         void *memory, uint64_t size) const
{
  // Relies on getProperty having matched the prefix.
  std::string_view blobName = name.substr(blobPrefix.size());
  const bool askedForSize = endsWith(blobName, sizeSuffix);
  if (askedForSize)
    blobName.remove_suffix(sizeSuffix.size());

  const auto found = blobs.find(std::string(blobName));
  if (found == blobs.end())
    return false;
  const KeptBlob &blob = found->second;

  if (askedForSize)
    return type == ANARI_UINT64 &&
           writeScalar<uint64_t>(blob.size, memory, size);
  if (type != ANARI_STRING)
    return false;
  // A short buffer gets the first bytes and still succeeds: 4 bytes of a 10-byte blob, with no
  // terminator added.
  const uint64_t count = std::min<uint64_t>(blob.size, size);
  if (count == 0)
    return true;
  if (!memory)
    return false;
  // An empty path means the bytes are still in memory; writeCaptureFiles sets it once the blob has
  // its file.
  if (blob.path.empty()) {
    if (blob.bytes.size() < count)
      return false; // the render that took it failed
    std::memcpy(memory, blob.bytes.data(), count);
    return true;
  }
  return readFileStart(blob.path, memory, count);
}

bool Frame::bytesProperty(const std::vector<uint8_t> &bytes,
                          std::string_view propertyName, std::string_view name,
                          ANARIDataType type, void *memory, uint64_t size) const
{
  if (name == propertyName) {
    if (type != ANARI_STRING)
      return false;
    const uint64_t count = std::min<uint64_t>(bytes.size(), size);
    // Null memory is refused only when there are bytes to copy, so an empty picture can be queried
    // without a buffer.
    if (count != 0 && !memory)
      return false;
    if (count != 0)
      std::memcpy(memory, bytes.data(), count);
    return true;
  }
  if (name.size() == propertyName.size() + sizeSuffix.size() &&
      startsWith(name, propertyName) && endsWith(name, sizeSuffix))
    return type == ANARI_UINT64 &&
           writeScalar<uint64_t>(bytes.size(), memory, size);
  return false;
}

bool Frame::getProperty(const std::string_view &name, ANARIDataType type,
                        void *memory, uint64_t size, uint32_t)
{
  // The duration reads as 0 whatever the render took.
  if (name == "duration")
    return type == ANARI_FLOAT32 && writeScalar<float>(0.f, memory, size);
  // The longer prefixes are tested before the plain "capture" at the end. A name that matches a
  // prefix but no property there, such as "capture.imagery", gives false without trying the rest.
  if (startsWith(name, blobPrefix))
    return blobProperty(name, type, memory, size);
  if (startsWith(name, "capture.image"))
    return bytesProperty(captureImage, "capture.image", name, type, memory,
                         size);
  if (startsWith(name, "capture.blobs"))
    return stringProperty(blobNamesText(), "capture.blobs", name, type, memory,
                          size);
  return stringProperty(captureText, "capture", name, type, memory, size);
}

} // namespace capture_device
