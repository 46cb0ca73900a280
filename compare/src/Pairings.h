#pragma once

// What the walk knows of the objects of both sides: which object each is
// paired with at present, and the path (a PathTree node) at which the walk
// first paired it. A trial logs the pairings it makes so that its undo can
// take them back, first paths included.

#include "ObjectIndex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace anari::velcomp {

class Pairings
{
public:
  // Object IDs are views of the models' texts, which outlive the pairings.
  using Id = std::string_view;

  // There is one for every object block of each side, so it is kept small.
  static constexpr uint32_t kNoPath = UINT32_MAX;
  struct Visit
  {
    Id partner;
    uint32_t firstPath{kNoPath};
    bool paired{false};
  };

  explicit Pairings(const std::array<ObjectIndex, 2> &index);

  Visit &visit(int side, Id id)
  {
    return visitAt(side, (*m_index)[side].find(id), id);
  }
  // The same for the block of this number (ObjectIndex::kNone: an ID that
  // refers to no block).
  Visit &visitAt(int side, size_t index, Id id)
  {
    return index == ObjectIndex::kNone ? m_undefined[side][id]
                                       : m_visits[side][index];
  }
  bool pairedAt(int side, size_t index) const
  {
    return m_visits[side][index].paired;
  }
  // The PathTree node of a visit's first path.
  static size_t firstNode(const Visit &visit);

  // Pairs two visits at a path node; logged ones can be taken back.
  void pair(Visit &expected, Id e, Visit &actual, Id a, size_t node, bool log);

  // The log's length; undo unpairs all that was logged since, forget keeps
  // those pairings for good.
  size_t mark() const { return m_log.size(); }
  void undo(size_t mark);
  void forget(size_t mark) { m_log.resize(mark); }

private:
  static void pairOne(Visit &visit, Id partner, size_t node);

  const std::array<ObjectIndex, 2> *m_index;
  std::array<std::vector<Visit>, 2> m_visits;
  std::array<std::unordered_map<Id, Visit>, 2> m_undefined;
  std::vector<std::pair<Id, Id>> m_log;
};

} // namespace anari::velcomp
