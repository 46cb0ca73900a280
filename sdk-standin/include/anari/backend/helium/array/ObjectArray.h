#pragma once

#include "Array1D.h"

namespace helium {

// A 1D array of object handles. The array holds an INTERNAL reference on
// every handle in its memory, read when it is created and again when it is
// unmapped. handlesBegin()..handlesEnd() walk the handles of the active
// range (null handles included) and then those the device appended.
struct ObjectArray : public Array
{
  ObjectArray(BaseGlobalDeviceState *state, const Array1DMemoryDescriptor &d);
  ~ObjectArray();

  void commitParameters() override;
  void finalize() override;

  size_t totalSize() const override;
  size_t totalCapacity() const override;

  // Length of the active range.
  size_t size() const;

  void unmap() override;

  BaseObject **handlesBegin() const;
  BaseObject **handlesEnd() const;

  void appendHandle(BaseObject *);
  void removeAppendedHandles();

private:
  void privatize() override;

  // Takes references on the handles now in memory, then drops the old ones.
  void holdHandlesInMemory();
  // Lays out what handlesBegin()..handlesEnd() walk.
  void arrangeVisibleHandles();

  detail::ElementWindow m_window;
  // One per element of the memory, as last read.
  std::vector<IntrusivePtr<BaseObject>> m_fromMemory;
  std::vector<IntrusivePtr<BaseObject>> m_appended;
  // The range of m_fromMemory, then m_appended, as plain pointers.
  mutable std::vector<BaseObject *> m_visible;
};

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::ObjectArray *, ANARI_ARRAY1D);
