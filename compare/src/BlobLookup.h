#pragma once

// Finding the bytes of a blob named by an array block: supplied in memory, or
// read from "<name>.bin" in the capture's blob directory.

#include "velcomp/Capture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace anari::velcomp {

// The bytes of one blob: a supplied blob is borrowed, a file's are owned.
struct BlobBytes
{
  const std::vector<uint8_t> *supplied{nullptr};
  std::vector<uint8_t> owned;

  const uint8_t *data() const
  {
    return supplied ? supplied->data() : owned.data();
  }
  size_t size() const { return supplied ? supplied->size() : owned.size(); }
};

// True for a name as the device writes it: 16 lower-case hexadecimal digits.
// Only such names are ever turned into a file path.
bool isBlobName(const std::string &name);

// The bytes of the named blob of capture side (0 expected, 1 actual), checked
// against the size its array needs (no value: the array's dimensions do not
// fit in 64 bits). A file is read only when its size is right. Throws
// InvalidCapture for a missing, misnamed or wrongly sized blob.
BlobBytes loadBlob(const Capture &capture, int side, const std::string &name,
                   std::optional<uint64_t> neededBytes);

} // namespace anari::velcomp
