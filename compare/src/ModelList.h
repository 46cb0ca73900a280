#pragma once

// The sequence type of the capture model: either a view of elements that the
// model's arena holds (what the parser makes, freed all at once with the
// model), or elements of its own (what code that builds blocks by hand
// makes). Reading is the same for both; adding to a view first copies it.
//
// A list takes 7 bytes with no alignment of its own, so that it packs
// behind the texts and flags of an entry or a block: the address of the
// elements (8-byte aligned, below 2^48, as user-space addresses are) and,
// for up to kMaxInline elements, their number. Longer lists, lists that own
// their elements and views of elements elsewhere keep both in a header.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>

namespace anari::velcomp::detail {

template <typename T> class ModelList
{
public:
  using value_type = T;
  using const_iterator = const T *;
  using iterator = const T *;

  // Where a long view keeps its address and length; it must outlive every
  // list that refers to it.
  struct Header
  {
    T *data;
    size_t size;
    size_t capacity; // 0 unless the list owns its elements
  };

  ModelList() = default;
  ModelList(std::initializer_list<T> init)
  {
    assign(init.begin(), init.size());
  }
  ModelList(const ModelList &other) { *this = other; }
  ModelList(ModelList &&other) noexcept { swap(other); }
  ~ModelList() { release(); }

  ModelList &operator=(const ModelList &other)
  {
    if (this == &other)
      return *this;
    if (other.tag() == kOwned) {
      // A view keeps viewing; elements of the list's own are copied.
      const Header *from = other.header();
      ModelList copy =
          from->capacity == 0 ? view(from->data, from->size) : ModelList();
      if (from->capacity != 0)
        copy.assign(from->data, from->size);
      swap(copy);
    } else {
      release();
      std::copy(other.m_bits, other.m_bits + kBytes, m_bits);
    }
    return *this;
  }
  ModelList &operator=(ModelList &&other) noexcept
  {
    ModelList moved(std::move(other));
    swap(moved);
    return *this;
  }

  // A view of n elements that outlive the list.
  static ModelList view(const T *data, size_t n)
  {
    ModelList list;
    if (!list.setInline(data, n)) {
      std::unique_ptr<Header> header(new Header{const_cast<T *>(data), n, 0});
      list.setHeader(header.get(), kOwned);
      header.release();
    }
    return list;
  }
  // The same, the header of a long view placed by room(), which returns
  // memory for a Header that outlives the list.
  template <typename Room>
  static ModelList view(const T *data, size_t n, Room &&room)
  {
    ModelList list;
    if (!list.setInline(data, n)) {
      Header *header = new (room()) Header{const_cast<T *>(data), n, 0};
      list.setHeader(header, kShared);
    }
    return list;
  }

  void push_back(T value)
  {
    Header *own = tag() == kOwned ? header() : nullptr;
    if (!own || own->capacity == 0 || own->size == own->capacity) {
      const size_t n = size();
      grow(n < 4 ? 4 : 2 * n);
      own = header();
    }
    own->data[own->size++] = std::move(value);
  }

  size_t size() const
  {
    const uint64_t t = tag();
    return t <= kMaxInline ? size_t(t) : header()->size;
  }
  bool empty() const { return size() == 0; }
  const T *data() const
  {
    return tag() <= kMaxInline ? static_cast<const T *>(address())
                               : header()->data;
  }
  const T *begin() const { return data(); }
  const T *end() const
  {
    const uint64_t t = tag();
    return t <= kMaxInline ? static_cast<const T *>(address()) + t
                           : header()->data + header()->size;
  }
  const T &operator[](size_t i) const { return data()[i]; }
  const T &front() const { return data()[0]; }
  const T &back() const { return data()[size() - 1]; }

  // Element-wise equality with any sequence whose elements compare with T.
  template <typename Sequence>
  friend bool operator==(const ModelList &list, const Sequence &other)
  {
    return std::equal(list.begin(), list.end(), std::begin(other),
                      std::end(other));
  }
  template <typename Sequence>
  friend bool operator!=(const ModelList &list, const Sequence &other)
  {
    return !(list == other);
  }

private:
  static constexpr size_t kBytes = 7;
  static constexpr unsigned kAddressBits = 45; // address / 8
  static constexpr uint64_t kAddressMask = (uint64_t(1) << kAddressBits) - 1;
  static constexpr uint64_t kOwned = (uint64_t(1) << (56 - kAddressBits)) - 1;
  static constexpr uint64_t kShared = kOwned - 1; // a header held elsewhere
  static constexpr uint64_t kMaxInline = kShared - 1;

  // In three pieces, so that reading and writing take three moves each.
  uint64_t bits() const
  {
    uint32_t low;
    uint16_t middle;
    std::memcpy(&low, m_bits, 4);
    std::memcpy(&middle, m_bits + 4, 2);
    return uint64_t(low) | uint64_t(middle) << 32 | uint64_t(m_bits[6]) << 48;
  }
  void setBits(uint64_t v)
  {
    const uint32_t low = uint32_t(v);
    const uint16_t middle = uint16_t(v >> 32);
    std::memcpy(m_bits, &low, 4);
    std::memcpy(m_bits + 4, &middle, 2);
    m_bits[6] = static_cast<unsigned char>(v >> 48);
  }
  uint64_t tag() const { return bits() >> kAddressBits; }
  void *address() const
  {
    return reinterpret_cast<void *>(uintptr_t((bits() & kAddressMask) << 3));
  }
  Header *header() const { return static_cast<Header *>(address()); }

  static bool fits(const void *p)
  {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return (a & 7) == 0 && (a >> 3) <= kAddressMask;
  }
  bool setInline(const T *data, size_t n)
  {
    if (n > kMaxInline || !fits(data))
      return false;
    setBits(uint64_t(reinterpret_cast<uintptr_t>(data) >> 3) |
            uint64_t(n) << kAddressBits);
    return true;
  }
  void setHeader(Header *header, uint64_t tag)
  {
    if (!fits(header))
      throw std::length_error("a list header outside the address range");
    setBits(uint64_t(reinterpret_cast<uintptr_t>(header) >> 3) |
            tag << kAddressBits);
  }

  void swap(ModelList &other) noexcept
  {
    std::swap_ranges(m_bits, m_bits + kBytes, other.m_bits);
  }
  void assign(const T *data, size_t n)
  {
    if (n == 0) {
      release();
      return;
    }
    grow(n);
    Header *own = header();
    std::copy(data, data + n, own->data);
    own->size = n;
  }
  void grow(size_t capacity)
  {
    if (capacity >= (size_t(1) << 31))
      throw std::length_error("a list of more than 2^31 items");
    const size_t n = size();
    std::unique_ptr<T[]> fresh(new T[capacity]);
    std::copy(begin(), end(), fresh.get());
    std::unique_ptr<Header> own(new Header{nullptr, n, capacity});
    if (!fits(own.get()))
      throw std::length_error("a list header outside the address range");
    own->data = fresh.release();
    release();
    setHeader(own.release(), kOwned);
  }
  void release()
  {
    if (tag() == kOwned) {
      Header *own = header();
      if (own->capacity != 0)
        delete[] own->data;
      delete own;
    }
    setBits(0);
  }

  unsigned char m_bits[kBytes]{};
};

} // namespace anari::velcomp::detail
