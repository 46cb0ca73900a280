#pragma once

// Numbers the object blocks of a model and finds a block's number by its ID
// in one probe of a flat table, so that the engine keeps its per-object
// state in plain vectors.

#include "velcomp/CaptureModel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace anari::velcomp {

class ObjectIndex
{
public:
  static constexpr size_t kNone = SIZE_MAX;

  explicit ObjectIndex(const detail::Model &model);

  // The number of the block with this ID, or kNone.
  size_t find(std::string_view id) const;
  const detail::Block &block(size_t index) const { return *m_blocks[index]; }
  size_t size() const { return m_blocks.size(); }

private:
  struct Slot
  {
    std::string_view id; // a view of the model's key
    size_t index{kNone};
  };

  std::vector<const detail::Block *> m_blocks;
  std::vector<Slot> m_slots; // open addressing, a power of two in size
  size_t m_mask{0};
};

} // namespace anari::velcomp
