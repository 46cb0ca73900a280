#pragma once

// One loaded capture: its text and where its blob files are found.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace anari::velcomp {

struct Capture
{
  std::string text; // the whole capture file, byte for byte
  // Blob contents supplied in memory; they take precedence over blob files.
  std::map<std::string, std::vector<uint8_t>> blobs;
  // Directory searched for "<blob name>.bin"; empty means no blob files.
  std::string blobDir;
};

// The most bytes of capture text read from one file unless told otherwise:
// some thirty times a capture of a million objects.
constexpr uint64_t kDefaultMaxCaptureBytes = uint64_t(4) << 30;

// Reads a capture file; its blobs are looked up in "blobs" beside it. On
// failure returns false with "cannot read '<path>'" in error and leaves the
// capture unchanged; a file (or a pipe) that holds more than maxBytes bytes
// is not read further than that and gives an error that begins with
// "limit of this tool: ".
bool readCaptureFile(const std::string &path, Capture &capture,
                     std::string &error,
                     uint64_t maxBytes = kDefaultMaxCaptureBytes);

// The directory readCaptureFile looks up the blobs of a capture file in.
std::string blobDirBeside(const std::string &capturePath);

// True when path names a regular file whose first line begins as the header
// of a capture does, whatever its version; reads no more than that.
bool isCaptureFile(const std::string &path);

} // namespace anari::velcomp
