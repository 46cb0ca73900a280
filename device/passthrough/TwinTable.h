#pragma once

// The twins of the capture device's handles, looked up at nearly every API
// call: an open-addressing table (linear probing, backward-shift removal)
// in one block of memory, since a node per entry costs an allocation per
// object and a cache miss per lookup.

#include <anari/anari.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capture_device {

// 16 bytes, so that a table of a large scene's twins stays small.
struct Twin
{
  ANARIObject handle{nullptr};
  ANARIDataType type{ANARI_UNKNOWN};
  // The public references the application holds on the capture handle.
  int32_t publicReferences{1};
};

class TwinTable
{
public:
  // The entry of key, or null. Valid until the next insert or erase.
  Twin *find(const void *key)
  {
    if (!key || slots.empty())
      return nullptr;
    for (size_t i = home(key);; i = next(i)) {
      if (slots[i].key == key)
        return &slots[i].twin;
      if (!slots[i].key)
        return nullptr;
    }
  }
  const Twin *find(const void *key) const
  {
    return const_cast<TwinTable *>(this)->find(key);
  }

  // Adds or replaces the entry of a non-null key.
  void insert(const void *key, const Twin &twin)
  {
    if ((count + 1) * 10 > slots.size() * 7)
      grow();
    size_t i = home(key);
    for (; slots[i].key && slots[i].key != key; i = next(i)) {
    }
    if (!slots[i].key)
      ++count;
    slots[i].key = key;
    slots[i].twin = twin;
  }

  void erase(const void *key)
  {
    if (!key || slots.empty())
      return;
    size_t i = home(key);
    for (; slots[i].key != key; i = next(i)) {
      if (!slots[i].key)
        return;
    }
    // Later entries of the same run move back into the hole when their
    // home does not lie between the hole and them.
    for (size_t j = next(i);; j = next(j)) {
      if (!slots[j].key)
        break;
      const size_t h = home(slots[j].key);
      const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (!stays) {
        slots[i] = slots[j];
        i = j;
      }
    }
    slots[i] = Slot{};
    --count;
  }

  template <typename F> void forEach(F &&f) const
  {
    for (const Slot &s : slots) {
      if (s.key)
        f(s.key, s.twin);
    }
  }

  void clear()
  {
    slots.clear();
    count = 0;
    bits = 0;
  }

private:
  struct Slot
  {
    const void *key{nullptr};
    Twin twin;
  };

  size_t home(const void *key) const
  {
    const uint64_t h =
        uint64_t(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
    return size_t(h >> (64 - bits));
  }
  size_t next(size_t i) const { return (i + 1) & (slots.size() - 1); }

  void grow()
  {
    std::vector<Slot> old;
    old.swap(slots);
    bits = bits ? bits + 1 : 6;
    slots.assign(size_t(1) << bits, Slot{});
    count = 0;
    for (const Slot &s : old) {
      if (s.key)
        insert(s.key, s.twin);
    }
  }

  std::vector<Slot> slots;
  size_t count{0};
  unsigned bits{0};
};

} // namespace capture_device
