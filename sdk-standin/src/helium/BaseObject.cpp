#include "helium/BaseObject.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace helium {

int commitPriority(ANARIDataType type)
{
  // Finalization runs from the leaves of the scene up to the frame.
  switch (type) {
  case ANARI_FRAME:
    return 6;
  case ANARI_WORLD:
    return 5;
  case ANARI_INSTANCE:
    return 4;
  case ANARI_GROUP:
    return 3;
  case ANARI_SURFACE:
  case ANARI_VOLUME:
    return 2;
  case ANARI_MATERIAL:
  case ANARI_GEOMETRY:
    return 1;
  default:
    return 0;
  }
}

std::string string_printf(const char *fmt, ...)
{
  if (!fmt)
    return {};
  va_list args;
  va_start(args, fmt);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, fmt, measure);
  va_end(measure);
  std::string text;
  if (length > 0) {
    text.resize(size_t(length) + 1);
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(size_t(length));
  }
  va_end(args);
  return text;
}

namespace {

// The live-object counter of the state that an object of this type counts
// under.
template <typename Counts> auto &counterFor(Counts &counts, ANARIDataType type)
{
  switch (type) {
  case ANARI_FRAME:
    return counts.frames;
  case ANARI_CAMERA:
    return counts.cameras;
  case ANARI_RENDERER:
    return counts.renderers;
  case ANARI_WORLD:
    return counts.worlds;
  case ANARI_INSTANCE:
    return counts.instances;
  case ANARI_GROUP:
    return counts.groups;
  case ANARI_LIGHT:
    return counts.lights;
  case ANARI_SURFACE:
    return counts.surfaces;
  case ANARI_GEOMETRY:
    return counts.geometries;
  case ANARI_MATERIAL:
    return counts.materials;
  case ANARI_SAMPLER:
    return counts.samplers;
  case ANARI_VOLUME:
    return counts.volumes;
  case ANARI_SPATIAL_FIELD:
    return counts.spatialFields;
  case ANARI_ARRAY:
  case ANARI_ARRAY1D:
  case ANARI_ARRAY2D:
  case ANARI_ARRAY3D:
    return counts.arrays;
  default:
    return counts.unknown;
  }
}

} // namespace

BaseObject::BaseObject(ANARIDataType type, BaseGlobalDeviceState *state)
    : m_state(state), m_type(type)
{
  incrementObjectCount();
}

BaseObject::~BaseObject()
{
  decrementObjectCount();
}

ANARIDataType BaseObject::type() const
{
  return m_type;
}

TimeStamp BaseObject::lastParameterChanged() const
{
  return m_lastParameterChanged;
}

void BaseObject::markParameterChanged()
{
  m_lastParameterChanged = newTimeStamp();
}

void BaseObject::snapshotParameters()
{
  commitParameterSnapshot();
  m_lastCommitSnapshot = m_lastParameterChanged;
}

TimeStamp BaseObject::lastUpdated() const
{
  return m_lastUpdated;
}

void BaseObject::markUpdated()
{
  m_lastUpdated = newTimeStamp();
}

TimeStamp BaseObject::lastCommitted() const
{
  return m_lastCommitted;
}

void BaseObject::markCommitted()
{
  // Committed up to the change the snapshot reflects, not up to now: a
  // parameter set after the snapshot still counts as uncommitted.
  m_lastCommitted = m_lastCommitSnapshot;
}

TimeStamp BaseObject::lastFinalized() const
{
  return m_lastFinalized;
}

void BaseObject::markFinalized()
{
  m_lastFinalized = newTimeStamp();
}

void BaseObject::addChangeObserver(BaseObject *obj)
{
  m_changeObservers.push_back(obj);
}

void BaseObject::removeChangeObserver(BaseObject *obj)
{
  m_changeObservers.erase(
      std::remove(m_changeObservers.begin(), m_changeObservers.end(), obj),
      m_changeObservers.end());
}

void BaseObject::notifyChangeObservers() const
{
  for (BaseObject *observer : m_changeObservers)
    notifyChangeObserver(observer);
}

BaseGlobalDeviceState *BaseObject::deviceState() const
{
  return m_state;
}

void BaseObject::notifyChangeObserver(BaseObject *obj) const
{
  obj->markUpdated();
  if (m_state)
    m_state->commitBuffer.addObjectToFinalize(obj);
}

void BaseObject::incrementObjectCount()
{
  if (m_state)
    ++counterFor(m_state->objectCounts, type());
}

void BaseObject::decrementObjectCount()
{
  if (m_state)
    --counterFor(m_state->objectCounts, type());
}

} // namespace helium
