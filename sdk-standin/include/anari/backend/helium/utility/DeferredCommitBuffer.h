#pragma once

// The queue behind deferred commits. anariCommitParameters queues an object
// here; flush() later runs commitParameters() on each queued object whose
// parameters changed since its last processed commit (in queue order, reading
// its snapshot), and then finalize() on each object marked updated, in
// ascending commitPriority() order. A queued object holds an INTERNAL
// reference until it has been processed or the queue is cleared.

#include "TimeStamp.h"
// std
#include <mutex>
#include <vector>

namespace helium {

struct BaseObject;

struct DeferredCommitBuffer
{
  DeferredCommitBuffer();
  ~DeferredCommitBuffer();

  void addObjectToCommit(BaseObject *obj);
  void addObjectToFinalize(BaseObject *obj);

  // What gets queued while a flush runs waits for the next one.
  void flush();

  TimeStamp lastObjectCommit() const;
  TimeStamp lastObjectFinalization() const;

  // Drops everything queued without running it.
  void clear();

  bool empty() const;

private:
  std::vector<BaseObject *> m_toCommit;
  std::vector<BaseObject *> m_toFinalize;
  TimeStamp m_committedAt{0};
  TimeStamp m_finalizedAt{0};
  // Guards the two queues.
  mutable std::recursive_mutex m_queues;
  // One flush at a time; recursive because a commit may flush again.
  std::recursive_mutex m_flushing;
};

} // namespace helium
