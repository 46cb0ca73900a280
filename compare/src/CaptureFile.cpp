#include "velcomp/Capture.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

namespace anari::velcomp {

namespace {

std::string blobDirBeside(const std::string &capturePath)
{
  const size_t slash = capturePath.rfind('/');
  if (slash == std::string::npos)
    return "blobs";
  // "/c.capture" lives in the root directory: its blobs are "/blobs".
  return capturePath.substr(0, slash) + "/blobs";
}

// Reads to the end, so that a pipe (a shell's process substitution) works as
// well as a regular file. Anything else is refused up front: a directory,
// which some systems open and only fail at the first read, and device files
// such as /dev/zero, which would be read without end.
bool readWhole(const std::string &path, std::string &text)
{
  namespace fs = std::filesystem;
  std::error_code error;
  if (path.empty())
    return false;
  const fs::file_type type = fs::status(path, error).type();
  if (type != fs::file_type::regular && type != fs::file_type::fifo)
    return false;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in)
    return false;
  // A regular file is read in one piece into room of its size; it may still
  // grow or shrink meanwhile, so the read goes on to the end as for a pipe.
  if (type == fs::file_type::regular) {
    const uintmax_t size = fs::file_size(path, error);
    if (!error && size < text.max_size()) {
      text.resize(size_t(size));
      in.read(text.data(), std::streamsize(size));
      text.resize(size_t(in.gcount()));
      if (in.bad())
        return false;
      if (size_t(in.gcount()) < size)
        return true; // it shrank: its end has been read
    }
  }
  char buffer[1 << 16];
  while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)
    text.append(buffer, size_t(in.gcount()));
  return !in.bad();
}

} // namespace

bool readCaptureFile(const std::string &path, Capture &capture,
                     std::string &error)
{
  std::string text;
  bool read = false;
  try {
    read = readWhole(path, text);
  } catch (const std::bad_alloc &) {
    error = "cannot read '" + path + "': not enough memory";
    return false;
  } catch (const std::length_error &) {
    error = "cannot read '" + path + "': not enough memory";
    return false;
  }
  if (!read) {
    error = "cannot read '" + path + "'";
    return false;
  }
  capture.text = std::move(text);
  capture.blobs.clear();
  capture.blobDir = blobDirBeside(path);
  return true;
}

} // namespace anari::velcomp
