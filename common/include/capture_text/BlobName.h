#pragma once

#include <cstdint>
#include <string>

namespace capture_text {

// The name of a blob: the 64-bit FNV-1a hash over the element type code (4
// bytes), the number of dimensions (4 bytes), each size (8 bytes), all
// little-endian, and then the bytes themselves, as 16 lower-case hexadecimal
// digits. The device names the blobs it writes with it, and a reader checks
// a blob file against its name with it.
std::string blobName(uint32_t elementType, const uint64_t *sizes,
                     uint32_t dimensions, const void *data, uint64_t bytes);

// The same name for bytes that come in pieces, such as a blob file read a
// block at a time: the bytes of every add, in order, are the blob's bytes.
class BlobNameHash
{
public:
  BlobNameHash(uint32_t elementType, const uint64_t *sizes,
               uint32_t dimensions);
  void add(const void *data, uint64_t bytes);
  std::string name() const;

private:
  uint64_t m_hash;
};

// Whether a name read from a capture has that form, so that it can never
// lead a reader outside its blob directory.
bool isBlobName(const std::string &name);

} // namespace capture_text
