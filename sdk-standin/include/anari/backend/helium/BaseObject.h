#pragma once

// Base of every object a helium device hands out, arrays and frames
// included: two reference counts, parameters, a lock, the moments of its
// parameter changes, commits and finalizations (by which the deferred commit
// buffer skips objects that did not change), and observers that hear of its
// changes.

#include "LockableObject.h"
#include "utility/TimeStamp.h"
// anari
#include <anari/anari_cpp.hpp>
// std
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "BaseGlobalDeviceState.h"
#include "utility/IntrusivePtr.h"
#include "utility/ParameterizedObject.h"

namespace helium {

struct BaseObject : public RefCounted, ParameterizedObject, LockableObject
{
  BaseObject(ANARIDataType type, BaseGlobalDeviceState *state);
  virtual ~BaseObject();

  virtual bool isValid() const = 0;

  // Implements anariGetProperty on this object; true when answered.
  virtual bool getProperty(const std::string_view &name, ANARIDataType type,
                           void *ptr, uint64_t size, uint32_t flags) = 0;

  // Runs when the commit buffer is flushed, only if parameters changed since
  // the last processed commit; reads see the committed snapshot.
  virtual void commitParameters() = 0;

  // Runs after commits in the same flush, for objects marked updated.
  virtual void finalize() = 0;

  ANARIDataType type() const;

  TimeStamp lastParameterChanged() const;
  void markParameterChanged();

  // Takes the committed snapshot (at anariCommitParameters) and remembers
  // which parameter change it reflects.
  void snapshotParameters();

  TimeStamp lastUpdated() const;
  void markUpdated();

  TimeStamp lastCommitted() const;
  virtual void markCommitted();

  TimeStamp lastFinalized() const;
  virtual void markFinalized();

  // printf-style message through the device's status callback, with this
  // object as the source.
  template <typename... Args>
  void reportMessage(ANARIStatusSeverity, const char *fmt,
                     Args &&...args) const;

  // Observers are queued for finalization whenever this object changes.
  void addChangeObserver(BaseObject *obj);
  void removeChangeObserver(BaseObject *obj);
  void notifyChangeObservers() const;

  BaseGlobalDeviceState *deviceState() const;

protected:
  // What notifyChangeObservers() does to each observer: by default marks it
  // updated and queues it for finalization.
  virtual void notifyChangeObserver(BaseObject *obj) const;

  BaseGlobalDeviceState *m_state{nullptr};

private:
  // The events whose moments the deferred commit buffer compares.
  enum Moment
  {
    ParamsChanged,
    SnapshotTaken, // the ParamsChanged moment the last snapshot reflects
    Updated,
    Committed,
    Finalized,
    MomentCount
  };

  void countLive(int delta) const;

  const ANARIDataType m_objectType;
  // Written under the object's lock by API calls and read by a flush on
  // another thread, which takes no object lock.
  std::atomic<TimeStamp> m_moments[MomentCount]{};
  std::vector<BaseObject *> m_observers;
};

// Where an object of this type goes in a flush's finalization order (lower
// first): the leaves of a scene before what refers to them.
int commitPriority(ANARIDataType type);

// printf into a std::string.
std::string string_printf(const char *fmt, ...);

template <typename... Args>
inline void BaseObject::reportMessage(ANARIStatusSeverity severity,
                                      const char *fmt, Args &&...args) const
{
  const BaseGlobalDeviceState *state = deviceState();
  if (state == nullptr || !state->messageFunction)
    return;
  state->messageFunction(
      severity, string_printf(fmt, std::forward<Args>(args)...), type(), this);
}

// Writes v to untyped memory; a bool as one byte 0 or 1.
template <typename T> inline void writeToVoidP(void *_p, T v)
{
  if constexpr (std::is_same_v<T, bool>) {
    const uint8_t asByte = v ? 1 : 0;
    std::memcpy(_p, &asByte, 1);
  } else {
    std::memcpy(_p, &v, sizeof(T));
  }
}

} // namespace helium

#define HELIUM_ANARI_TYPEFOR_SPECIALIZATION(type, anari_type)                  \
  namespace anari {                                                            \
  ANARI_TYPEFOR_SPECIALIZATION(type, anari_type);                              \
  }

#define HELIUM_ANARI_TYPEFOR_DEFINITION(type)                                  \
  namespace anari {                                                            \
  ANARI_TYPEFOR_DEFINITION(type);                                              \
  }

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::BaseObject *, ANARI_OBJECT);
