#pragma once

// A map from object addresses to small numbers, for walks over a million
// objects: one flat open-addressing table, so that a look-up touches one
// slot rather than a bucket list and a node.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace capture_device {

class PointerIndex
{
public:
  // The number stored for key, after storing value for it when it had none;
  // inserted tells which.
  uint32_t insert(const void *key, uint32_t value, bool &inserted)
  {
    // At most three quarters full: short probe runs, and a million keys
    // fit in two million slots.
    if ((used + 1) * 4 > slots.size() * 3)
      grow();
    Slot &slot = find(slots, key);
    inserted = slot.key == nullptr;
    if (inserted) {
      slot = {key, value};
      ++used;
    }
    return slot.value;
  }

  // Forgets every key, keeping the table's memory.
  void clear()
  {
    std::fill(slots.begin(), slots.end(), Slot{});
    used = 0;
  }

  // Starts loading the slot of key, for a look-up a little later.
  void prefetch(const void *key) const
  {
    if (!slots.empty())
      __builtin_prefetch(&slots[slotOf(key, slots.size() - 1)]);
  }

private:
  struct Slot
  {
    const void *key{nullptr};
    uint32_t value{0};
  };

  // Fibonacci hashing spreads the aligned addresses over the table.
  static size_t slotOf(const void *key, size_t mask)
  {
    return size_t((uintptr_t(key) * 0x9e3779b97f4a7c15ull) >> 20) & mask;
  }

  static Slot &find(std::vector<Slot> &table, const void *key)
  {
    const size_t mask = table.size() - 1;
    size_t i = slotOf(key, mask);
    while (table[i].key != nullptr && table[i].key != key)
      i = (i + 1) & mask;
    return table[i];
  }

  void grow()
  {
    std::vector<Slot> bigger(slots.empty() ? 1024 : slots.size() * 2);
    for (const Slot &s : slots) {
      if (s.key != nullptr)
        find(bigger, s.key) = s;
    }
    slots.swap(bigger);
  }

  std::vector<Slot> slots;
  size_t used{0};
};

} // namespace capture_device
