#pragma once

// Arrays in host memory. The elements live in the application's memory
// (shared, or captured: handed over with a deleter that runs when the array
// dies) or in the array's own (managed: zero-filled, for anariNewArray with
// null memory). When the application releases a shared array that the
// device still uses, the array copies the elements, so the application may
// free its memory.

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

  // Runs when the application's last handle goes while the device still
  // holds a reference.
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

// The anariNewArray arguments that arrays of every dimension take.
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

  // The first element of the memory, whatever range is active.
  const void *data() const;

  // data() as T; throws std::runtime_error unless T is the element type.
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

  // Replaces shared application memory by a private copy of its first
  // numElements elements.
  void makePrivatizedCopy(size_t numElements);
  // Gives memory back: runs a captured array's deleter, frees managed
  // memory or a private copy. Safe to call again.
  void freeAppMemory();
  // Zeroed memory for totalCapacity() elements of a managed array; throws
  // std::bad_alloc when there is none to be had.
  void initManagedMemory();

  template <typename T> void throwIfDifferentElementType() const;

private:
  void on_NoPublicReferences() override;

  const ANARIDataType m_elementType;
  const ArrayDataOwnership m_ownership;
  // The application's memory while the array uses it.
  const void *m_appElements{nullptr};
  ANARIMemoryDeleter m_appDeleter{nullptr};
  const void *m_appDeleterData{nullptr};
  // Memory the array allocated: managed elements or the private copy.
  void *m_ownElements{nullptr};
  bool m_hasPrivateCopy{false};
  bool m_isMapped{false};
  TimeStamp m_dataModifiedAt{0};
};

// Inline template definitions ////////////////////////////////////////////////

template <typename T> inline void Array::throwIfDifferentElementType() const
{
  constexpr int asked = anari::ANARITypeFor<T>::value;
  static_assert(asked != ANARI_UNKNOWN,
                "the element type asked for has no ANARI type code");
  if (asked == elementType())
    return;
  std::ostringstream text;
  text << "incorrect element type queried for array: asked for '"
       << anari::toString(asked) << "', but the array stores '"
       << anari::toString(elementType()) << "'";
  throw std::runtime_error(text.str());
}

template <typename T> inline const T *Array::dataAs() const
{
  throwIfDifferentElementType<T>();
  return static_cast<const T *>(data());
}

template <typename T> inline const T *Array::valueAt(size_t i) const
{
  return dataAs<T>() + i;
}

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::BaseArray *, ANARI_ARRAY);
HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::Array *, ANARI_ARRAY);
