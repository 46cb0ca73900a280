#pragma once

// Base of every object a helium device hands out (arrays and frames
// included): reference counts, parameters, a lock, and the time stamps that
// let the deferred commit buffer skip objects that did not change.

#include "LockableObject.h"
#include "utility/TimeStamp.h"
// anari
#include <anari/anari_cpp.hpp>
// std
#include <cstring>
#include <string>
#include <string_view>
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
  virtual void notifyChangeObserver(BaseObject *obj) const;

  BaseGlobalDeviceState *m_state{nullptr};

private:
  void incrementObjectCount();
  void decrementObjectCount();

  std::vector<BaseObject *> m_changeObservers;
  TimeStamp m_lastParameterChanged{0};
  TimeStamp m_lastCommitSnapshot{0};
  TimeStamp m_lastUpdated{0};
  TimeStamp m_lastCommitted{0};
  TimeStamp m_lastFinalized{0};
  ANARIDataType m_type{ANARI_OBJECT};
};

// Finalization order by object type: higher values are finalized later.
int commitPriority(ANARIDataType type);

std::string string_printf(const char *fmt, ...);

template <typename... Args>
inline void BaseObject::reportMessage(ANARIStatusSeverity severity,
                                      const char *fmt, Args &&...args) const
{
  if (!m_state || !m_state->messageFunction)
    return;
  const std::string msg = string_printf(fmt, std::forward<Args>(args)...);
  m_state->messageFunction(severity, msg, type(), this);
}

template <typename T> inline void writeToVoidP(void *_p, T v)
{
  std::memcpy(_p, &v, sizeof(v));
}

template <> inline void writeToVoidP(void *_p, bool _v)
{
  const uint8_t v = _v ? 1 : 0;
  std::memcpy(_p, &v, sizeof(v));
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
