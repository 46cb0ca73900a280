#include "core/CommittedParams.h"

namespace capture_device {

CommittedParams::CommittedParams(const char *st) : subtype(st ? st : "") {}

CommittedParams::~CommittedParams() = default;

void CommittedParams::rememberCommittedNames()
{
  std::vector<std::string> names = stagedParameterNames();
  std::lock_guard<std::mutex> lock(namesMutex);
  namesAtCommit = std::move(names);
}

void CommittedParams::update(const helium::ParameterizedObject &source)
{
  std::vector<std::string> names;
  {
    std::lock_guard<std::mutex> lock(namesMutex);
    names = namesAtCommit;
  }

  // Built aside and swapped in, so the snapshot is replaced as a whole.
  std::vector<std::pair<std::string, helium::AnariAny>> fresh;
  fresh.reserve(names.size());
  for (std::string &name : names) {
    // A name can be missing from the snapshot only when a commit on another
    // thread raced this flush; it is then left out rather than invented.
    if (!source.hasParam(name))
      continue;
    helium::AnariAny value = source.getParamDirect(name);
    fresh.emplace_back(std::move(name), std::move(value));
  }
  params.swap(fresh);
}

} // namespace capture_device
