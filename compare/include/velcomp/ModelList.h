#pragma once

// The sequence type of the capture model: either a view of elements that the
// model's arena holds (what the parser makes, freed all at once with the
// model), or elements of its own (what code that builds blocks by hand
// makes). Reading is the same for both; adding to a view first copies it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

  ModelList() : m_capacity(0), m_owned(false) {}
  ModelList(std::initializer_list<T> init) : ModelList()
  {
    assign(init.begin(), init.size());
  }
  ModelList(const ModelList &other) : ModelList() { *this = other; }
  ModelList(ModelList &&other) noexcept : ModelList() { swap(other); }
  ~ModelList() { release(); }

  ModelList &operator=(const ModelList &other)
  {
    if (this == &other)
      return *this;
    if (!other.m_owned) {
      release();
      m_data = other.m_data;
      m_size = other.m_size;
    } else {
      ModelList copy;
      copy.assign(other.m_data, other.m_size);
      swap(copy);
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
    list.m_data = const_cast<T *>(data);
    list.m_size = checkedSize(n);
    return list;
  }

  void push_back(T value)
  {
    if (!m_owned || m_size == m_capacity)
      grow(m_size < 4 ? 4 : 2 * size_t(m_size));
    m_data[m_size++] = std::move(value);
  }

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const T *data() const { return m_data; }
  const T *begin() const { return m_data; }
  const T *end() const { return m_data + m_size; }
  const T &operator[](size_t i) const { return m_data[i]; }
  const T &front() const { return m_data[0]; }
  const T &back() const { return m_data[m_size - 1]; }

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
  void swap(ModelList &other) noexcept
  {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    const uint32_t capacity = m_capacity, owned = m_owned;
    m_capacity = other.m_capacity;
    m_owned = other.m_owned;
    other.m_capacity = capacity;
    other.m_owned = owned;
  }
  // Sizes are kept in 32 bits, which keeps the model small; a list of more
  // items would take a text of many gigabytes.
  static uint32_t checkedSize(size_t n)
  {
    if (n > UINT32_MAX)
      throw std::length_error("a list of more than 2^32 items");
    return uint32_t(n);
  }
  void assign(const T *data, size_t n)
  {
    grow(n);
    std::copy(data, data + n, m_data);
    m_size = checkedSize(n);
  }
  void grow(size_t capacity)
  {
    if (capacity >= (size_t(1) << 31))
      throw std::length_error("a list of more than 2^31 items");
    std::unique_ptr<T[]> fresh(new T[capacity]);
    std::copy(m_data, m_data + m_size, fresh.get());
    release();
    m_data = fresh.release();
    m_capacity = uint32_t(capacity);
    m_owned = true;
  }
  void release()
  {
    if (m_owned)
      delete[] m_data;
    m_data = nullptr;
    m_capacity = 0;
    m_owned = false;
  }

  T *m_data{nullptr};
  uint32_t m_size{0};
  uint32_t m_capacity : 31;
  uint32_t m_owned : 1;
};

} // namespace anari::velcomp::detail
