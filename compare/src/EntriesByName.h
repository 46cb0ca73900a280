#pragma once

// The entries of a block by name, as the comparison walks them.

#include "velcomp/CaptureModel.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace anari::velcomp {

// The first entry of every name, ordered by name: what Block::find gives for
// each name, without a linear search per name. The device writes entries in
// strictly ascending name order; such a block is used as it is.
class EntriesByName
{
public:
  explicit EntriesByName(const detail::Block &block) : m_entries(block.entries)
  {
    for (size_t i = 1; i < m_entries.size(); ++i) {
      if (!(m_entries[i - 1].name < m_entries[i].name)) {
        sort();
        break;
      }
    }
  }

  size_t size() const { return m_sorted ? m_order.size() : m_entries.size(); }
  const detail::Entry *operator[](size_t i) const
  {
    return m_sorted ? m_order[i] : &m_entries[i];
  }

private:
  void sort()
  {
    m_sorted = true;
    m_order.reserve(m_entries.size());
    for (const detail::Entry &entry : m_entries)
      m_order.push_back(&entry);
    std::stable_sort(m_order.begin(), m_order.end(),
                     [](const detail::Entry *x, const detail::Entry *y) {
                       return x->name < y->name;
                     });
    m_order.erase(
        std::unique(m_order.begin(), m_order.end(),
                    [](const detail::Entry *x, const detail::Entry *y) {
                      return x->name == y->name;
                    }),
        m_order.end());
  }

  const detail::ModelList<detail::Entry> &m_entries;
  bool m_sorted{false};
  std::vector<const detail::Entry *> m_order;
};

// Walks two name-ordered entry lists together, giving every name once with
// its entry on each side (null where a side has none).
template <typename OnName>
void forEachName(const EntriesByName &expected, const EntriesByName &actual,
                 OnName &&visit)
{
  size_t i = 0, j = 0;
  while (i < expected.size() || j < actual.size()) {
    if (j == actual.size() ||
        (i < expected.size() && expected[i]->name < actual[j]->name)) {
      visit(expected[i]->name, expected[i], nullptr);
      ++i;
    } else if (i == expected.size() || actual[j]->name < expected[i]->name) {
      visit(actual[j]->name, nullptr, actual[j]);
      ++j;
    } else {
      visit(expected[i]->name, expected[i], actual[j]);
      ++i;
      ++j;
    }
  }
}

} // namespace anari::velcomp
