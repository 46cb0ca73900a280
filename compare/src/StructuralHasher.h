#pragma once

// A hash of an object's structure: its type, subtype and entries in byte
// order of their names, with references replaced by the hashes of the
// objects they name, so that objects equal up to their IDs hash alike.
// Unordered arrays pair elements of equal hashes without a trial. A cycle
// that leads back to an object being hashed contributes 0; hashes are kept
// per side by block number once computed.

#include "Fnv1a.h"
#include "ObjectIndex.h"

#include "CaptureModel.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace anari::velcomp {

class StructuralHasher
{
public:
  // maxDepth bounds the levels of nested hashes, which take memory, not
  // stack; exceeding it is a limit of this tool.
  StructuralHasher(const std::array<ObjectIndex, 2> &index, size_t maxDepth)
      : m_index(&index), m_maxDepth(maxDepth)
  {
  }

  // The hash of an item of an object list: an ID, "null" or "<opaque>".
  // An ID the capture does not define is an error of the capture.
  uint64_t hash(int side, std::string_view item);
  // Hashes of each entry of a block (name, type and content) within its
  // kind, the evidence by which leftovers of unordered arrays are paired.
  std::vector<uint64_t> entrySignatures(int side, const detail::Block &block);
  // The type and subtype of a block.
  static uint64_t kindOf(const detail::Block &block);

private:
  // One level of the hash of an object.
  struct Frame
  {
    int side{0};
    size_t index{0};
    Fnv1a hash;
    std::vector<const detail::Entry *> order; // empty: the block's order
    size_t entry{0};
    size_t item{0};
    bool entryStarted{false};
    bool objectItems{false};
  };
  enum class State : uint8_t
  {
    Unknown,
    Computing,
    Known
  };

  void begin(int side, size_t index);
  // The hash of item when it is known (or being computed); false with the
  // block number of item when it still has to be computed.
  bool known(int side, std::string_view item, uint64_t &hash, size_t &index);
  // Feeds the entries of a level to its hash; false, with the block number
  // of the object whose hash it needs first, when it has to wait for one.
  bool hashEntries(Frame &frame, size_t &pending);

  const std::array<ObjectIndex, 2> *m_index;
  size_t m_maxDepth;
  std::array<std::vector<uint64_t>, 2> m_hashes;
  std::array<std::vector<State>, 2> m_state;
  std::vector<Frame> m_frames;
};

} // namespace anari::velcomp
