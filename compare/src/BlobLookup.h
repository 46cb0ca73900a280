#pragma once

// Finding the bytes of a blob named by an array block: supplied in memory, or
// read from "<name>.bin" in the capture's blob directory.

#include "capture_text/BlobName.h"
#include "velcomp/Capture.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace anari::velcomp {

// The bytes of one blob. A supplied blob is borrowed; a file is read one
// block at a time, so that comparing blobs of any size takes bounded memory.
class BlobBytes
{
public:
  // Bytes read from a file at once (at least one element's worth).
  static constexpr uint64_t kBlockBytes = uint64_t(1) << 20;

  BlobBytes() = default;
  explicit BlobBytes(const std::vector<uint8_t> *supplied);
  BlobBytes(std::ifstream file, uint64_t size, std::string name, int side);

  uint64_t size() const { return m_size; }

  // The bytes [offset, offset + length), which the caller keeps inside the
  // blob. The pointer stays valid until a call for bytes outside the block
  // that holds them. Throws InvalidCapture when the file no longer holds
  // what it held when it was found.
  const uint8_t *bytesAt(uint64_t offset, uint64_t length) const;

private:
  const std::vector<uint8_t> *m_supplied{nullptr};
  uint64_t m_size{0};
  std::string m_name;
  int m_side{0};
  // Only blob files have a stream; an inline array's elements, which carry
  // no blob, then cost no stream to set up.
  std::unique_ptr<std::ifstream> m_file;
  mutable std::vector<uint8_t> m_block;
  mutable uint64_t m_blockOffset{0};
};

// Only a name as the device writes it is ever turned into a file path.
using capture_text::isBlobName;

// The bytes of the named blob of capture side (0 expected, 1 actual), checked
// against the size its array needs (no value: the array's dimensions do not
// fit in 64 bits). Throws InvalidCapture for a missing, misnamed or wrongly
// sized blob.
BlobBytes loadBlob(const Capture &capture, int side, const std::string &name,
                   std::optional<uint64_t> neededBytes);

// Checks, without reading it, that the named blob exists and (unless
// checkSize is false) has the size its array needs, for blobs whose bytes
// are not compared. Throws InvalidCapture like loadBlob.
void requireBlob(const Capture &capture, int side, const std::string &name,
                 std::optional<uint64_t> neededBytes, bool checkSize = true);

// False for an element type whose size in bytes the capture does not tell
// (a type code without a name, ANARI_UNKNOWN).
bool hasElementSize(std::string_view elementType);

// The bytes of a blob of `count` elements of the type as the device writes
// it: the element count times the element size, which is the layout's
// components times componentBytes, 8 for the pointer and handle types whose
// elements are never compared, and 0 for a type without a layout. None when
// the count is not known or the product does not fit in 64 bits.
std::optional<uint64_t> blobBytesFor(std::string_view elementType,
                                     std::optional<uint64_t> count);

// Hashes the named blob, a block at a time, against its name, which the
// device derives from the element type, the sizes and the bytes. Throws
// InvalidCapture when it does not hold what its name says, or when its type
// or dimensions give no name to check it against.
void verifyBlob(const Capture &capture, int side, const std::string &name,
                std::string_view elementType, std::string_view dimensions);

} // namespace anari::velcomp
