#include "helium/array/ObjectArray.h"
#include "ArraySize.h"

namespace helium {

namespace {

const Array1DMemoryDescriptor &checked(const Array1DMemoryDescriptor &d)
{
  checkedElementCount({d.numItems}, d.elementType);
  return d;
}

} // namespace

ObjectArray::ObjectArray(BaseGlobalDeviceState *state,
                         const Array1DMemoryDescriptor &d)
    : Array(ANARI_ARRAY1D, state, checked(d)), m_window(d.numItems)
{
  initManagedMemory();
  holdHandlesInMemory();
}

// The references go with the member vectors.
ObjectArray::~ObjectArray() = default;

void ObjectArray::holdHandlesInMemory()
{
  // Memory that was given back at privatization, or that holds no handles,
  // leaves the references as they are.
  const auto *memory = static_cast<BaseObject *const *>(data());
  if (memory != nullptr && anari::isObject(elementType())) {
    std::vector<IntrusivePtr<BaseObject>> fresh(memory,
                                                memory + m_window.capacity);
    m_fromMemory.swap(fresh);
  } else {
    m_fromMemory.resize(m_window.capacity);
  }
  arrangeVisibleHandles();
}

void ObjectArray::arrangeVisibleHandles()
{
  m_visible.clear();
  m_visible.reserve(m_window.count() + m_appended.size());
  for (size_t i = m_window.first; i < m_window.pastLast; ++i)
    m_visible.push_back(m_fromMemory[i].ptr);
  for (const IntrusivePtr<BaseObject> &handle : m_appended)
    m_visible.push_back(handle.ptr);
}

void ObjectArray::commitParameters()
{
  m_window.adoptParameters(*this);
  arrangeVisibleHandles();
}

void ObjectArray::finalize()
{
  markDataModified();
  notifyChangeObservers();
}

size_t ObjectArray::size() const
{
  return m_window.count();
}

size_t ObjectArray::totalSize() const
{
  return m_window.count() + m_appended.size();
}

size_t ObjectArray::totalCapacity() const
{
  return m_window.capacity;
}

BaseObject **ObjectArray::handlesBegin() const
{
  return m_visible.data();
}

BaseObject **ObjectArray::handlesEnd() const
{
  return m_visible.data() + m_visible.size();
}

void ObjectArray::unmap()
{
  // While mapped, the application may have written other handles.
  if (isMapped())
    holdHandlesInMemory();
  Array::unmap();
}

void ObjectArray::appendHandle(BaseObject *o)
{
  if (o == nullptr)
    return;
  m_appended.emplace_back(o);
  arrangeVisibleHandles();
}

void ObjectArray::removeAppendedHandles()
{
  // Rearranged before the references go, which may destroy objects.
  std::vector<IntrusivePtr<BaseObject>> removed;
  removed.swap(m_appended);
  arrangeVisibleHandles();
}

void ObjectArray::privatize()
{
  // The references in m_fromMemory keep the handles, so the application's
  // memory goes back now: a shared array forgets it, a captured one hands it
  // to its deleter.
  makePrivatizedCopy(m_window.capacity);
  freeAppMemory();
}

} // namespace helium
