/*
 * Queues objects for commit and finalization and works the queues off in flush(). Queuing takes an
 * internal reference, which a Batch takes over by swapping the whole queue out under m_queues; the
 * objects' own code then runs without that lock and may queue more work for a later flush. Commits
 * run first, in queue order, and add their objects to the finalizations, which run sorted by
 * commitPriority. Time stamps on each object decide whether queued work is still due, so a second
 * entry for an unchanged object is skipped.
 */
#include "helium/utility/DeferredCommitBuffer.h"
#include "helium/BaseObject.h"

#include <algorithm>

namespace helium {

namespace {

// Queued objects taken out of the buffer. Dropping the batch drops their
// queue references, also when a commit throws.
class Batch
{
public:
  explicit Batch(std::vector<BaseObject *> &queue) { m_objects.swap(queue); }
  Batch(const Batch &) = delete;
  Batch &operator=(const Batch &) = delete;
  ~Batch()
  {
    // Taken out first: a release may destroy objects that queue others.
    std::vector<BaseObject *> doomed;
    doomed.swap(m_objects);
    for (BaseObject *object : doomed)
      object->refDec(RefType::INTERNAL);
  }

  std::vector<BaseObject *> &objects() { return m_objects; }

  void add(BaseObject *object)
  {
    // Paired with the refDec in the destructor, as for objects that came in through enqueue().
    object->refInc(RefType::INTERNAL);
    m_objects.push_back(object);
  }

private:
  std::vector<BaseObject *> m_objects;
};

// Runs the commits of a batch; the committed objects join the finalizations.
bool runCommits(Batch &commits, Batch &finalizations)
{
  bool ranAny = false;
  for (BaseObject *object : commits.objects()) {
    const bool pending =
        object->lastCommitted() < object->lastParameterChanged();
    if (!pending)
      continue;
    {
      ParameterizedObject::ReadCommittedScope snapshot(object);
      object->commitParameters();
    }
    object->markCommitted();
    // Without a newer update stamp, runFinalizations() would skip the object as already finalized.
    object->markUpdated();
    finalizations.add(object);
    ranAny = true;
  }
  return ranAny;
}

bool runFinalizations(Batch &finalizations)
{
  std::vector<BaseObject *> &objects = finalizations.objects();
  auto earlier = [](const BaseObject *a, const BaseObject *b) {
    return commitPriority(a->type()) < commitPriority(b->type());
  };
  // Puts a geometry before a frame even if the frame was queued first; being stable, it keeps
  // queue order among equal priorities.
  std::stable_sort(objects.begin(), objects.end(), earlier);
  bool ranAny = false;
  for (BaseObject *object : objects) {
    if (object->lastFinalized() >= object->lastUpdated())
      continue; // already finalized since its last update
    {
      ParameterizedObject::ReadCommittedScope snapshot(object);
      object->finalize();
    }
    object->markFinalized();
    object->notifyChangeObservers();
    ranAny = true;
  }
  return ranAny;
}

void enqueue(std::recursive_mutex &guard, std::vector<BaseObject *> &queue,
             BaseObject *object)
{
  if (object == nullptr)
    return;
  std::lock_guard<std::recursive_mutex> lock(guard);
  object->refInc(RefType::INTERNAL);
  queue.push_back(object);
}

} // namespace

DeferredCommitBuffer::DeferredCommitBuffer() = default;

DeferredCommitBuffer::~DeferredCommitBuffer()
{
  // Work still queued is dropped without being run.
  clear();
}

void DeferredCommitBuffer::addObjectToCommit(BaseObject *obj)
{
  enqueue(m_queues, m_toCommit, obj);
}

void DeferredCommitBuffer::addObjectToFinalize(BaseObject *obj)
{
  enqueue(m_queues, m_toFinalize, obj);
}

void DeferredCommitBuffer::flush()
{
  // Held for the whole flush, so a second thread waits for the first; being recursive, it lets the
  // same thread enter flush() again from a commit.
  std::lock_guard<std::recursive_mutex> oneAtATime(m_flushing);
  std::unique_lock<std::recursive_mutex> queues(m_queues);
  Batch commits(m_toCommit);
  Batch finalizations(m_toFinalize);
  queues.unlock();

  if (runCommits(commits, finalizations))
    m_committedAt = newTimeStamp();
  if (runFinalizations(finalizations))
    m_finalizedAt = newTimeStamp();
}

TimeStamp DeferredCommitBuffer::lastObjectCommit() const
{
  return m_committedAt;
}

TimeStamp DeferredCommitBuffer::lastObjectFinalization() const
{
  return m_finalizedAt;
}

void DeferredCommitBuffer::clear()
{
  // The batches die after the lock, so their releases may queue again.
  std::unique_lock<std::recursive_mutex> queues(m_queues);
  Batch commits(m_toCommit);
  Batch finalizations(m_toFinalize);
  queues.unlock();
}

bool DeferredCommitBuffer::empty() const
{
  std::lock_guard<std::recursive_mutex> lock(m_queues);
  return m_toCommit.empty() && m_toFinalize.empty();
}

} // namespace helium
