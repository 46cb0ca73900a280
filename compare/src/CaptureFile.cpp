#include "velcomp/Capture.h"

#include "CaptureFileLike.h"
#include "InvalidCapture.h"
#include "LargePages.h"
#include "capture_text/FormatHeader.h"

#include <cstring>

#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <vector>

namespace anari::velcomp {

std::string blobDirBeside(const std::string &capturePath)
{
  const size_t slash = capturePath.rfind('/');
  if (slash == std::string::npos)
    return "blobs";
  // "/c.capture" lives in the root directory: its blobs are "/blobs".
  return capturePath.substr(0, slash) + "/blobs";
}

bool isCaptureFile(const std::string &path)
{
  // Only a regular file: opening a pipe or a terminal to look would take
  // what another reader waits for.
  std::error_code error;
  if (std::filesystem::status(path, error).type() !=
      std::filesystem::file_type::regular)
    return false;
  constexpr std::string_view kHeader = capture_text::kCaptureMagic;
  char head[kHeader.size()];
  std::ifstream in(path, std::ios::in | std::ios::binary);
  return in.read(head, sizeof head) &&
         std::string_view(head, sizeof head) == kHeader;
}

namespace {

// Reads on into text until it holds `size` bytes or the file ends; false on
// a read error.
bool readUpTo(std::ifstream &in, std::string &text, uintmax_t size)
{
  const size_t have = text.size();
  text.reserve(size_t(size));
  detail::preferLargePages(text.data() + have, text.capacity() - have);
  text.resize(size_t(size));
  in.read(text.data() + have, std::streamsize(size - have));
  text.resize(have + size_t(in.gcount()));
  return !in.bad();
}

// Reads to the end, so that a pipe (a shell's process substitution) works as
// well as a regular file. Anything else is refused up front: a directory,
// which some systems open and only fail at the first read, and device files
// such as /dev/zero, which would be read without end.
//
// With `like`, the bytes are compared with that text as they come in and are
// not kept while they equal it: `same` then tells whether the whole file is
// that text, in which case `text` stays empty; otherwise `text` is the whole
// file (its equal beginning copied from `like`). Two captures are usually
// compared against each other, and equal ones then take the memory of one.
//
// More than maxBytes bytes are never read: `tooLarge` tells that the file
// (or what came down the pipe so far) holds more.
bool readWhole(const std::string &path, std::string &text,
               const std::string *like, bool &same, uint64_t maxBytes,
               bool &tooLarge)
{
  namespace fs = std::filesystem;
  same = false;
  tooLarge = false;
  std::error_code error;
  if (path.empty())
    return false;
  const fs::file_type type = fs::status(path, error).type();
  if (type != fs::file_type::regular && type != fs::file_type::fifo)
    return false;
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in)
    return false;
  uintmax_t size = 0;
  if (type == fs::file_type::regular) {
    size = fs::file_size(path, error);
    if (error)
      size = 0;
    if (size > maxBytes) {
      tooLarge = true;
      return false;
    }
  }
  // A regular file is read in one piece into room of its size; it may still
  // grow or shrink meanwhile, so the read goes on to the end as for a pipe.
  if (!like && size > 0 && size < text.max_size()) {
    if (!readUpTo(in, text, size))
      return false;
    if (text.size() < size)
      return true; // it shrank: its end has been read
  }
  same = like != nullptr;
  size_t matched = 0; // bytes read so far that equal the start of like
  std::vector<char> buffer(size_t(1) << 18);
  while (in.read(buffer.data(), std::streamsize(buffer.size())) ||
         in.gcount() > 0) {
    const size_t got = size_t(in.gcount());
    if ((same ? matched : text.size()) + got > maxBytes) {
      tooLarge = true;
      return false;
    }
    if (same) {
      if (got <= like->size() - matched &&
          std::memcmp(buffer.data(), like->data() + matched, got) == 0) {
        matched += got;
        continue;
      }
      same = false;
      text.assign(*like, 0, matched);
      text.append(buffer.data(), got);
      // The rest goes straight into the text, as for a file read alone.
      if (size > text.size() && size < text.max_size() &&
          !readUpTo(in, text, size))
        return false;
      continue;
    }
    text.append(buffer.data(), got);
  }
  if (in.bad())
    return false;
  if (same && matched != like->size()) {
    same = false;
    text.assign(*like, 0, matched);
  }
  return true;
}

// readCaptureFile, with readWhole's comparison when like is given.
bool readCapture(const std::string &path, const std::string *like,
                 Capture &capture, bool &same, std::string &error,
                 ErrorKind &kind, uint64_t maxBytes)
{
  std::string text;
  bool read = false, tooLarge = false;
  kind = ErrorKind::ToolLimit;
  try {
    read = readWhole(path, text, like, same, maxBytes, tooLarge);
  } catch (const std::bad_alloc &) {
    error = "cannot read '" + path + "': not enough memory";
    return false;
  } catch (const std::length_error &) {
    error = "cannot read '" + path + "': not enough memory";
    return false;
  }
  if (tooLarge) {
    error = kToolLimitPrefix + ("the capture '" + path + "' is larger than " +
                                std::to_string(maxBytes) + " bytes");
    return false;
  }
  if (!read) {
    kind = ErrorKind::BadCapture;
    error = "cannot read '" + path + "'";
    return false;
  }
  kind = ErrorKind::None;
  capture.text = std::move(text);
  capture.blobs.clear();
  capture.blobDir = blobDirBeside(path);
  return true;
}

} // namespace

bool readCaptureFile(const std::string &path, Capture &capture,
                     std::string &error, uint64_t maxBytes)
{
  ErrorKind kind;
  return detail::readCaptureFile(path, capture, error, kind, maxBytes);
}

namespace detail {

bool readCaptureFile(const std::string &path, Capture &capture,
                     std::string &error, ErrorKind &kind, uint64_t maxBytes)
{
  bool same;
  return readCapture(path, nullptr, capture, same, error, kind, maxBytes);
}

bool readCaptureFileLike(const std::string &path, const std::string &like,
                         Capture &capture, bool &same, std::string &error,
                         ErrorKind &kind, uint64_t maxBytes)
{
  return readCapture(path, &like, capture, same, error, kind, maxBytes);
}

} // namespace detail

} // namespace anari::velcomp
