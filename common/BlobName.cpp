/*
 * Derives a name of 16 lowercase hex digits for an array from its element type, its sizes and its
 * bytes, by a 64-bit FNV-1a hash. The constructor hashes the type and shape first, add() carries
 * on over the data, and name() prints the state reached so far, so the order of the calls is part
 * of the result.
 */
#include "capture_text/BlobName.h"

#include <cstdio>

namespace capture_text {

namespace {

struct Fnv1a
{
  uint64_t hash{14695981039346656037ull};

  void add(const uint8_t *bytes, uint64_t n)
  {
    uint64_t h = hash;
    for (uint64_t i = 0; i < n; ++i) {
      h ^= bytes[i];
      h *= 1099511628211ull;
    }
    hash = h;
  }

  // Little-endian, whatever the host.
  void addLittleEndian(uint64_t value, int bytes)
  {
    for (int i = 0; i < bytes; ++i) {
      const uint8_t b = static_cast<uint8_t>(value >> (8 * i));
      add(&b, 1);
    }
  }
};

} // namespace

BlobNameHash::BlobNameHash(uint32_t elementType, const uint64_t *sizes,
                           uint32_t dimensions)
{
  Fnv1a h;
  h.addLittleEndian(elementType, 4);
  // The count goes in before the sizes, so that a size cannot pass for the first eight data bytes
  // of an array with fewer dimensions.
  h.addLittleEndian(dimensions, 4);
  for (uint32_t i = 0; i < dimensions; ++i)
    h.addLittleEndian(sizes[i], 8);
  m_hash = h.hash;
}

void BlobNameHash::add(const void *data, uint64_t bytes)
{
  // Resumes from the stored state, so data fed in several pieces gives the same name as in one
  // call.
  Fnv1a h{m_hash};
  h.add(static_cast<const uint8_t *>(data), bytes);
  m_hash = h.hash;
}

std::string BlobNameHash::name() const
{
  char name[17];
  std::snprintf(name, sizeof(name), "%016llx",
                static_cast<unsigned long long>(m_hash));
  return name;
}

std::string blobName(uint32_t elementType, const uint64_t *sizes,
                     uint32_t dimensions, const void *data, uint64_t bytes)
{
  BlobNameHash h(elementType, sizes, dimensions);
  h.add(data, bytes);
  return h.name();
}

bool isBlobName(const std::string &name)
{
  if (name.size() != 16)
    return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  }
  return true;
}

} // namespace capture_text
