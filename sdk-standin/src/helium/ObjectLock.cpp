#include "helium/BaseDevice.h"

namespace helium {
namespace detail {

// Only the thread that holds the lock can find its own id as the owner, so
// the test needs no further synchronization.
ObjectLock::ObjectLock(LockableObject *object)
{
  if (!object || object->m_lockOwner.load() == std::this_thread::get_id())
    return;
  object->m_objectMutex.lock();
  object->m_lockOwner.store(std::this_thread::get_id());
  m_locked = object;
}

ObjectLock::~ObjectLock()
{
  if (!m_locked)
    return;
  m_locked->m_lockOwner.store(std::thread::id());
  m_locked->m_objectMutex.unlock();
}

} // namespace detail
} // namespace helium
