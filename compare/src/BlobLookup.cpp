#include "BlobLookup.h"

#include "InvalidCapture.h"

#include <filesystem>
#include <fstream>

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

} // namespace

bool isBlobName(const std::string &name)
{
  if (name.size() != 16)
    return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

BlobBytes loadBlob(const Capture &capture, int side, const std::string &name,
                   std::optional<uint64_t> neededBytes)
{
  BlobBytes blob;
  const auto found = capture.blobs.find(name);
  if (found != capture.blobs.end()) {
    blob.supplied = &found->second;
    if (!neededBytes || blob.size() != *neededBytes)
      throwWrongSize(name, blob.size(), neededBytes);
    return blob;
  }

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

  const std::filesystem::path path =
      std::filesystem::path(capture.blobDir) / (name + ".bin");
  std::error_code error;
  // Only regular files: a directory or a pipe under a blob's name is no blob.
  if (!std::filesystem::is_regular_file(path, error))
    throw InvalidCapture(missing);
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error)
    throw InvalidCapture(missing);
  if (!neededBytes || size != *neededBytes)
    throwWrongSize(name, size, neededBytes);

  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in)
    throw InvalidCapture(missing);
  blob.owned.resize(size_t(size));
  in.read(reinterpret_cast<char *>(blob.owned.data()), std::streamsize(size));
  if (uint64_t(in.gcount()) != size) {
    // The file changed under us; report what was there to read.
    throwWrongSize(name, uint64_t(in.gcount()), neededBytes);
  }
  return blob;
}

} // namespace anari::velcomp
