#include "BlobFile.h"

#include "capture_text/BlobName.h"

#include <filesystem>
#include <fstream>

namespace capture_replay {

namespace fs = std::filesystem;

bool blobMatchesName(const ArrayData &array, const std::vector<uint8_t> &bytes)
{
  return capture_text::blobName(static_cast<uint32_t>(array.elementType),
                                array.sizes, array.dimensions, bytes.data(),
                                bytes.size()) == array.blobName;
}

std::shared_ptr<const std::vector<uint8_t>>
readVerifiedBlob(const std::string &blobDir, const ArrayData &array,
                 uint64_t neededBytes, std::string &error)
{
  const std::string path =
      (fs::path(blobDir) / (array.blobName + ".bin")).string();
  std::error_code ec;
  // Only a regular file: a directory, a device or a pipe is not a blob.
  if (!fs::is_regular_file(path, ec)) {
    error = "the blob file '" + path + "' is missing";
    return nullptr;
  }
  const uintmax_t size = fs::file_size(path, ec);
  if (ec || size != neededBytes) {
    error = "the blob file '" + path + "' has " +
            (ec ? std::string("an unknown number of") : std::to_string(size)) +
            " bytes, not the " + std::to_string(neededBytes) +
            " its array needs";
    return nullptr;
  }
  auto bytes = std::make_shared<std::vector<uint8_t>>(neededBytes);
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char *>(bytes->data()),
               static_cast<std::streamsize>(neededBytes))) {
    error = "cannot read the blob file '" + path + "'";
    return nullptr;
  }
  if (!blobMatchesName(array, *bytes)) {
    error = "the blob file '" + path +
            "' does not match its name under the array's element type and "
            "sizes";
    return nullptr;
  }
  return bytes;
}

} // namespace capture_replay
