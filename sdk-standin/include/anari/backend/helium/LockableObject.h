#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace helium {

namespace detail {
class ObjectLock;
}

// One mutex per object, so that API calls on the same object from several
// threads run one at a time.
struct LockableObject
{
  LockableObject() = default;
  virtual ~LockableObject() = default;

  std::scoped_lock<std::mutex> scopeLockObject();

private:
  friend class detail::ObjectLock;

  std::mutex m_objectMutex;
  // The thread holding m_objectMutex through a detail::ObjectLock.
  std::atomic<std::thread::id> m_lockOwner{};
};

inline std::scoped_lock<std::mutex> LockableObject::scopeLockObject()
{
  return std::scoped_lock<std::mutex>(m_objectMutex);
}

} // namespace helium
