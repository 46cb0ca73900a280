#include "helium/BaseDevice.h"

#include <algorithm>
#include <vector>

namespace helium {
namespace detail {

namespace {

// Objects whose lock this thread holds through an ObjectLock.
thread_local std::vector<const LockableObject *> t_heldLocks;

} // namespace

ObjectLock::ObjectLock(LockableObject *object)
{
  if (!object || std::find(t_heldLocks.begin(), t_heldLocks.end(), object) !=
                     t_heldLocks.end())
    return;
  object->m_objectMutex.lock();
  try {
    t_heldLocks.push_back(object);
  } catch (...) {
    object->m_objectMutex.unlock();
    throw;
  }
  m_locked = object;
}

ObjectLock::~ObjectLock()
{
  if (!m_locked)
    return;
  m_locked->m_objectMutex.unlock();
  t_heldLocks.erase(
      std::find(t_heldLocks.begin(), t_heldLocks.end(), m_locked));
}

} // namespace detail
} // namespace helium
