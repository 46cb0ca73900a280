#include "frame/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace capture_device {

namespace {

// Unique among the threads of this process; the pid separates processes.
std::string temporaryPathFor(const std::string &path)
{
  static std::atomic<unsigned long long> counter{0};
  return path + "." + std::to_string(static_cast<long long>(::getpid())) + "." +
         std::to_string(counter.fetch_add(1)) + ".tmp";
}

bool writeAll(int fd, const void *bytes, size_t count)
{
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    const ssize_t n = ::write(fd, p, count);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    p += n;
    count -= size_t(n);
  }
  return true;
}

// Creates a fresh temporary file; O_EXCL keeps a stale file of the same name
// (left by a killed process that had this pid) from being reused.
int createTemporary(const std::string &path, std::string &tmpPath)
{
  for (int attempt = 0; attempt < 8; ++attempt) {
    tmpPath = temporaryPathFor(path);
    const int fd =
        ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

} // namespace

bool writeFileAtomically(const std::string &path, const void *bytes,
                         size_t count)
{
  std::string tmpPath;
  const int fd = createTemporary(path, tmpPath);
  if (fd < 0)
    return false;

  const bool written = writeAll(fd, bytes, count);
  const bool closed = ::close(fd) == 0;
  if (written && closed && ::rename(tmpPath.c_str(), path.c_str()) == 0)
    return true;

  ::unlink(tmpPath.c_str());
  return false;
}

} // namespace capture_device
