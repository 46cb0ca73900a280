#include "helium/utility/DeferredCommitBuffer.h"
#include "helium/BaseObject.h"

#include <algorithm>

namespace helium {

namespace {

// Holds the INTERNAL references of a list of queued objects and drops them
// when the list goes out of scope, also when a commit throws.
struct QueuedObjects
{
  std::vector<BaseObject *> objects;

  QueuedObjects() = default;
  QueuedObjects(const QueuedObjects &) = delete;
  QueuedObjects &operator=(const QueuedObjects &) = delete;
  ~QueuedObjects()
  {
    // Swap first: releasing may destroy objects that queue others.
    std::vector<BaseObject *> doomed;
    doomed.swap(objects);
    for (BaseObject *obj : doomed)
      obj->refDec(RefType::INTERNAL);
  }

  void add(BaseObject *obj)
  {
    objects.push_back(obj);
    obj->refInc(RefType::INTERNAL);
  }
};

} // namespace

DeferredCommitBuffer::DeferredCommitBuffer() = default;

DeferredCommitBuffer::~DeferredCommitBuffer()
{
  clear();
}

void DeferredCommitBuffer::addObjectToCommit(BaseObject *obj)
{
  if (!obj)
    return;
  std::lock_guard<std::recursive_mutex> guard(m_swapMutex);
  m_commitBufferStaging.push_back(obj);
  obj->refInc(RefType::INTERNAL);
}

void DeferredCommitBuffer::addObjectToFinalize(BaseObject *obj)
{
  if (!obj)
    return;
  std::lock_guard<std::recursive_mutex> guard(m_swapMutex);
  m_finalizationBufferStaging.push_back(obj);
  obj->refInc(RefType::INTERNAL);
}

void DeferredCommitBuffer::flush()
{
  std::lock_guard<std::recursive_mutex> flushGuard(m_flushMutex);

  QueuedObjects commits;
  QueuedObjects finalizations;
  {
    std::lock_guard<std::recursive_mutex> guard(m_swapMutex);
    commits.objects.swap(m_commitBufferStaging);
    finalizations.objects.swap(m_finalizationBufferStaging);
  }
  if (commits.objects.empty() && finalizations.objects.empty())
    return;

  bool didCommit = false;
  for (size_t i = 0; i < commits.objects.size(); i++) {
    BaseObject *obj = commits.objects[i];
    if (obj->lastParameterChanged() <= obj->lastCommitted())
      continue;
    {
      ParameterizedObject::ReadCommittedScope readScope(obj);
      obj->commitParameters();
    }
    obj->markCommitted();
    obj->markUpdated();
    finalizations.add(obj);
    didCommit = true;
  }
  if (didCommit)
    m_lastCommit = newTimeStamp();

  std::stable_sort(finalizations.objects.begin(), finalizations.objects.end(),
                   [](const BaseObject *a, const BaseObject *b) {
                     return commitPriority(a->type()) <
                            commitPriority(b->type());
                   });
  bool didFinalize = false;
  for (size_t i = 0; i < finalizations.objects.size(); i++) {
    BaseObject *obj = finalizations.objects[i];
    if (obj->lastUpdated() <= obj->lastFinalized())
      continue;
    {
      ParameterizedObject::ReadCommittedScope readScope(obj);
      obj->finalize();
    }
    obj->markFinalized();
    obj->notifyChangeObservers();
    didFinalize = true;
  }
  if (didFinalize)
    m_lastFinalization = newTimeStamp();
}

TimeStamp DeferredCommitBuffer::lastObjectCommit() const
{
  return m_lastCommit;
}

TimeStamp DeferredCommitBuffer::lastObjectFinalization() const
{
  return m_lastFinalization;
}

void DeferredCommitBuffer::clear()
{
  QueuedObjects commits;
  QueuedObjects finalizations;
  std::lock_guard<std::recursive_mutex> guard(m_swapMutex);
  commits.objects.swap(m_commitBufferStaging);
  finalizations.objects.swap(m_finalizationBufferStaging);
}

bool DeferredCommitBuffer::empty() const
{
  std::lock_guard<std::recursive_mutex> guard(m_swapMutex);
  return m_commitBufferStaging.empty() && m_finalizationBufferStaging.empty();
}

} // namespace helium
