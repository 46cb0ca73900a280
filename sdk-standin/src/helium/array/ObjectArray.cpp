#include "helium/array/ObjectArray.h"
#include "ActiveRange.h"
#include "ArraySize.h"

#include <algorithm>

namespace helium {

namespace {

const Array1DMemoryDescriptor &validated(const Array1DMemoryDescriptor &d)
{
  checkedElementCount({d.numItems}, d.elementType);
  return d;
}

void addReference(BaseObject *obj)
{
  if (obj)
    obj->refInc(RefType::INTERNAL);
}

void dropReference(BaseObject *obj)
{
  if (obj)
    obj->refDec(RefType::INTERNAL);
}

} // namespace

ObjectArray::ObjectArray(BaseGlobalDeviceState *state,
                         const Array1DMemoryDescriptor &d)
    : Array(ANARI_ARRAY1D, state, validated(d)), m_capacity(d.numItems),
      m_end(d.numItems)
{
  initManagedMemory();
  updateInternalHandleArrays();
}

ObjectArray::~ObjectArray()
{
  std::for_each(m_appHandles.begin(), m_appHandles.end(), dropReference);
  std::for_each(m_appendedHandles.begin(), m_appendedHandles.end(),
                dropReference);
}

void ObjectArray::commitParameters()
{
  const ActiveRange range = readActiveRange(*this, m_capacity);
  m_begin = range.begin;
  m_end = range.end;
  rebuildLiveHandles();
}

void ObjectArray::finalize()
{
  markDataModified();
  notifyChangeObservers();
}

size_t ObjectArray::totalSize() const
{
  return size() + m_appendedHandles.size();
}

size_t ObjectArray::totalCapacity() const
{
  return m_capacity;
}

size_t ObjectArray::size() const
{
  return m_end - m_begin;
}

void ObjectArray::unmap()
{
  // The application may have written new handles while it was mapped.
  if (isMapped())
    updateInternalHandleArrays();
  Array::unmap();
}

BaseObject **ObjectArray::handlesBegin() const
{
  return m_liveHandles.data();
}

BaseObject **ObjectArray::handlesEnd() const
{
  return m_liveHandles.data() + m_liveHandles.size();
}

void ObjectArray::appendHandle(BaseObject *o)
{
  if (!o)
    return;
  m_appendedHandles.push_back(o);
  addReference(o);
  rebuildLiveHandles();
}

void ObjectArray::removeAppendedHandles()
{
  std::vector<BaseObject *> appended;
  appended.swap(m_appendedHandles);
  rebuildLiveHandles();
  std::for_each(appended.begin(), appended.end(), dropReference);
}

void ObjectArray::updateInternalHandleArrays() const
{
  // Without memory (given back at privatization) the handles stay as they
  // are; only memory of an object element type holds handles.
  const auto *mem = static_cast<BaseObject *const *>(data());
  if (!mem || !anari::isObject(elementType())) {
    m_appHandles.resize(m_capacity, nullptr);
    rebuildLiveHandles();
    return;
  }
  std::vector<BaseObject *> handles(mem, mem + m_capacity);
  // New references first, so that a handle kept across the update survives.
  std::for_each(handles.begin(), handles.end(), addReference);
  m_appHandles.swap(handles);
  rebuildLiveHandles();
  std::for_each(handles.begin(), handles.end(), dropReference);
}

void ObjectArray::rebuildLiveHandles() const
{
  m_liveHandles.assign(m_appHandles.begin() + m_begin,
                       m_appHandles.begin() + m_end);
  m_liveHandles.insert(m_liveHandles.end(), m_appendedHandles.begin(),
                       m_appendedHandles.end());
}

void ObjectArray::privatize()
{
  // The handles and their references live on in m_appHandles, so the
  // application's memory is given back now: a shared array forgets it, a
  // captured one goes to its deleter.
  makePrivatizedCopy(m_capacity);
  freeAppMemory();
}

} // namespace helium
