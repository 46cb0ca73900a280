/*
 * Checks the blob file of an array against the array's size and hash name, and hands out the
 * bytes. A single pass opens and measures the file, then reads, hashes and passes on block after
 * block, and compares the name only at the end. Loading into memory runs that pass twice, first
 * without a sink and then collecting, so memory for the blob is taken only after a full match.
 * Failures return as text in the caller's error string.
 */
#include "BlobFile.h"

#include "capture_text/BlobName.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace capture_replay {

namespace {

// One MiB is the most that streaming holds at a time, however large the file is.
constexpr size_t kBlockBytes = size_t(1) << 20;

class FileDescriptor
{
public:
  explicit FileDescriptor(int fd) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  ~FileDescriptor()
  {
    if (m_fd >= 0)
      ::close(m_fd);
  }
  int get() const { return m_fd; }

private:
  int m_fd;
};

} // namespace

bool blobMatchesName(const ArrayData &array, const std::vector<uint8_t> &bytes)
{
  return capture_text::blobName(static_cast<uint32_t>(array.elementType),
                                array.sizes, array.dimensions, bytes.data(),
                                bytes.size()) == array.blobName;
}

std::string blobFilePath(const std::string &blobDir, const ArrayData &array)
{
  return (std::filesystem::path(blobDir) / (array.blobName + ".bin")).string();
}

bool streamVerifiedBlob(const std::string &path, const ArrayData &array,
                        uint64_t neededBytes, const BlobBlockSink &sink,
                        std::string &error)
{
  // Not blocking: a pipe at the name is refused below, not waited on.
  const FileDescriptor file(
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  // Only a regular file: a directory, a device or a pipe is not a blob.
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "the blob file '" + path + "' is missing";
    return false;
  }
  if (uint64_t(st.st_size) != neededBytes) {
    error = "the blob file '" + path + "' has " + std::to_string(st.st_size) +
            " bytes, not the " + std::to_string(neededBytes) +
            " its array needs";
    return false;
  }
  capture_text::BlobNameHash hash(static_cast<uint32_t>(array.elementType),
                                  array.sizes, array.dimensions);
  // One byte more than a small file needs lets growth show in the same read: with neededBytes 10
  // the block has 11 bytes, and a read of 11 takes total past 10. It also keeps the block from
  // being empty, when a read of size 0 would look like the end of the file.
  std::vector<uint8_t> block(
      size_t(std::min<uint64_t>(neededBytes + 1, kBlockBytes)));
  uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(file.get(), block.data(), block.size());
    // A signal interrupted the read before any byte arrived, so the same read is simply tried
    // again.
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0) {
      error = "cannot read the blob file '" + path + "'";
      return false;
    }
    if (n == 0)
      break;
    total += uint64_t(n);
    // Leaving here keeps the surplus block from the hash and the sink; total then differs from
    // neededBytes, and the check after the loop reports it.
    if (total > neededBytes)
      break; // it grew since it was measured
    hash.add(block.data(), uint64_t(n));
    if (sink && !sink(block.data(), size_t(n), error))
      return false;
  }
  if (total != neededBytes) {
    error = "the blob file '" + path + "' changed while it was read";
    return false;
  }
  if (hash.name() != array.blobName) {
    error = "the blob file '" + path +
            "' does not match its name under the array's element type and "
            "sizes";
    return false;
  }
  return true;
}

std::shared_ptr<const std::vector<uint8_t>>
readVerifiedBlob(const std::string &path, const ArrayData &array,
                 uint64_t neededBytes, std::string &error)
{
  if (!streamVerifiedBlob(path, array, neededBytes, nullptr, error))
    return nullptr;
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  bytes->reserve(size_t(neededBytes));
  const BlobBlockSink keep = [&](const uint8_t *data, size_t size,
                                 std::string &) {
    bytes->insert(bytes->end(), data, data + size);
    return true;
  };
  if (!streamVerifiedBlob(path, array, neededBytes, keep, error))
    return nullptr;
  return bytes;
}

} // namespace capture_replay
