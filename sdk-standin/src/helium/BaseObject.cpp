#include "helium/BaseObject.h"
#include "LiveObjects.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace helium {

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}

int commitPriority(ANARIDataType type)
{
  // Rows from the leaves of a scene up to the frame; unlisted types come
  // first of all.
  static constexpr ANARIDataType order[][2] = {
      {ANARI_MATERIAL, ANARI_GEOMETRY}, {ANARI_SURFACE, ANARI_VOLUME},
      {ANARI_GROUP, ANARI_GROUP},       {ANARI_INSTANCE, ANARI_INSTANCE},
      {ANARI_WORLD, ANARI_WORLD},       {ANARI_FRAME, ANARI_FRAME},
  };
  int rank = 1;
  for (const auto &row : order) {
    if (type == row[0] || type == row[1])
      return rank;
    ++rank;
  }
  return 0;
}

std::string string_printf(const char *fmt, ...)
{
  std::string text;
  if (fmt == nullptr)
    return text;
  va_list args;
  va_start(args, fmt);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, args);
  if (length > 0) {
    // vsnprintf writes a terminator: room for it, then cut it off.
    text.assign(size_t(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), fmt, again);
    text.pop_back();
  }
  va_end(again);
  va_end(args);
  return text;
}

BaseObject::BaseObject(ANARIDataType type, BaseGlobalDeviceState *state)
    : m_state(state), m_objectType(type)
{
  countLive(+1);
}

BaseObject::~BaseObject()
{
  countLive(-1);
}

void BaseObject::countLive(int delta) const
{
  static_assert(std::tuple_size<decltype(m_state->m_liveObjects)>::value ==
                    liveObjectCategoryCount + 1,
                "a live-object slot per category and one for the others");
  if (m_state == nullptr)
    return;
  auto &slot = m_state->m_liveObjects[liveObjectSlot(m_objectType)];
  if (delta > 0)
    slot.fetch_add(1);
  else
    slot.fetch_sub(1);
}

ANARIDataType BaseObject::type() const
{
  return m_objectType;
}

BaseGlobalDeviceState *BaseObject::deviceState() const
{
  return m_state;
}

// The moments. Relaxed: each is one value on its own, and the snapshot it
// describes is guarded by the snapshot's lock. "Committed" is the parameter
// change that the processed snapshot reflected, not the moment of processing: a
// parameter set between anariCommitParameters and the flush is still pending
// afterwards.

void BaseObject::markParameterChanged()
{
  m_moments[ParamsChanged].store(newTimeStamp(), relaxed);
}

void BaseObject::snapshotParameters()
{
  commitParameterSnapshot();
  m_moments[SnapshotTaken].store(m_moments[ParamsChanged].load(relaxed),
                                 relaxed);
}

void BaseObject::markCommitted()
{
  m_moments[Committed].store(m_moments[SnapshotTaken].load(relaxed), relaxed);
}

void BaseObject::markUpdated()
{
  m_moments[Updated].store(newTimeStamp(), relaxed);
}

void BaseObject::markFinalized()
{
  m_moments[Finalized].store(newTimeStamp(), relaxed);
}

TimeStamp BaseObject::lastParameterChanged() const
{
  return m_moments[ParamsChanged].load(relaxed);
}

TimeStamp BaseObject::lastCommitted() const
{
  return m_moments[Committed].load(relaxed);
}

TimeStamp BaseObject::lastUpdated() const
{
  return m_moments[Updated].load(relaxed);
}

TimeStamp BaseObject::lastFinalized() const
{
  return m_moments[Finalized].load(relaxed);
}

// Observers.

void BaseObject::addChangeObserver(BaseObject *obj)
{
  m_observers.push_back(obj);
}

void BaseObject::removeChangeObserver(BaseObject *obj)
{
  auto gone = std::remove(m_observers.begin(), m_observers.end(), obj);
  m_observers.erase(gone, m_observers.end());
}

void BaseObject::notifyChangeObservers() const
{
  for (auto it = m_observers.begin(); it != m_observers.end(); ++it)
    notifyChangeObserver(*it);
}

void BaseObject::notifyChangeObserver(BaseObject *obj) const
{
  obj->markUpdated();
  if (m_state != nullptr)
    m_state->commitBuffer.addObjectToFinalize(obj);
}

} // namespace helium
