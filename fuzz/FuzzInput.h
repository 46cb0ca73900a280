#pragma once

// Turning a fuzzer's bytes into captures: the input is cut into sections at
// kSection bytes, and the blobs that array blocks name are made from a
// section of payload bytes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace capture_fuzz {

// Separates the sections of an input; captures the device writes never hold
// it.
constexpr char kSection = '\x1f';

using Blobs = std::map<std::string, std::vector<uint8_t>>;

// The sections of an input between kSection bytes; always at least one.
std::vector<std::string_view> sections(std::string_view input);

// Gives every array block of `text` that names a blob a blob of the size its
// element type and dimensions need, filled with `payload` over and over, and
// renames it in the text to its content's name, so that readers which check
// blob names accept it. Blocks whose blob cannot be made (an unknown type,
// sizes that do not parse, more than a few kilobytes) keep their name
// and get no blob. Text that does not parse is returned as it is.
std::string withFittedBlobs(const std::string &text, std::string_view payload,
                            Blobs &blobs);

// Gives every blob name that `text` mentions on a "blob" line the payload as
// it is: blobs of any size and name, for the checks of those.
void rawBlobs(const std::string &text, std::string_view payload, Blobs &blobs);

// A directory of its own under the system's temporary directory, removed
// when this object goes.
class ScratchDir
{
public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::filesystem::path &path() const { return m_path; }

private:
  std::filesystem::path m_path;
};

// Writes `text` as "<dir>/frame0000_render0000.capture" and the blobs into
// "<dir>/blobs", after removing whatever the directory held; returns the
// capture's path.
std::filesystem::path writeCapture(const std::filesystem::path &dir,
                                   const std::string &text, const Blobs &blobs);

// The input of the replay harnesses: one byte whose lowest bit keeps blob
// names as given (otherwise the blobs are made to fit their arrays), the
// capture text and, after kSection, the blob payload. Written into dir as by
// writeCapture; returns the capture's path.
std::filesystem::path writeReplayInput(const uint8_t *data, size_t size,
                                       const std::filesystem::path &dir);

} // namespace capture_fuzz
