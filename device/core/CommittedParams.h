#pragma once

// The subtype and committed parameters of a recorded object or frame, as the
// capture writer reads them.

#include "core/CommittedValue.h"

#include <helium/utility/AnariAny.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace capture_device {

class RecordedObjects;

// At the application's anariCommitParameters the device copies the staged
// parameters (rememberCommitted, under the object's lock, just before helium
// takes its own snapshot of the same list); when helium's deferred commit
// runs, update() makes that copy the snapshot the writer reads. The copy is
// the device's own rather than read back from helium's snapshot later,
// because a commit on another thread can come between helium's snapshot and
// the flush: the snapshot is then always the whole of one commit, never
// names of one commit with values of another. Names set after that commit
// are not in it, names unset before it are not either, and the order is
// helium's (first set first).
class CommittedParams
{
public:
  using Param = std::pair<std::string, CommittedValue>;

  explicit CommittedParams(const char *subtype = nullptr);
  virtual ~CommittedParams();

  // Called with the object's lock held, at the application's commit.
  void rememberCommitted();

  // Replaces `params` by the parameters of the last remembered commit, if
  // there was one since the last update; run inside the object's
  // commitParameters, while the flush holds the scene gate.
  void update();

  // Drops every reference to other objects that the object holds through
  // its parameters: staged, committed and recorded.
  virtual void dropReferences() = 0;

  std::string subtype;
  std::vector<Param> params;

protected:
  // Copies of the staged parameters, in helium's order. Implemented by the
  // helium side of the object, typically as
  //   return {params_begin(), params_end()};
  virtual std::vector<Param> stagedParameters() = 0;

  // Moves the object values of the snapshot and of a remembered commit not
  // yet applied out to `references`, for a destructor to release.
  void takeReferences(std::vector<helium::AnariAny> &references);

private:
  friend class RecordedObjects;
  CommittedParams *previousRecorded{nullptr};
  CommittedParams *nextRecorded{nullptr};

  // The lock of atCommit: one of a few shared by all objects, as a mutex of
  // each object's own would cost more memory than most of their commits.
  std::mutex &atCommitMutex() const;

  // Written on the committing thread, taken on the flushing thread.
  std::vector<Param> atCommit;
  bool committedSinceUpdate{false};
};

} // namespace capture_device
