#pragma once

// Host-memory arrays. The memory is the application's (shared, or captured
// with a deleter that runs when the array dies) or the array's own
// (managed, zero-filled, from anariNewArray with null memory). When the
// application drops its last reference to a shared array that the device
// still uses, the array takes a private copy, so the application may free
// its memory.

#include "../BaseObject.h"
// std
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace helium {

struct BaseArray : public BaseObject
{
  BaseArray(ANARIDataType type, BaseGlobalDeviceState *s);

  virtual void *map() = 0;
  virtual void unmap() = 0;

  // Runs when the public count drops to zero while internal references
  // remain.
  virtual void privatize() = 0;

  bool isValid() const override;
};

enum class ArrayDataOwnership
{
  SHARED,
  CAPTURED,
  MANAGED,
  INVALID
};

// The arguments of anariNewArray that every dimension shares.
struct ArrayMemoryDescriptor
{
  const void *appMemory{nullptr};
  ANARIMemoryDeleter deleter{};
  const void *deleterPtr{nullptr};
  ANARIDataType elementType{ANARI_UNKNOWN};
};

struct Array : public BaseArray
{
  Array(ANARIDataType type, BaseGlobalDeviceState *state,
        const ArrayMemoryDescriptor &d);
  virtual ~Array() override;

  ANARIDataType elementType() const;
  ArrayDataOwnership ownership() const;

  // The first element of the whole array, not of an active range.
  const void *data() const;

  // Throws std::runtime_error unless T matches the element type.
  template <typename T> const T *dataAs() const;

  // Elements in use, and elements the memory holds.
  virtual size_t totalSize() const = 0;
  virtual size_t totalCapacity() const;

  template <typename T> const T *valueAt(size_t i) const;

  virtual void *map() override;
  virtual void unmap() override;

  bool isMapped() const;

  bool wasPrivatized() const;

  void markDataModified();
  helium::TimeStamp lastDataModified() const;

  virtual bool getProperty(const std::string_view &name, ANARIDataType type,
                           void *ptr, uint64_t size, uint32_t flags) override;
  virtual void commitParameters() override;
  virtual void finalize() override;

protected:
  virtual void privatize() override = 0;

  // Copies numElements of shared application memory into a private buffer.
  void makePrivatizedCopy(size_t numElements);
  void freeAppMemory();
  // Allocates zeroed memory for totalCapacity() elements of a managed array.
  // Throws std::bad_alloc when that cannot be had.
  void initManagedMemory();

  template <typename T> void throwIfDifferentElementType() const;

  struct ArrayDescriptor
  {
    struct SharedData
    {
      const void *mem{nullptr};
    } shared;

    struct CapturedData
    {
      const void *mem{nullptr};
      ANARIMemoryDeleter deleter{nullptr};
      const void *deleterPtr{nullptr};
    } captured;

    struct ManagedData
    {
      void *mem{nullptr};
    } managed;

    struct PrivatizedData
    {
      void *mem{nullptr};
    } privatized;
  } m_hostData;

  helium::TimeStamp m_lastDataModified{0};
  bool m_mapped{false};

private:
  void on_NoPublicReferences() override;

  ArrayDataOwnership m_ownership{ArrayDataOwnership::INVALID};
  ANARIDataType m_elementType{ANARI_UNKNOWN};
  bool m_privatized{false};
};

// Inlined definitions ////////////////////////////////////////////////////////

template <typename T> inline const T *Array::dataAs() const
{
  throwIfDifferentElementType<T>();
  return static_cast<const T *>(data());
}

template <typename T> inline const T *Array::valueAt(size_t i) const
{
  return &dataAs<T>()[i];
}

template <typename T> inline void Array::throwIfDifferentElementType() const
{
  constexpr int t = anari::ANARITypeFor<T>::value;
  static_assert(t != ANARI_UNKNOWN,
                "unknown type used to query array element type");
  if (t != elementType()) {
    std::stringstream msg;
    msg << "incorrect element type queried for array: asked for '"
        << anari::toString(t) << "', but the array stores '"
        << anari::toString(elementType()) << "'";
    throw std::runtime_error(msg.str());
  }
}

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::BaseArray *, ANARI_ARRAY);
HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::Array *, ANARI_ARRAY);
