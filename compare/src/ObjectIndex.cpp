#include "ObjectIndex.h"

#include <functional>

namespace anari::velcomp {

ObjectIndex::ObjectIndex(const detail::Model &model)
{
  m_blocks.reserve(model.objects.size());
  // At most half full, so that probe sequences stay short.
  size_t slots = 16;
  while (slots < 2 * model.objects.size())
    slots *= 2;
  m_slots.resize(slots);
  m_mask = slots - 1;
  for (const auto &[id, block] : model.objects) {
    size_t at = std::hash<std::string_view>()(id) & m_mask;
    while (m_slots[at].index != kNone)
      at = (at + 1) & m_mask;
    m_slots[at] = Slot{id, m_blocks.size()};
    m_blocks.push_back(&block);
  }
}

size_t ObjectIndex::find(std::string_view id) const
{
  size_t at = std::hash<std::string_view>()(id) & m_mask;
  for (;;) {
    const Slot &slot = m_slots[at];
    if (slot.index == kNone)
      return kNone;
    if (slot.id == id)
      return slot.index;
    at = (at + 1) & m_mask;
  }
}

} // namespace anari::velcomp
