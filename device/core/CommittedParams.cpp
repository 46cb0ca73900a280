#include "core/CommittedParams.h"

#include <anari/anari_cpp/Traits.h>

namespace capture_device {

CommittedParams::CommittedParams(const char *st) : subtype(st ? st : "") {}

CommittedParams::~CommittedParams() = default;

void CommittedParams::rememberCommitted()
{
  std::vector<Param> staged = stagedParameters();
  std::lock_guard<std::mutex> lock(atCommitMutex);
  atCommit.swap(staged);
  committedSinceUpdate = true;
  // The replaced copy goes with `staged`, after the lock.
}

void CommittedParams::update()
{
  std::vector<Param> taken;
  {
    std::lock_guard<std::mutex> lock(atCommitMutex);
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
        references.push_back(std::move(param.second));
    }
    list.clear();
  };
  take(params);
  std::lock_guard<std::mutex> lock(atCommitMutex);
  take(atCommit);
}

} // namespace capture_device
