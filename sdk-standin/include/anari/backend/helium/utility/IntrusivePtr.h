#pragma once

// Two reference counts per object: PUBLIC for the application's handles
// (anariRetain/anariRelease), INTERNAL for the device's own references
// (IntrusivePtr, parameter values, queued commits). An object is deleted when
// both reach zero.

#include <atomic>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace helium {

// The values are the increments of one packed 64-bit counter: public
// references in the low half, internal ones in the high half.
enum RefType : std::uint64_t
{
  PUBLIC = 1,
  INTERNAL = UINT64_C(0x100000000),
  ALL = PUBLIC + INTERNAL
};

class RefCounted
{
public:
  RefCounted() = default;
  virtual ~RefCounted() = default;

  RefCounted(const RefCounted &) = delete;
  RefCounted(RefCounted &&) = delete;
  RefCounted &operator=(const RefCounted &) = delete;
  RefCounted &operator=(RefCounted &&) = delete;

  void refInc(RefType = RefType::INTERNAL);
  void refDec(RefType = RefType::INTERNAL);
  uint32_t useCount(RefType = RefType::ALL) const;

protected:
  // Called when one of the two counts drops to zero while the other does
  // not; the object stays alive.
  virtual void on_NoPublicReferences();
  virtual void on_NoInternalReferences();

private:
  static constexpr std::uint64_t PUBLIC_MASK = UINT64_C(0x00000000FFFFFFFF);

  // A new object carries the one public reference its creator hands out.
  std::atomic<std::uint64_t> m_count{RefType::PUBLIC};
};

inline void RefCounted::refInc(RefType type)
{
  m_count.fetch_add(type);
}

inline void RefCounted::refDec(RefType type)
{
  const std::uint64_t before = m_count.fetch_sub(type);
  const std::uint64_t after = before - type;
  if (after == 0) {
    delete this;
    return;
  }
  if (type == RefType::PUBLIC && (after & PUBLIC_MASK) == 0)
    on_NoPublicReferences();
  else if (type == RefType::INTERNAL && (after >> 32) == 0)
    on_NoInternalReferences();
}

inline uint32_t RefCounted::useCount(RefType type) const
{
  const std::uint64_t count = m_count.load();
  const auto publicCount = uint32_t(count & PUBLIC_MASK);
  const auto internalCount = uint32_t(count >> 32);
  switch (type) {
  case RefType::PUBLIC:
    return publicCount;
  case RefType::INTERNAL:
    return internalCount;
  default:
    return publicCount + internalCount;
  }
}

inline void RefCounted::on_NoPublicReferences() {}

inline void RefCounted::on_NoInternalReferences() {}

// Holds one INTERNAL reference on the object it points to.
template <typename T = RefCounted> class IntrusivePtr
{
  static_assert(std::is_base_of<RefCounted, T>::value,
                "IntrusivePtr<T> needs T derived from RefCounted");

public:
  T *ptr{nullptr};

  IntrusivePtr() = default;
  ~IntrusivePtr() { release(); }

  IntrusivePtr(const IntrusivePtr &input) : ptr(input.ptr) { acquire(); }
  IntrusivePtr(IntrusivePtr &&input) : ptr(input.ptr) { input.ptr = nullptr; }

  template <typename O>
  IntrusivePtr(const IntrusivePtr<O> &input) : ptr(input.ptr)
  {
    acquire();
  }
  IntrusivePtr(T *const input) : ptr(input) { acquire(); }

  IntrusivePtr &operator=(const IntrusivePtr &input)
  {
    return *this = input.ptr;
  }
  IntrusivePtr &operator=(IntrusivePtr &&input)
  {
    if (this != &input) {
      release();
      ptr = input.ptr;
      input.ptr = nullptr;
    }
    return *this;
  }
  IntrusivePtr &operator=(T *input)
  {
    // Take the new reference first: input may be kept alive only by ptr.
    if (input)
      input->refInc(RefType::INTERNAL);
    release();
    ptr = input;
    return *this;
  }

  operator bool() const { return ptr != nullptr; }

  const T &operator*() const { return *ptr; }
  T &operator*() { return *ptr; }
  const T *operator->() const { return ptr; }
  T *operator->() { return ptr; }

private:
  void acquire()
  {
    if (ptr)
      ptr->refInc(RefType::INTERNAL);
  }
  void release()
  {
    if (ptr)
      ptr->refDec(RefType::INTERNAL);
  }
};

template <typename T>
inline bool operator<(const IntrusivePtr<T> &a, const IntrusivePtr<T> &b)
{
  return a.ptr < b.ptr;
}

template <typename T>
inline bool operator==(const IntrusivePtr<T> &a, const IntrusivePtr<T> &b)
{
  return a.ptr == b.ptr;
}

template <typename T>
inline bool operator!=(const IntrusivePtr<T> &a, const IntrusivePtr<T> &b)
{
  return a.ptr != b.ptr;
}

} // namespace helium
