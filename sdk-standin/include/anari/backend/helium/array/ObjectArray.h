#pragma once

#include "Array1D.h"

namespace helium {

// A 1D array of object handles. Every handle in the array's memory holds an
// INTERNAL reference, taken when the array is created and renewed when it
// is unmapped. handlesBegin()..handlesEnd() walk the active range (null
// handles included) followed by the handles appended by the device.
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
  // Re-reads every handle from the array memory and rebuilds the live list.
  void updateInternalHandleArrays() const;
  void rebuildLiveHandles() const;

  mutable std::vector<BaseObject *> m_appendedHandles;
  mutable std::vector<BaseObject *> m_appHandles;
  mutable std::vector<BaseObject *> m_liveHandles;
  size_t m_capacity{0};
  size_t m_begin{0};
  size_t m_end{0};

  void privatize() override;
};

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::ObjectArray *, ANARI_ARRAY1D);
