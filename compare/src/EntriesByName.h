#pragma once

// The entries of a block ordered by name, and the walk of two such lists in
// step, which the engine uses for parameters and call counts alike.

#include "CaptureModel.h"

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
  EntriesByName() = default;
  explicit EntriesByName(const detail::Block &block) : m_entries(&block.entries)
  {
    for (size_t i = 1; i < m_entries->size(); ++i) {
      if (!((*m_entries)[i - 1].name < (*m_entries)[i].name)) {
        sort();
        break;
      }
    }
  }

  size_t size() const
  {
    return m_sorted ? m_order.size() : m_entries ? m_entries->size() : 0;
  }
  const detail::Entry *operator[](size_t i) const
  {
    return m_sorted ? m_order[i] : &(*m_entries)[i];
  }

private:
  void sort()
  {
    m_sorted = true;
    m_order.reserve(m_entries->size());
    for (const detail::Entry &entry : *m_entries)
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

  const detail::ModelList<detail::Entry> *m_entries{nullptr};
  bool m_sorted{false};
  std::vector<const detail::Entry *> m_order;
};

// A position in two name-ordered entry lists walked together: each step
// gives one name with its entry on each side (null where a side has none).
struct NameMerge
{
  size_t i{0}, j{0};

  bool done(const EntriesByName &expected, const EntriesByName &actual) const
  {
    return i == expected.size() && j == actual.size();
  }

  void next(const EntriesByName &expected, const EntriesByName &actual,
            const detail::Entry *&x, const detail::Entry *&y)
  {
    x = nullptr;
    y = nullptr;
    if (j == actual.size() ||
        (i < expected.size() && expected[i]->name < actual[j]->name)) {
      x = expected[i++];
    } else if (i == expected.size() || actual[j]->name < expected[i]->name) {
      y = actual[j++];
    } else {
      x = expected[i++];
      y = actual[j++];
    }
  }
};

// Walks two name-ordered entry lists together.
template <typename OnName>
void forEachName(const EntriesByName &expected, const EntriesByName &actual,
                 OnName &&visit)
{
  NameMerge merge;
  while (!merge.done(expected, actual)) {
    const detail::Entry *x, *y;
    merge.next(expected, actual, x, y);
    visit(x ? x->name : y->name, x, y);
  }
}

} // namespace anari::velcomp
