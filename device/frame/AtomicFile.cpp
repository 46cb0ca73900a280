#include "frame/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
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

// The process id in a temporary file name "<name>.<pid>.<n>.tmp", or 0 when
// the name is not one.
long temporaryOwner(const std::string &name)
{
  const std::string suffix = ".tmp";
  if (name.size() <= suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const size_t counterDot = stem.rfind('.');
  if (counterDot == std::string::npos || counterDot == 0)
    return 0;
  const size_t pidDot = stem.rfind('.', counterDot - 1);
  if (pidDot == std::string::npos)
    return 0;
  auto digitsOnly = [](const std::string &text) {
    return !text.empty() &&
           text.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string pid = stem.substr(pidDot + 1, counterDot - pidDot - 1);
  if (!digitsOnly(pid) || !digitsOnly(stem.substr(counterDot + 1)) ||
      pid.size() > 9)
    return 0;
  return std::strtol(pid.c_str(), nullptr, 10);
}

bool processGone(long pid)
{
  return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

int writeFileAtomically(const std::string &path, const void *bytes,
                        size_t count)
{
  std::string tmpPath;
  const int fd = createTemporary(path, tmpPath);
  if (fd < 0)
    return errno;

  int error = writeAll(fd, bytes, count) ? 0 : errno;
  if (::close(fd) != 0 && error == 0)
    error = errno;
  if (error == 0 && ::rename(tmpPath.c_str(), path.c_str()) == 0)
    return 0;
  if (error == 0)
    error = errno;

  ::unlink(tmpPath.c_str());
  return error;
}

DraftFile::DraftFile(std::string dir) : directory(std::move(dir)) {}

DraftFile::~DraftFile()
{
  if (!temporaryPath.empty())
    ::unlink(temporaryPath.c_str());
}

int DraftFile::write(const void *bytes, size_t count)
{
  if (!temporaryPath.empty())
    return EEXIST;
  std::error_code created;
  std::filesystem::create_directories(directory, created);
  if (created)
    return created.value();
  std::string tmpPath;
  // Named as the temporary of a file "draft" there, so that a draft left by
  // a killed process is removed as any other stale temporary.
  const int fd = createTemporary(directory + "/draft", tmpPath);
  if (fd < 0)
    return errno;
  int error = writeAll(fd, bytes, count) ? 0 : errno;
  if (::close(fd) != 0 && error == 0)
    error = errno;
  if (error != 0)
    ::unlink(tmpPath.c_str());
  else
    temporaryPath = std::move(tmpPath);
  return error;
}

int DraftFile::place(const std::string &path)
{
  if (temporaryPath.empty())
    return ENOENT;
  if (::rename(temporaryPath.c_str(), path.c_str()) != 0)
    return errno;
  temporaryPath.clear();
  return 0;
}

void removeStaleTemporaries(const std::string &directory)
{
  namespace fs = std::filesystem;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    if (processGone(temporaryOwner(it->path().filename().string()))) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

} // namespace capture_device
