#include "core/CommittedParams.h"

#include <anari/anari_cpp/Traits.h>

#include <cstddef>
#include <cstdint>

namespace capture_device {

std::mutex &CommittedParams::atCommitMutex() const
{
  // Each on a cache line of its own, so that two threads committing objects
  // of different locks do not share one. Never destroyed: an object may be
  // released while the process exits.
  struct alignas(64) Lock
  {
    std::mutex mutex;
  };
  constexpr size_t lockCount = 64;
  static Lock *const locks = new Lock[lockCount];
  const uintptr_t address = reinterpret_cast<uintptr_t>(this);
  return locks[(address / alignof(std::max_align_t)) % lockCount].mutex;
}

CommittedParams::CommittedParams(const char *st) : subtype(st ? st : "") {}

CommittedParams::~CommittedParams() = default;

void CommittedParams::rememberCommitted()
{
  std::vector<Param> staged = stagedParameters();
  std::lock_guard<std::mutex> lock(atCommitMutex());
  atCommit.swap(staged);
  committedSinceUpdate = true;
  // The replaced copy goes with `staged`, after the lock.
}

void CommittedParams::update()
{
  std::vector<Param> taken;
  {
    std::lock_guard<std::mutex> lock(atCommitMutex());
    if (!committedSinceUpdate)
      return;
    taken.swap(atCommit);
    committedSinceUpdate = false;
  }
  // Copied rather than moved: allocated now, the snapshots that one flush
  // makes lie together in memory, in queue order, which the writer's walk
  // over a large scene reads much faster than copies made commit by commit.
  std::vector<Param> fresh(taken.begin(), taken.end());
  // Replaced as a whole; the old values go with `fresh`.
  params.swap(fresh);
}

void CommittedParams::takeReferences(std::vector<helium::AnariAny> &references)
{
  auto take = [&references](std::vector<Param> &list) {
    for (Param &param : list) {
      if (anari::isObject(param.second.type()))
        references.push_back(param.second.toAny());
    }
    list.clear();
  };
  take(params);
  std::lock_guard<std::mutex> lock(atCommitMutex());
  take(atCommit);
}

} // namespace capture_device
