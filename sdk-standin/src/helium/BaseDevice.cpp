/*
 * Translates handle-based ANARI calls into method calls on reference-counted objects, with the
 * device itself as a special kind of handle. Work on an object's content goes through withObject,
 * which holds a reference and the object's lock meanwhile; frame calls first narrow the handle
 * with frameBehind. Setting a parameter only marks the object as changed, while a commit takes a
 * snapshot and queues the object in m_state's commit buffer, which a waiting property query
 * flushes. The device's own parameters bypass that queue. At destruction the buffer and those
 * parameters are emptied first, so that the live-object counters in m_state show what was leaked.
 */
#include "helium/BaseDevice.h"
#include "LiveObjects.h"
#include "helium/BaseFrame.h"
#include "helium/array/Array.h"

namespace helium {

// Handles /////////////////////////////////////////////////////////////////////

BaseObject *BaseDevice::objectBehind(ANARIObject handle) const
{
  // Null and the device's own handle give the same null result, so a caller that must tell them
  // apart tests for one of them itself, as unmapParameterArray does.
  if (handle == nullptr || handleIsDevice(handle))
    return nullptr;
  return &referenceFromHandle(handle);
}

BaseFrame *BaseDevice::frameBehind(ANARIFrame handle) const
{
  BaseObject *object = objectBehind(handle);
  if (object == nullptr)
    return nullptr;
  auto *frame = dynamic_cast<BaseFrame *>(object);
  if (frame == nullptr)
    reportMessage(ANARI_SEVERITY_ERROR, "frame operation on a non-frame");
  return frame;
}

// The reference keeps the object alive when a callback run during the call
// releases the application's last handle on it.
template <typename Op> bool BaseDevice::withObject(ANARIObject handle, Op &&op)
{
  BaseObject *object = objectBehind(handle);
  if (object == nullptr)
    return false;
  // Order matters: locals are destroyed in reverse, so the lock is released before the reference
  // is dropped. The other way round, dropping the last reference could destroy the object together
  // with the mutex that still has to be unlocked.
  IntrusivePtr<BaseObject> keepAlive(object);
  detail::ObjectLock lock(object);
  op(*object);
  return true;
}

// Arrays //////////////////////////////////////////////////////////////////////

void *BaseDevice::mapArray(ANARIArray a)
{
  // Stays null for a null handle, the device handle and a non-array.
  void *mapped = nullptr;
  withObject(a, [&](BaseObject &object) {
    if (auto *array = dynamic_cast<BaseArray *>(&object))
      mapped = array->map();
    else
      reportMessage(ANARI_SEVERITY_ERROR, "anariMapArray on a non-array");
  });
  return mapped;
}

void BaseDevice::unmapArray(ANARIArray a)
{
  withObject(a, [&](BaseObject &object) {
    if (auto *array = dynamic_cast<BaseArray *>(&object))
      array->unmap();
    else
      reportMessage(ANARI_SEVERITY_ERROR, "anariUnmapArray on a non-array");
  });
}

// Creates an array without application memory, attaches it to o under the given name and returns
// its mapped memory. The caller's items must hold one extent per dimension; a count other than 1
// or 2 is taken as 3.
void *BaseDevice::mapNewParameterArray(ANARIObject o, const char *name,
                                       ANARIDataType elementType,
                                       const uint64_t *items, int dimensions,
                                       uint64_t *elementStride)
{
  if (o == nullptr || name == nullptr)
    return nullptr;
  ANARIArray array = nullptr;
  ANARIDataType arrayType = ANARI_ARRAY1D;
  if (dimensions == 1) {
    array = newArray1D(nullptr, nullptr, nullptr, elementType, items[0]);
  } else if (dimensions == 2) {
    arrayType = ANARI_ARRAY2D;
    array =
        newArray2D(nullptr, nullptr, nullptr, elementType, items[0], items[1]);
  } else {
    arrayType = ANARI_ARRAY3D;
    array = newArray3D(nullptr, nullptr, nullptr, elementType, items[0],
                       items[1], items[2]);
  }
  if (array == nullptr)
    return nullptr;

  // The parameter takes over from the creator's handle as what keeps the
  // array alive; the local reference bridges the hand-over.
  IntrusivePtr<BaseObject> created(&referenceFromHandle(array));
  setParameter(o, name, arrayType, &array);
  created->refDec(RefType::PUBLIC);

  // Reads the parameter back to see whether it took. If it did not, the array goes away with the
  // local reference, and null is returned instead of a pointer into its memory.
  const ParameterizedObject *owner =
      handleIsDevice(o) ? static_cast<const ParameterizedObject *>(this)
                        : objectBehind(o);
  const bool attached = owner != nullptr &&
                        owner->getParamObject<BaseObject>(name) == created.ptr;
  if (!attached)
    return nullptr;
  // The stride is the plain element size, for example 12 bytes for ANARI_FLOAT32_VEC3. It is
  // written only once the array is known to be attached.
  if (elementStride != nullptr)
    *elementStride = anari::sizeOf(elementType);
  return mapArray(array);
}

void *BaseDevice::mapParameterArray1D(ANARIObject o, const char *name,
                                      ANARIDataType dataType,
                                      uint64_t numElements1,
                                      uint64_t *elementStride)
{
  const uint64_t items[] = {numElements1};
  return mapNewParameterArray(o, name, dataType, items, 1, elementStride);
}

void *BaseDevice::mapParameterArray2D(ANARIObject o, const char *name,
                                      ANARIDataType dataType,
                                      uint64_t numElements1,
                                      uint64_t numElements2,
                                      uint64_t *elementStride)
{
  const uint64_t items[] = {numElements1, numElements2};
  return mapNewParameterArray(o, name, dataType, items, 2, elementStride);
}

void *BaseDevice::mapParameterArray3D(ANARIObject o, const char *name,
                                      ANARIDataType dataType,
                                      uint64_t numElements1,
                                      uint64_t numElements2,
                                      uint64_t numElements3,
                                      uint64_t *elementStride)
{
  const uint64_t items[] = {numElements1, numElements2, numElements3};
  return mapNewParameterArray(o, name, dataType, items, 3, elementStride);
}

void BaseDevice::unmapParameterArray(ANARIObject o, const char *name)
{
  if (o == nullptr || name == nullptr)
    return;
  // Looks the array up by parameter name, so it unmaps whichever array is attached now; when the
  // lookup yields none, nothing is reported.
  auto unmapAttached = [&](const ParameterizedObject &owner) {
    if (auto *array = owner.getParamObject<BaseArray>(name))
      unmapArray(reinterpret_cast<ANARIArray>(array));
  };
  // A handle that is not null and no object is the device itself.
  if (!withObject(o, unmapAttached)) {
    detail::ObjectLock lock(this);
    unmapAttached(*this);
  }
}

// Parameters //////////////////////////////////////////////////////////////////

int BaseDevice::getProperty(ANARIObject o, const char *name, ANARIDataType type,
                            void *mem, uint64_t size, uint32_t mask)
{
  if (name == nullptr)
    return 0;
  if (handleIsDevice(o))
    return deviceGetProperty(name, type, mem, size, mask);
  // A handle without an object ends here, before the flush, so it triggers no commit work.
  if (objectBehind(o) == nullptr)
    return 0;
  // A waiting query sees every commit made before it.
  if (mask == ANARI_WAIT && m_state != nullptr)
    m_state->commitBuffer.flush();
  bool answered = false;
  withObject(o, [&](BaseObject &object) {
    answered = object.getProperty(name, type, mem, size, mask);
  });
  return answered ? 1 : 0;
}

void BaseDevice::setParameter(ANARIObject o, const char *name,
                              ANARIDataType type, const void *mem)
{
  if (name == nullptr)
    return;
  if (handleIsDevice(o)) {
    detail::ObjectLock lock(this);
    setParam(name, type, mem);
    return;
  }
  withObject(o, [&](BaseObject &object) {
    // Setting a null object is unsetting.
    const bool nullObject = anari::isObject(type) && mem == nullptr;
    // Only a call that reports a change moves the object's change time, which the next snapshot
    // records and a processed commit then copies into lastCommitted().
    const bool changed = nullObject ? object.removeParam(name)
                                    : object.setParam(name, type, mem);
    if (changed)
      object.markParameterChanged();
  });
}

void BaseDevice::unsetParameter(ANARIObject o, const char *name)
{
  if (name == nullptr)
    return;
  if (handleIsDevice(o)) {
    detail::ObjectLock lock(this);
    removeParam(name);
    return;
  }
  withObject(o, [&](BaseObject &object) {
    if (object.removeParam(name))
      object.markParameterChanged();
  });
}

void BaseDevice::unsetAllParameters(ANARIObject o)
{
  if (handleIsDevice(o)) {
    detail::ObjectLock lock(this);
    removeAllParams();
    return;
  }
  withObject(o, [](BaseObject &object) {
    if (object.removeAllParams())
      object.markParameterChanged();
  });
}

void BaseDevice::commitParameters(ANARIObject o)
{
  if (handleIsDevice(o)) {
    detail::ObjectLock lock(this);
    deviceCommitParameters();
    return;
  }
  // The snapshot is taken under the lock and before queueing, so that the
  // deferred commit sees exactly the parameters of this call.
  BaseObject *queued = nullptr;
  withObject(o, [&](BaseObject &object) {
    object.snapshotParameters();
    queued = &object;
  });
  if (queued != nullptr && m_state != nullptr)
    m_state->commitBuffer.addObjectToCommit(queued);
}

// Lifetime ////////////////////////////////////////////////////////////////////

void BaseDevice::retain(ANARIObject o)
{
  // Handles on the device are counted in m_deviceHandles, apart from object references; release()
  // is the counterpart that deletes the device.
  if (handleIsDevice(o))
    m_deviceHandles.fetch_add(1);
  else if (BaseObject *object = objectBehind(o))
    object->refInc(RefType::PUBLIC);
}

void BaseDevice::release(ANARIObject o)
{
  if (handleIsDevice(o)) {
    // fetch_sub returns the count before the decrement, so 1 means that this call dropped the last
    // handle. With two handles out, the first release reads 2, the second reads 1 and deletes; no
    // member may be touched after that.
    if (m_deviceHandles.fetch_sub(1) == 1)
      delete this;
    return;
  }
  BaseObject *object = objectBehind(o);
  if (object == nullptr)
    return;
  // A release without a handle to drop would free an object that the device
  // still uses.
  if (object->useCount(RefType::PUBLIC) > 0) {
    object->refDec(RefType::PUBLIC);
    return;
  }
  // For example, an object with one public reference that is also held as a parameter survives its
  // first release; a second release finds a public count of 0 and ends here with the object
  // untouched.
  reportMessage(ANARI_SEVERITY_WARNING,
                "detected too many releases of object (type %s)",
                anari::typenameOf(object->type()));
}

// Frames //////////////////////////////////////////////////////////////////////

const void *BaseDevice::frameBufferMap(ANARIFrame f, const char *channel,
                                       uint32_t *width, uint32_t *height,
                                       ANARIDataType *pixelType)
{
  // The frame may write all three outputs, whichever the caller wants.
  uint32_t widthSink = 0;
  uint32_t heightSink = 0;
  ANARIDataType typeSink = ANARI_UNKNOWN;
  if (width == nullptr)
    width = &widthSink;
  if (height == nullptr)
    height = &heightSink;
  if (pixelType == nullptr)
    pixelType = &typeSink;
  *width = 0;
  *height = 0;
  *pixelType = ANARI_UNKNOWN;

  // The outputs are already cleared, so a failure from here on leaves 0, 0 and ANARI_UNKNOWN
  // instead of the caller's old values.
  BaseFrame *frame = frameBehind(f);
  if (frame == nullptr || channel == nullptr)
    return nullptr;
  const void *pixels = nullptr;
  // The lambda ignores its argument: withObject serves here for the reference and the lock, while
  // the typed pointer comes from frameBehind.
  withObject(f, [&](BaseObject &) {
    pixels = frame->map(channel, width, height, pixelType);
  });
  return pixels;
}

void BaseDevice::frameBufferUnmap(ANARIFrame f, const char *channel)
{
  BaseFrame *frame = frameBehind(f);
  if (frame != nullptr && channel != nullptr)
    withObject(f, [&](BaseObject &) { frame->unmap(channel); });
}

void BaseDevice::renderFrame(ANARIFrame f)
{
  if (BaseFrame *frame = frameBehind(f))
    withObject(f, [&](BaseObject &) { frame->renderFrame(); });
}

int BaseDevice::frameReady(ANARIFrame f, ANARIWaitMask m)
{
  // Without a frame there is nothing to wait for: ready, so that polling
  // loops end.
  int ready = 1;
  // The lock is held through frameReady, so during an ANARI_WAIT other threads' locked operations
  // on this frame wait as well.
  if (BaseFrame *frame = frameBehind(f))
    withObject(f, [&](BaseObject &) { ready = frame->frameReady(m); });
  return ready;
}

void BaseDevice::discardFrame(ANARIFrame f)
{
  if (BaseFrame *frame = frameBehind(f))
    withObject(f, [&](BaseObject &) { frame->discard(); });
}

// The device object ///////////////////////////////////////////////////////////

BaseDevice::BaseDevice(ANARIStatusCallback defaultCallback, const void *userPtr)
{
  m_defaultStatusCB = defaultCallback;
  m_defaultStatusCBUserPtr = userPtr;
}

BaseDevice::BaseDevice(ANARILibrary l) : anari::DeviceImpl(l) {}

BaseDevice::~BaseDevice()
{
  if (m_state == nullptr)
    return;

  // Queued commits and the device's own parameters may hold the last
  // references to objects, which must die while the state they report to
  // still exists (it goes before the ParameterizedObject base does).
  m_state->commitBuffer.clear();
  // Removing the parameters clears the current set; the snapshot that follows replaces the earlier
  // one, which may hold references of its own.
  removeAllParams();
  commitParameterSnapshot();

  const auto &live = m_state->m_liveObjects;
  // Slots 0 to 13 belong to the named categories and slot 14 to every other type. The four array
  // types share a slot, so two leaked 1D arrays and one 2D array give a single message with a
  // count of 3.
  for (size_t slot = 0; slot < liveObjectCategoryCount; ++slot) {
    if (const size_t n = live[slot].load()) {
      reportMessage(ANARI_SEVERITY_WARNING, "detected %zu leaked %s objects", n,
                    liveObjectCategories[slot].handleName);
    }
  }
  if (const size_t n = live[otherObjectsSlot].load()) {
    reportMessage(
        ANARI_SEVERITY_WARNING,
        "detected %zu leaked ANARIObject objects created of unknown subtype",
        n);
  }
}

void BaseDevice::deviceCommitParameters()
{
  if (m_state == nullptr)
    return;
  // Callback and user pointer fall back separately: with only statusCallback set, it is called
  // with the default user pointer.
  m_state->statusCB =
      getParam<ANARIStatusCallback>("statusCallback", defaultStatusCallback());
  m_state->statusCBUserPtr =
      getParam<void *>("statusCallbackUserData",
                       const_cast<void *>(defaultStatusCallbackUserPtr()));
}

// The base device answers no property; 0 is also what getProperty returns for an unanswered query.
int BaseDevice::deviceGetProperty(const char *, ANARIDataType, void *, uint64_t,
                                  uint32_t)
{
  return 0;
}

} // namespace helium
