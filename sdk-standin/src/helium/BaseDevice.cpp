#include "helium/BaseDevice.h"
#include "helium/BaseFrame.h"
#include "helium/array/Array.h"

namespace helium {

namespace {

// Keeps the object behind a handle alive and locked for one API call, so
// that a callback that releases it during the call cannot free it under us.
struct ObjectCall
{
  explicit ObjectCall(BaseObject *object) : keep(object), lock(object) {}

  IntrusivePtr<BaseObject> keep;
  detail::ObjectLock lock;
};

} // namespace

BaseObject *BaseDevice::objectFromHandle(ANARIObject handle) const
{
  if (!handle || handleIsDevice(handle))
    return nullptr;
  return &referenceFromHandle(handle);
}

// Data arrays ////////////////////////////////////////////////////////////////

void *BaseDevice::mapArray(ANARIArray a)
{
  BaseObject *obj = objectFromHandle(a);
  auto *array = dynamic_cast<BaseArray *>(obj);
  if (!array) {
    if (obj)
      reportMessage(ANARI_SEVERITY_ERROR, "anariMapArray on a non-array");
    return nullptr;
  }
  ObjectCall call(array);
  return array->map();
}

void BaseDevice::unmapArray(ANARIArray a)
{
  BaseObject *obj = objectFromHandle(a);
  auto *array = dynamic_cast<BaseArray *>(obj);
  if (!array) {
    if (obj)
      reportMessage(ANARI_SEVERITY_ERROR, "anariUnmapArray on a non-array");
    return;
  }
  ObjectCall call(array);
  array->unmap();
}

// Parameters and lifetime ////////////////////////////////////////////////////

int BaseDevice::getProperty(ANARIObject o, const char *name, ANARIDataType type,
                            void *mem, uint64_t size, uint32_t mask)
{
  if (!name)
    return 0;
  if (handleIsDevice(o))
    return deviceGetProperty(name, type, mem, size, mask);
  BaseObject *obj = objectFromHandle(o);
  if (!obj)
    return 0;
  if (mask == ANARI_WAIT && m_state)
    m_state->commitBuffer.flush();
  ObjectCall call(obj);
  return obj->getProperty(name, type, mem, size, mask) ? 1 : 0;
}

void BaseDevice::setParameter(ANARIObject o, const char *name,
                              ANARIDataType type, const void *mem)
{
  if (!name)
    return;
  if (handleIsDevice(o)) {
    detail::ObjectLock lock(this);
    deviceSetParameter(name, type, mem);
    return;
  }
  BaseObject *obj = objectFromHandle(o);
  if (!obj)
    return;
  ObjectCall call(obj);
  // A null object value unsets the parameter.
  const bool changed = anari::isObject(type) && !mem
                           ? obj->removeParam(name)
                           : obj->setParam(name, type, mem);
  if (changed)
    obj->markParameterChanged();
}

void BaseDevice::unsetParameter(ANARIObject o, const char *name)
{
  if (!name)
    return;
  if (handleIsDevice(o)) {
    detail::ObjectLock lock(this);
    deviceUnsetParameter(name);
    return;
  }
  BaseObject *obj = objectFromHandle(o);
  if (!obj)
    return;
  ObjectCall call(obj);
  if (obj->removeParam(name))
    obj->markParameterChanged();
}

void BaseDevice::unsetAllParameters(ANARIObject o)
{
  if (handleIsDevice(o)) {
    detail::ObjectLock lock(this);
    deviceUnsetAllParameters();
    return;
  }
  BaseObject *obj = objectFromHandle(o);
  if (!obj)
    return;
  ObjectCall call(obj);
  if (obj->removeAllParams())
    obj->markParameterChanged();
}

void *BaseDevice::attachMappedArray(ANARIObject o, const char *name,
                                    ANARIDataType arrayType, ANARIArray array,
                                    ANARIDataType elementType,
                                    uint64_t *elementStride)
{
  if (!array)
    return nullptr;
  IntrusivePtr<BaseObject> keep(&referenceFromHandle(array));
  setParameter(o, name, arrayType, &array);
  // From here on the parameter is what keeps the array alive.
  keep->refDec(RefType::PUBLIC);

  const ParameterizedObject *owner = this;
  if (!handleIsDevice(o))
    owner = objectFromHandle(o);
  if (!owner || owner->getParamObject<BaseObject>(name) != keep.ptr)
    return nullptr;
  if (elementStride)
    *elementStride = anari::sizeOf(elementType);
  return mapArray(array);
}

void *BaseDevice::mapParameterArray1D(ANARIObject o, const char *name,
                                      ANARIDataType dataType,
                                      uint64_t numElements1,
                                      uint64_t *elementStride)
{
  if (!o || !name)
    return nullptr;
  ANARIArray array =
      newArray1D(nullptr, nullptr, nullptr, dataType, numElements1);
  return attachMappedArray(o, name, ANARI_ARRAY1D, array, dataType,
                           elementStride);
}

void *BaseDevice::mapParameterArray2D(ANARIObject o, const char *name,
                                      ANARIDataType dataType,
                                      uint64_t numElements1,
                                      uint64_t numElements2,
                                      uint64_t *elementStride)
{
  if (!o || !name)
    return nullptr;
  ANARIArray array = newArray2D(nullptr, nullptr, nullptr, dataType,
                                numElements1, numElements2);
  return attachMappedArray(o, name, ANARI_ARRAY2D, array, dataType,
                           elementStride);
}

void *BaseDevice::mapParameterArray3D(ANARIObject o, const char *name,
                                      ANARIDataType dataType,
                                      uint64_t numElements1,
                                      uint64_t numElements2,
                                      uint64_t numElements3,
                                      uint64_t *elementStride)
{
  if (!o || !name)
    return nullptr;
  ANARIArray array = newArray3D(nullptr, nullptr, nullptr, dataType,
                                numElements1, numElements2, numElements3);
  return attachMappedArray(o, name, ANARI_ARRAY3D, array, dataType,
                           elementStride);
}

void BaseDevice::unmapParameterArray(ANARIObject o, const char *name)
{
  if (!o || !name)
    return;
  // o is not null, so no object behind it means the device itself.
  BaseObject *obj = objectFromHandle(o);
  ParameterizedObject *owner = obj;
  LockableObject *lockable = obj;
  if (!obj) {
    owner = this;
    lockable = this;
  }
  IntrusivePtr<BaseObject> keepOwner(obj);
  detail::ObjectLock lock(lockable);
  if (auto *array = owner->getParamObject<BaseArray>(name))
    unmapArray(reinterpret_cast<ANARIArray>(array));
}

void BaseDevice::commitParameters(ANARIObject o)
{
  if (handleIsDevice(o)) {
    detail::ObjectLock lock(this);
    deviceCommitParameters();
    return;
  }
  BaseObject *obj = objectFromHandle(o);
  if (!obj)
    return;
  {
    // Snapshot under the lock, before queueing, so that the queued commit
    // sees exactly the parameters of this call.
    ObjectCall call(obj);
    obj->snapshotParameters();
  }
  if (m_state)
    m_state->commitBuffer.addObjectToCommit(obj);
}

void BaseDevice::release(ANARIObject o)
{
  if (!o)
    return;
  if (handleIsDevice(o)) {
    if (--m_refCount == 0)
      delete this;
    return;
  }
  BaseObject &obj = referenceFromHandle(o);
  if (obj.useCount(RefType::PUBLIC) == 0) {
    reportMessage(ANARI_SEVERITY_WARNING,
                  "detected too many releases of object (type %s)",
                  anari::typenameOf(obj.type()));
    return;
  }
  obj.refDec(RefType::PUBLIC);
}

void BaseDevice::retain(ANARIObject o)
{
  if (!o)
    return;
  if (handleIsDevice(o)) {
    ++m_refCount;
    return;
  }
  referenceFromHandle(o).refInc(RefType::PUBLIC);
}

// Frames /////////////////////////////////////////////////////////////////////

BaseFrame *BaseDevice::frameFromHandle(ANARIFrame f) const
{
  BaseObject *obj = objectFromHandle(f);
  auto *frame = dynamic_cast<BaseFrame *>(obj);
  if (obj && !frame)
    reportMessage(ANARI_SEVERITY_ERROR, "frame operation on a non-frame");
  return frame;
}

const void *BaseDevice::frameBufferMap(ANARIFrame f, const char *channel,
                                       uint32_t *width, uint32_t *height,
                                       ANARIDataType *pixelType)
{
  // The frame may write the outputs unconditionally.
  uint32_t ignoredWidth = 0;
  uint32_t ignoredHeight = 0;
  ANARIDataType ignoredType = ANARI_UNKNOWN;
  width = width ? width : &ignoredWidth;
  height = height ? height : &ignoredHeight;
  pixelType = pixelType ? pixelType : &ignoredType;

  BaseFrame *frame = frameFromHandle(f);
  if (!frame || !channel) {
    *width = 0;
    *height = 0;
    *pixelType = ANARI_UNKNOWN;
    return nullptr;
  }
  ObjectCall call(frame);
  return frame->map(channel, width, height, pixelType);
}

void BaseDevice::frameBufferUnmap(ANARIFrame f, const char *channel)
{
  BaseFrame *frame = frameFromHandle(f);
  if (!frame || !channel)
    return;
  ObjectCall call(frame);
  frame->unmap(channel);
}

void BaseDevice::renderFrame(ANARIFrame f)
{
  BaseFrame *frame = frameFromHandle(f);
  if (!frame)
    return;
  ObjectCall call(frame);
  frame->renderFrame();
}

int BaseDevice::frameReady(ANARIFrame f, ANARIWaitMask m)
{
  // Nothing to wait for without a frame: answer ready, so that polling
  // loops end.
  BaseFrame *frame = frameFromHandle(f);
  if (!frame)
    return 1;
  ObjectCall call(frame);
  return frame->frameReady(m);
}

void BaseDevice::discardFrame(ANARIFrame f)
{
  BaseFrame *frame = frameFromHandle(f);
  if (!frame)
    return;
  ObjectCall call(frame);
  frame->discard();
}

// The device object //////////////////////////////////////////////////////////

BaseDevice::BaseDevice(ANARIStatusCallback defaultCallback, const void *userPtr)
{
  m_defaultStatusCB = defaultCallback;
  m_defaultStatusCBUserPtr = userPtr;
}

BaseDevice::BaseDevice(ANARILibrary l) : anari::DeviceImpl(l) {}

BaseDevice::~BaseDevice()
{
  if (!m_state)
    return;
  BaseGlobalDeviceState &state = *m_state;

  // Queued commits and the device's own parameters may hold the last
  // references to objects; those must go while the state they report to
  // still exists (it dies before the ParameterizedObject base).
  state.commitBuffer.clear();
  removeAllParams();
  commitParameterSnapshot();

  auto reportLeaks = [&](const std::atomic<size_t> &count,
                         const char *handleType) {
    const size_t n = count.load();
    if (n != 0) {
      reportMessage(ANARI_SEVERITY_WARNING, "detected %zu leaked %s objects", n,
                    handleType);
    }
  };
  const auto &counts = state.objectCounts;
  reportLeaks(counts.frames, "ANARIFrame");
  reportLeaks(counts.cameras, "ANARICamera");
  reportLeaks(counts.renderers, "ANARIRenderer");
  reportLeaks(counts.worlds, "ANARIWorld");
  reportLeaks(counts.instances, "ANARIInstance");
  reportLeaks(counts.groups, "ANARIGroup");
  reportLeaks(counts.lights, "ANARILight");
  reportLeaks(counts.surfaces, "ANARISurface");
  reportLeaks(counts.geometries, "ANARIGeometry");
  reportLeaks(counts.materials, "ANARIMaterial");
  reportLeaks(counts.samplers, "ANARISampler");
  reportLeaks(counts.volumes, "ANARIVolume");
  reportLeaks(counts.spatialFields, "ANARISpatialField");
  reportLeaks(counts.arrays, "ANARIArray");
  if (const size_t n = counts.unknown.load(); n != 0) {
    reportMessage(
        ANARI_SEVERITY_WARNING,
        "detected %zu leaked ANARIObject objects created of unknown subtype",
        n);
  }
}

void BaseDevice::deviceCommitParameters()
{
  if (!m_state)
    return;
  m_state->statusCB =
      getParam<ANARIStatusCallback>("statusCallback", defaultStatusCallback());
  m_state->statusCBUserPtr =
      getParam<void *>("statusCallbackUserData",
                       const_cast<void *>(defaultStatusCallbackUserPtr()));
}

int BaseDevice::deviceGetProperty(const char *, ANARIDataType, void *, uint64_t,
                                  uint32_t)
{
  return 0;
}

void BaseDevice::deviceSetParameter(const char *id, ANARIDataType type,
                                    const void *mem)
{
  setParam(id, type, mem);
}

void BaseDevice::deviceUnsetParameter(const char *id)
{
  removeParam(id);
}

void BaseDevice::deviceUnsetAllParameters()
{
  removeAllParams();
}

} // namespace helium
