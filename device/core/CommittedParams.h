#pragma once

// The subtype and committed parameters of a recorded object or frame, as the
// capture writer reads them.

#include <helium/utility/AnariAny.h>
#include <helium/utility/ParameterizedObject.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace capture_device {

// helium's ParameterizedObject can read one committed parameter by name but
// cannot list the committed names, and only a class derived from it can walk
// its staged list. So the names are taken from the staged list at the
// application's anariCommitParameters (rememberCommittedNames, called by the
// device just before helium snapshots the same list), and update() reads
// each of those names from helium's committed snapshot when the deferred
// commit runs. Names set after that commit are not in the list, and names
// unset after it are still in helium's snapshot, so the result is the
// parameters as they stood at the last commit, in helium's order.
class CommittedParams
{
public:
  explicit CommittedParams(const char *subtype = nullptr);
  virtual ~CommittedParams();

  // Called with the object's lock held, at the application's commit.
  void rememberCommittedNames();

  // Rebuilds `params` from source's committed parameters; run inside the
  // object's commitParameters, while helium reads its committed snapshot.
  void update(const helium::ParameterizedObject &source);

  std::string subtype;
  std::vector<std::pair<std::string, helium::AnariAny>> params;

protected:
  // The names of the staged parameters, in helium's order. Implemented by
  // the helium side of the object, typically as
  //   return namesIn(params_begin(), params_end());
  virtual std::vector<std::string> stagedParameterNames() = 0;

  template <typename ParamIterator>
  static std::vector<std::string> namesIn(ParamIterator begin,
                                          ParamIterator end)
  {
    std::vector<std::string> names;
    for (; begin != end; ++begin)
      names.push_back(begin->first);
    return names;
  }

private:
  // Written on the committing thread, read on the flushing thread.
  std::mutex namesMutex;
  std::vector<std::string> namesAtCommit;
};

} // namespace capture_device
