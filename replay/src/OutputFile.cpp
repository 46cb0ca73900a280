/*
 * Writes output files so that a name in the directory gains its content only after the content is
 * complete. An OutputDirectory holds an open descriptor, and the file operations here go through
 * it by bare name; the joined paths serve only for messages. An OutputFile goes through create(),
 * any number of write() calls and commit(), and failures in between end in discard(), which closes
 * and unlinks the temporary file. The directory is kept by pointer, so it must outlive the file.
 * Each error text is built from errno before another system call can change it.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace capture_replay {

namespace {

std::string joined(const std::string &dir, const std::string &name)
{
  return (std::filesystem::path(dir) / name).string();
}

std::string systemError(int code)
{
  return std::strerror(code);
}

// What stands at `name` in dir when it is not a file of the kind wanted: "a
// symbolic link", ...; empty when nothing is there or it is of that kind.
std::string inTheWay(int dirFd, const std::string &name, mode_t wanted)
{
  // A failed stat also gives the empty answer, so callers treat empty as "no explanation found"
  // and report their own errno instead.
  struct stat st;
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return {};
  const mode_t type = st.st_mode & S_IFMT;
  if (type == wanted)
    return {};
  switch (type) {
  case S_IFLNK:
    return "a symbolic link";
  case S_IFDIR:
    return "a directory";
  case S_IFIFO:
    return "a pipe";
  case S_IFSOCK:
    return "a socket";
  case S_IFREG:
    return "a file";
  default:
    return "a device file";
  }
}

std::string inTheWayMessage(const std::string &path, const std::string &what,
                            const char *wanted)
{
  return "'" + path + "' is " + what + ", not " + wanted +
         ": remove it or write elsewhere";
}

} // namespace

OutputDirectory::~OutputDirectory()
{
  if (m_fd >= 0)
    ::close(m_fd);
}

bool OutputDirectory::open(const std::string &path, std::string &error)
{
  // The result of the creation is not checked by itself: the open below decides. When that fails,
  // the reason in ec comes first because it is the earlier cause.
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create the directory '" + path + "'" +
            (ec ? ": " + ec.message() : ": " + systemError(errno));
    return false;
  }
  m_fd = fd;
  m_path = path;
  return true;
}

bool OutputDirectory::openSubdirectory(const OutputDirectory &parent,
                                       const std::string &name,
                                       std::string &error)
{
  const std::string path = joined(parent.path(), name);
  // An existing entry of any kind passes here; the open with O_DIRECTORY and O_NOFOLLOW then turns
  // away what is not a real directory.
  if (::mkdirat(parent.descriptor(), name.c_str(), 0777) != 0 &&
      errno != EEXIST) {
    error = "cannot create the directory '" + path + "': " + systemError(errno);
    return false;
  }
  const int fd = ::openat(parent.descriptor(), name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // inTheWay() makes a system call of its own, which may overwrite errno.
    const int code = errno;
    const std::string what = inTheWay(parent.descriptor(), name, S_IFDIR);
    error = !what.empty() ? inTheWayMessage(path, what, "a directory")
                          : "cannot open the directory '" + path +
                                "': " + systemError(code);
    return false;
  }
  m_fd = fd;
  m_path = path;
  return true;
}

OutputFile::~OutputFile()
{
  discard();
}

// Can be called in any state and more than once: a closed descriptor is -1 and a committed or
// never created file has an empty m_temporary, so neither step repeats.
void OutputFile::discard()
{
  if (m_fd >= 0)
    ::close(m_fd);
  m_fd = -1;
  if (m_dir && !m_temporary.empty())
    ::unlinkat(m_dir->descriptor(), m_temporary.c_str(), 0);
  m_temporary.clear();
}

bool OutputFile::create(const OutputDirectory &dir, const std::string &name,
                        std::string &error)
{
  // Starting a new file abandons an uncommitted one of the same object.
  discard();
  m_dir = &dir;
  m_name = name;
  m_path = joined(dir.path(), name);
  const std::string what = inTheWay(dir.descriptor(), name, S_IFREG);
  if (!what.empty()) {
    error = inTheWayMessage(m_path, what, "a file");
    return false;
  }
  // A new name each try: O_EXCL refuses whatever already stands there, a
  // link included.
  std::random_device random;
  // Only a name collision leads to another try, at most 100 in all; a different error ends the
  // loop. For "a.png" in process 4321 a try may be ".a.png.4321.57.tmp".
  int code = EEXIST;
  for (int attempt = 0; attempt < 100 && code == EEXIST; ++attempt) {
    const std::string temporary = "." + name + "." +
                                  std::to_string(::getpid()) + "." +
                                  std::to_string(random() % 1000000) + ".tmp";
    const int fd =
        ::openat(dir.descriptor(), temporary.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      m_fd = fd;
      m_temporary = temporary;
      return true;
    }
    code = errno;
  }
  error = "cannot write '" + m_path + "': " + systemError(code);
  return false;
}

// The kernel may take fewer bytes than offered: with 10 bytes and a result of 4, the next round
// offers the remaining 6. A size of 0 succeeds without touching data.
bool OutputFile::write(const void *data, size_t size, std::string &error)
{
  const char *bytes = static_cast<const char *>(data);
  while (size > 0) {
    const ssize_t n = ::write(m_fd, bytes, size);
    if (n < 0 && errno == EINTR)
      continue;
    // A result of 0 sets no errno and could repeat forever, so it counts as an I/O error.
    if (n <= 0) {
      error =
          "cannot write '" + m_path + "': " + systemError(n < 0 ? errno : EIO);
      discard();
      return false;
    }
    bytes += n;
    size -= size_t(n);
  }
  return true;
}

bool OutputFile::commit(std::string &error)
{
  // Given up before the close, so that discard() cannot close the same number again after it may
  // have been reused.
  const int fd = m_fd;
  m_fd = -1;
  // Some file systems report a failed write only at close, so the rename must wait for this
  // result.
  if (::close(fd) != 0) {
    error = "cannot write '" + m_path + "': " + systemError(errno);
    discard();
    return false;
  }
  // The rename replaces a file or a link at the name; it never follows one.
  if (::renameat(m_dir->descriptor(), m_temporary.c_str(), m_dir->descriptor(),
                 m_name.c_str()) != 0) {
    const int code = errno;
    const std::string what = inTheWay(m_dir->descriptor(), m_name, S_IFREG);
    error = !what.empty()
                ? inTheWayMessage(m_path, what, "a file")
                : "cannot write '" + m_path + "': " + systemError(code);
    discard();
    return false;
  }
  // The temporary name is gone after the rename; clearing it keeps the destructor from unlinking
  // anything.
  m_temporary.clear();
  return true;
}

bool writeOutputFile(const OutputDirectory &dir, const std::string &name,
                     const void *data, size_t size, std::string &error)
{
  // When a step fails the later ones are not run, and the destructor clears up what is left.
  OutputFile file;
  return file.create(dir, name, error) && file.write(data, size, error) &&
         file.commit(error);
}

} // namespace capture_replay
