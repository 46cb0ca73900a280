#pragma once

// Reference counting of helium objects. Every object carries two counts:
// PUBLIC, the handles the application holds (anariRetain/anariRelease), and
// INTERNAL, the references the device keeps (IntrusivePtr, parameter values,
// queued commits). The object deletes itself when both are zero.

#include <atomic>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace helium {

// Each value is what one reference of its kind adds to an object's packed
// count: the public count lives in the low 32 bits, the internal count in
// the high 32 bits. ALL only selects the sum in useCount().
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
  // Hooks for a count that reaches zero while the other one keeps the
  // object alive.
  virtual void on_NoPublicReferences();
  virtual void on_NoInternalReferences();

private:
  // One word for both counts, so that "both are zero" is decided by a single
  // atomic operation and exactly one release deletes the object.
  std::atomic<std::uint64_t> m_packedCounts{RefType::PUBLIC};

  static uint32_t publicPart(std::uint64_t packed) { return uint32_t(packed); }
  static uint32_t internalPart(std::uint64_t packed)
  {
    return uint32_t(packed >> 32);
  }
};

inline void RefCounted::refInc(RefType kind)
{
  m_packedCounts.fetch_add(kind, std::memory_order_relaxed);
}

inline void RefCounted::refDec(RefType kind)
{
  const std::uint64_t left =
      m_packedCounts.fetch_sub(kind, std::memory_order_acq_rel) - kind;
  if (left == 0) {
    delete this;
  } else if (kind == RefType::PUBLIC) {
    if (publicPart(left) == 0)
      on_NoPublicReferences();
  } else if (kind == RefType::INTERNAL && internalPart(left) == 0) {
    on_NoInternalReferences();
  }
}

inline uint32_t RefCounted::useCount(RefType kind) const
{
  const std::uint64_t packed = m_packedCounts.load();
  if (kind == RefType::PUBLIC)
    return publicPart(packed);
  if (kind == RefType::INTERNAL)
    return internalPart(packed);
  return publicPart(packed) + internalPart(packed);
}

inline void RefCounted::on_NoPublicReferences() {}
inline void RefCounted::on_NoInternalReferences() {}

// A device-side reference: holds one INTERNAL count on what it points to.
template <typename T = RefCounted> class IntrusivePtr
{
  static_assert(std::is_base_of<RefCounted, T>::value,
                "IntrusivePtr needs a type derived from RefCounted");

public:
  T *ptr{nullptr};

  IntrusivePtr() = default;
  IntrusivePtr(T *const input) : ptr(input) { hold(ptr); }
  IntrusivePtr(const IntrusivePtr &input) : ptr(input.ptr) { hold(ptr); }
  template <typename O>
  IntrusivePtr(const IntrusivePtr<O> &input) : ptr(input.ptr)
  {
    hold(ptr);
  }
  IntrusivePtr(IntrusivePtr &&input) noexcept : ptr(input.ptr)
  {
    input.ptr = nullptr;
  }
  ~IntrusivePtr() { letGo(ptr); }

  IntrusivePtr &operator=(T *input)
  {
    // Hold the new target before letting go of the old one: the old one may
    // be all that keeps the new one alive.
    hold(input);
    T *previous = ptr;
    ptr = input;
    letGo(previous);
    return *this;
  }
  IntrusivePtr &operator=(const IntrusivePtr &input)
  {
    return operator=(input.ptr);
  }
  IntrusivePtr &operator=(IntrusivePtr &&input)
  {
    if (&input != this) {
      T *previous = ptr;
      ptr = input.ptr;
      input.ptr = nullptr;
      letGo(previous);
    }
    return *this;
  }

  operator bool() const { return ptr != nullptr; }

  const T &operator*() const { return *ptr; }
  T &operator*() { return *ptr; }
  const T *operator->() const { return ptr; }
  T *operator->() { return ptr; }

private:
  static void hold(T *object)
  {
    if (object != nullptr)
      object->refInc(RefType::INTERNAL);
  }
  static void letGo(T *object)
  {
    if (object != nullptr)
      object->refDec(RefType::INTERNAL);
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
  return !(a == b);
}

} // namespace helium
