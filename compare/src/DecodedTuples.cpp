#include "DecodedTuples.h"

#include "FloatTolerance.h"

#include "capture_text/ValueCodec.h"

#include <algorithm>

namespace anari::velcomp {

size_t DecodedTuples::slotOf(const char *data, size_t) const
{
  // The values of one object lie close together in the text, so the slots
  // of one page of it lie together too: a page goes to a run of slots by a
  // hash, its texts to slots in that run in their order. Entry values lie
  // at least 16 bytes apart, one to a slot of the run.
  const uint64_t at = uint64_t(reinterpret_cast<uintptr_t>(data));
  uint64_t page = (at >> 12) * 0x9e3779b97f4a7c15ull;
  page ^= page >> 29;
  return size_t((page << 8) | ((at >> 4) & 0xff)) & (m_slots.size() - 1);
}

void DecodedTuples::grow()
{
  std::vector<Slot> old(std::max<size_t>(64, 2 * m_slots.size()));
  old.swap(m_slots);
  for (const Slot &slot : old) {
    if (slot.span.size == 0)
      continue;
    size_t at = slotOf(slot.data, slot.length);
    while (m_slots[at].span.size != 0)
      at = (at + 1) & (m_slots.size() - 1);
    m_slots[at] = slot;
  }
}

DecodedTuples::Span DecodedTuples::decode(std::string_view text,
                                          uint64_t componentBytes)
{
  if (2 * (m_used + 1) > m_slots.size())
    grow();
  size_t at = slotOf(text.data(), text.size());
  for (; m_slots[at].span.size != 0; at = (at + 1) & (m_slots.size() - 1)) {
    const Slot &slot = m_slots[at];
    if (slot.data == text.data() && slot.length == text.size())
      return slot.span;
  }
  // The parser has read the text as a float tuple of its type: as many
  // parts as it has commas and one.
  const uint64_t n =
      text.empty() || text.front() != '('
          ? 1
          : 1 + uint64_t(std::count(text.begin(), text.end(), ','));
  const size_t begin = m_parts.size();
  const bool split =
      capture_text::forEachPart(text, n, [&](uint64_t, std::string_view part) {
        double value = 0;
        const bool readable = parseFloat(part, value, componentBytes);
        m_parts.push_back(part);
        m_values.push_back(value);
        m_readable.push_back(readable);
        return true;
      });
  if (!split) {
    // Not a tuple of the codec's form: one part that reads as no number.
    m_parts.resize(begin);
    m_values.resize(begin);
    m_readable.resize(begin);
    m_parts.push_back(text);
    m_values.push_back(0);
    m_readable.push_back(0);
  }
  const Span span{begin, m_parts.size() - begin};
  m_slots[at] = Slot{text.data(), text.size(), span};
  ++m_used;
  return span;
}

} // namespace anari::velcomp
