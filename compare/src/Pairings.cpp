#include "Pairings.h"

#include "PathTree.h"

namespace anari::velcomp {

Pairings::Pairings(const std::array<ObjectIndex, 2> &index) : m_index(&index)
{
  for (int side = 0; side < 2; ++side)
    m_visits[side].resize(index[side].size());
}

size_t Pairings::firstNode(const Visit &visit)
{
  return visit.firstPath == kNoPath ? PathTree::kNoNode
                                    : size_t(visit.firstPath);
}

void Pairings::pairOne(Visit &visit, Id partner, size_t node)
{
  visit.paired = true;
  visit.partner = partner;
  if (visit.firstPath == kNoPath)
    visit.firstPath = uint32_t(node);
}

void Pairings::pair(Visit &expected, Id e, Visit &actual, Id a, size_t node,
                    bool log)
{
  pairOne(expected, a, node);
  pairOne(actual, e, node);
  if (log)
    m_log.emplace_back(e, a);
}

void Pairings::undo(size_t mark)
{
  // An object paired after the mark was never paired before it, so the
  // first path it got goes with its pairing.
  while (m_log.size() > mark) {
    const auto &[e, a] = m_log.back();
    for (Visit *visit : {&this->visit(0, e), &this->visit(1, a)}) {
      visit->paired = false;
      visit->firstPath = kNoPath;
    }
    m_log.pop_back();
  }
}

} // namespace anari::velcomp
