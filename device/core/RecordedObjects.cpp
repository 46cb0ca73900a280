/*
 * Links recorded objects into an intrusive list whose links lie in the objects themselves, so
 * adding and removing take constant time and no allocation. At device release the list is walked
 * once to find objects without public references and break their cycles.
 */
#include "core/RecordedObjects.h"

#include "core/CommittedParams.h"
#include "core/ReleaseQueue.h"

#include <helium/BaseObject.h>

#include <vector>

namespace capture_device {

void RecordedObjects::add(CommittedParams *object)
{
  std::lock_guard<std::mutex> lock(mutex);
  object->nextRecorded = first;
  object->previousRecorded = nullptr;
  if (first)
    first->previousRecorded = object;
  first = object;
}

void RecordedObjects::remove(CommittedParams *object)
{
  std::lock_guard<std::mutex> lock(mutex);
  // An object without links that is not the head leaves the list unchanged, so removing it twice
  // does no harm.
  if (object->previousRecorded)
    object->previousRecorded->nextRecorded = object->nextRecorded;
  else if (first == object)
    first = object->nextRecorded;
  if (object->nextRecorded)
    object->nextRecorded->previousRecorded = object->previousRecorded;
  object->previousRecorded = object->nextRecorded = nullptr;
}

void RecordedObjects::releaseUnheld()
{
  // A reference on each keeps them all alive while they drop theirs, so
  // that none goes before its turn; releasing these frees the unheld ones.
  std::vector<helium::AnariAny> unheld;
  std::vector<CommittedParams *> dropping;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (CommittedParams *o = first; o != nullptr; o = o->nextRecorded) {
      // A cross-cast, as CommittedParams is not itself a helium object.
      auto *object = dynamic_cast<helium::BaseObject *>(o);
      if (!object || object->useCount(helium::RefType::PUBLIC) != 0)
        continue;
      unheld.emplace_back(object->type(), &object);
      dropping.push_back(o);
    }
  }
  // Runs after the lock is gone, because releasing can run destructors that call remove(), which
  // takes the same mutex.
  for (CommittedParams *o : dropping)
    o->dropReferences();
  releaseIteratively(std::move(unheld));
}

} // namespace capture_device
