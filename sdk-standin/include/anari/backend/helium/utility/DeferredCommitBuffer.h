#pragma once

// The queue behind deferred commits. anariCommitParameters queues the object
// here; flush() then runs commitParameters() on every queued object whose
// parameters changed since its last processed commit (in queue order, each
// under a ReadCommittedScope), and finalize() on every updated object in
// ascending commitPriority order. A queued object holds an INTERNAL
// reference until it has been processed or the buffer is cleared.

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

  // Objects queued while a flush runs wait for the next flush.
  void flush();

  TimeStamp lastObjectCommit() const;
  TimeStamp lastObjectFinalization() const;

  // Drops every queued object without running its commit.
  void clear();

  bool empty() const;

private:
  std::vector<BaseObject *> m_commitBufferStaging;
  std::vector<BaseObject *> m_finalizationBufferStaging;
  TimeStamp m_lastCommit{0};
  TimeStamp m_lastFinalization{0};
  // m_swapMutex guards the staging lists, m_flushMutex serializes flushes.
  mutable std::recursive_mutex m_swapMutex;
  mutable std::recursive_mutex m_flushMutex;
};

} // namespace helium
