#include "core/CaptureDevice.h"

#include "capture_text/InlineLimit.h"
#include "capture_text/TypeRows.h"
#include "core/CaptureArrays.h"
#include "core/DeviceHandles.h"
#include "core/Object.h"
#include "definitions/DeclaredExtensions.h"
#include "definitions/Definitions.h"
#include "frame/Frame.h"
#include "frame/RecordingChoices.h"
#include "passthrough/WrappedDevice.h"

#include <anari/frontend/type_utility.h>
#include <helium/array/Array1D.h>
#include <helium/array/Array2D.h>
#include <helium/array/Array3D.h>
#include <helium/array/ObjectArray.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

namespace capture_device {

// Initial-exec: the flag lives in the static TLS block, so testing it needs
// no call into the dynamic loader, and the unloaded library leaves no
// dynamic TLS block behind (LeakSanitizer crashes scanning those).
__attribute__((tls_model("initial-exec"))) thread_local bool suppressCounting =
    false;

namespace {

// helium's calls back into the device while it implements an operation are
// not the application's and stay uncounted; restores the flag on any exit.
class CountingSuppressed
{
public:
  CountingSuppressed() : previous(suppressCounting) { suppressCounting = true; }
  ~CountingSuppressed() { suppressCounting = previous; }
  CountingSuppressed(const CountingSuppressed &) = delete;
  CountingSuppressed &operator=(const CountingSuppressed &) = delete;

private:
  bool previous;
};

bool isObjectType(ANARIDataType type)
{
  return capture_text::isObjectTypeCode(uint32_t(type));
}

bool isArrayType(ANARIDataType type)
{
  return capture_text::isArrayTypeCode(uint32_t(type));
}

// helium reads a handle as the address of its BaseObject.
template <typename Handle> Handle handleOf(helium::BaseObject *object)
{
  return reinterpret_cast<Handle>(object);
}

struct VersionProperty
{
  const char *name;
  int32_t value;
};

constexpr VersionProperty versionProperties[] = {
    {"version", 1701},
    {"version.major", 0},
    {"version.minor", 17},
    {"version.patch", 1},
};

} // namespace

CaptureDevice::CaptureDevice(ANARILibrary library) : helium::BaseDevice(library)
{
  ownHandle = reinterpret_cast<ANARIObject>(this_device());
  m_state = std::make_unique<CaptureState>(this_device());
  deviceCommitParameters();
  addDeviceHandle(this_device());
}

CaptureDevice::~CaptureDevice()
{
  removeDeviceHandle(this_device());
  // Everything created on the wrapped device goes with it, first.
  state().wrapped.store(nullptr, std::memory_order_release);
  state().wrappedOwner.reset();
  // Pending commits are dropped unrun, so objects that only the queue kept
  // alive are gone before the base reports leaks; so are the objects the
  // application released that only refer to each other.
  m_state->commitBuffer.clear();
  state().recorded.releaseUnheld();
}

CaptureState &CaptureDevice::state() const
{
  return *static_cast<CaptureState *>(m_state.get());
}

void CaptureDevice::count(CallIndex call) const
{
  if (!suppressCounting)
    state().countCall(call);
}

helium::BaseObject *CaptureDevice::objectOf(ANARIObject handle) const
{
  if (!handle || handle == ownHandle)
    return nullptr;
  return reinterpret_cast<helium::BaseObject *>(handle);
}

WrappedDevice *CaptureDevice::forwarding() const
{
  return suppressCounting ? nullptr
                          : state().wrapped.load(std::memory_order_acquire);
}

void CaptureDevice::warn(const std::string &message) const
{
  state().messageFunction(ANARI_SEVERITY_WARNING, message, ANARI_DEVICE,
                          this_device());
}

bool CaptureDevice::isFrame(ANARIObject handle) const
{
  helium::BaseObject *object = objectOf(handle);
  return object && object->type() == ANARI_FRAME;
}

Frame *CaptureDevice::frameOf(ANARIObject handle) const
{
  if (handle && handle == state().lastFrame.load(std::memory_order_acquire))
    return static_cast<Frame *>(reinterpret_cast<helium::BaseObject *>(handle));
  if (!isFrame(handle))
    return nullptr;
  state().lastFrame.store(handle, std::memory_order_release);
  return static_cast<Frame *>(objectOf(handle));
}

bool CaptureDevice::arraySizeRepresentable(ANARIDataType elementType,
                                           uint64_t n1, uint64_t n2,
                                           uint64_t n3) const
{
  uint64_t bytes = 0;
  const bool overflow =
      __builtin_mul_overflow(n1, n2, &bytes) ||
      __builtin_mul_overflow(bytes, n3, &bytes) ||
      __builtin_mul_overflow(bytes, uint64_t(anariSizeOf(elementType)),
                             &bytes) ||
      bytes > uint64_t(PTRDIFF_MAX);
  if (!overflow)
    return true;
  const std::string message =
      "cannot create an array of " + std::to_string(n1) + " x " +
      std::to_string(n2) + " x " + std::to_string(n3) + " elements of type " +
      anari::toString(elementType) + ": its size in bytes is too large";
  state().messageFunction(ANARI_SEVERITY_ERROR, message, ANARI_DEVICE,
                          this_device());
  return false;
}

template <typename Handle>
Handle CaptureDevice::created(Handle handle, ANARIDataType type,
                              const char *subtype)
{
  if (WrappedDevice *wrapped = forwarding())
    wrapped->newObject(handle, type, subtype);
  return handle;
}

// Arrays //////////////////////////////////////////////////////////////////

ANARIArray1D CaptureDevice::newArray1D(const void *appMemory,
                                       ANARIMemoryDeleter deleter,
                                       const void *deleterUserData,
                                       ANARIDataType elementType,
                                       uint64_t numItems1)
{
  count(CallIndex::NewArray1D);
  if (!arraySizeRepresentable(elementType, numItems1, 1, 1))
    return nullptr;
  if (isObjectType(elementType) && appMemory) {
    const auto *handles = static_cast<const void *const *>(appMemory);
    const size_t device = firstDeviceHandle(handles, numItems1);
    if (device != numItems1) {
      warn("array not created: its element " + std::to_string(device) +
           " is a device, which cannot be an array element");
      return nullptr;
    }
  }
  WrappedDevice *wrapped = forwarding();
  if (wrapped)
    wrapped->shareArrayMemory(elementType, appMemory, deleter, deleterUserData);
  helium::Array1DMemoryDescriptor md;
  md.appMemory = appMemory;
  md.deleter = deleter;
  md.deleterPtr = deleterUserData;
  md.elementType = elementType;
  md.numItems = numItems1;
  ANARIArray1D array =
      isObjectType(elementType)
          ? handleOf<ANARIArray1D>(new CaptureObjectArray(m_state.get(), md))
          : handleOf<ANARIArray1D>(new CaptureArray1D(m_state.get(), md));
  if (wrapped)
    wrapped->newArray(array, elementType, appMemory, deleter, deleterUserData,
                      numItems1, 1, 1, 1);
  return array;
}

ANARIArray2D CaptureDevice::newArray2D(const void *appMemory,
                                       ANARIMemoryDeleter deleter,
                                       const void *deleterUserData,
                                       ANARIDataType elementType,
                                       uint64_t numItems1, uint64_t numItems2)
{
  count(CallIndex::NewArray2D);
  if (!arraySizeRepresentable(elementType, numItems1, numItems2, 1))
    return nullptr;
  WrappedDevice *wrapped = forwarding();
  if (wrapped)
    wrapped->shareArrayMemory(elementType, appMemory, deleter, deleterUserData);
  helium::Array2DMemoryDescriptor md;
  md.appMemory = appMemory;
  md.deleter = deleter;
  md.deleterPtr = deleterUserData;
  md.elementType = elementType;
  md.numItems1 = numItems1;
  md.numItems2 = numItems2;
  auto array = handleOf<ANARIArray2D>(new helium::Array2D(m_state.get(), md));
  if (wrapped)
    wrapped->newArray(array, elementType, appMemory, deleter, deleterUserData,
                      numItems1, numItems2, 1, 2);
  return array;
}

ANARIArray3D CaptureDevice::newArray3D(const void *appMemory,
                                       ANARIMemoryDeleter deleter,
                                       const void *deleterUserData,
                                       ANARIDataType elementType,
                                       uint64_t numItems1, uint64_t numItems2,
                                       uint64_t numItems3)
{
  count(CallIndex::NewArray3D);
  if (!arraySizeRepresentable(elementType, numItems1, numItems2, numItems3))
    return nullptr;
  WrappedDevice *wrapped = forwarding();
  if (wrapped)
    wrapped->shareArrayMemory(elementType, appMemory, deleter, deleterUserData);
  helium::Array3DMemoryDescriptor md;
  md.appMemory = appMemory;
  md.deleter = deleter;
  md.deleterPtr = deleterUserData;
  md.elementType = elementType;
  md.numItems1 = numItems1;
  md.numItems2 = numItems2;
  md.numItems3 = numItems3;
  auto array = handleOf<ANARIArray3D>(new helium::Array3D(m_state.get(), md));
  if (wrapped)
    wrapped->newArray(array, elementType, appMemory, deleter, deleterUserData,
                      numItems1, numItems2, numItems3, 3);
  return array;
}

// Objects /////////////////////////////////////////////////////////////////

ANARIGeometry CaptureDevice::newGeometry(const char *subtype)
{
  count(CallIndex::NewGeometry);
  return created(
      handleOf<ANARIGeometry>(new Object(ANARI_GEOMETRY, subtype, &state())),
      ANARI_GEOMETRY, subtype);
}

ANARIMaterial CaptureDevice::newMaterial(const char *subtype)
{
  count(CallIndex::NewMaterial);
  return created(
      handleOf<ANARIMaterial>(new Object(ANARI_MATERIAL, subtype, &state())),
      ANARI_MATERIAL, subtype);
}

ANARISampler CaptureDevice::newSampler(const char *subtype)
{
  count(CallIndex::NewSampler);
  return created(
      handleOf<ANARISampler>(new Object(ANARI_SAMPLER, subtype, &state())),
      ANARI_SAMPLER, subtype);
}

ANARISurface CaptureDevice::newSurface()
{
  count(CallIndex::NewSurface);
  return created(
      handleOf<ANARISurface>(new Object(ANARI_SURFACE, nullptr, &state())),
      ANARI_SURFACE, nullptr);
}

ANARISpatialField CaptureDevice::newSpatialField(const char *subtype)
{
  count(CallIndex::NewSpatialField);
  return created(handleOf<ANARISpatialField>(
                     new Object(ANARI_SPATIAL_FIELD, subtype, &state())),
                 ANARI_SPATIAL_FIELD, subtype);
}

ANARIVolume CaptureDevice::newVolume(const char *subtype)
{
  count(CallIndex::NewVolume);
  return created(
      handleOf<ANARIVolume>(new Object(ANARI_VOLUME, subtype, &state())),
      ANARI_VOLUME, subtype);
}

ANARILight CaptureDevice::newLight(const char *subtype)
{
  count(CallIndex::NewLight);
  return created(
      handleOf<ANARILight>(new Object(ANARI_LIGHT, subtype, &state())),
      ANARI_LIGHT, subtype);
}

ANARIGroup CaptureDevice::newGroup()
{
  count(CallIndex::NewGroup);
  return created(
      handleOf<ANARIGroup>(new Object(ANARI_GROUP, nullptr, &state())),
      ANARI_GROUP, nullptr);
}

ANARIInstance CaptureDevice::newInstance(const char *subtype)
{
  count(CallIndex::NewInstance);
  return created(
      handleOf<ANARIInstance>(new Object(ANARI_INSTANCE, subtype, &state())),
      ANARI_INSTANCE, subtype);
}

ANARIWorld CaptureDevice::newWorld()
{
  count(CallIndex::NewWorld);
  return created(
      handleOf<ANARIWorld>(new Object(ANARI_WORLD, nullptr, &state())),
      ANARI_WORLD, nullptr);
}

ANARICamera CaptureDevice::newCamera(const char *subtype)
{
  count(CallIndex::NewCamera);
  return created(
      handleOf<ANARICamera>(new Object(ANARI_CAMERA, subtype, &state())),
      ANARI_CAMERA, subtype);
}

ANARIRenderer CaptureDevice::newRenderer(const char *subtype)
{
  count(CallIndex::NewRenderer);
  return created(
      handleOf<ANARIRenderer>(new Object(ANARI_RENDERER, subtype, &state())),
      ANARI_RENDERER, subtype);
}

ANARIFrame CaptureDevice::newFrame()
{
  count(CallIndex::NewFrame);
  Frame *frame = new Frame(&state());
  const ANARIFrame handle = handleOf<ANARIFrame>(frame);
  if (WrappedDevice *wrapped = forwarding())
    frame->setWrappedFrame(
        reinterpret_cast<ANARIFrame>(wrapped->newFrame(handle)));
  return handle;
}

// Parameters and lifetime /////////////////////////////////////////////////

void CaptureDevice::setParameter(ANARIObject object, const char *name,
                                 ANARIDataType type, const void *memory)
{
  count(CallIndex::SetParameter);
  if (!object || !name)
    return;
  if (handleIsDevice(object) && setWrappedDeviceParameter(name, type, memory))
    return;
  // A helium value holding a device would take a reference on a
  // non-helium object, corrupting it. Any capture device of the process is
  // recognized, this one and the others.
  if (isObjectType(type) && memory &&
      isDeviceHandle(*static_cast<const ANARIObject *>(memory))) {
    warn(std::string("parameter '") + name +
         "' ignored: a device cannot be a parameter value");
    return;
  }
  helium::BaseDevice::setParameter(object, name, type, memory);
  if (WrappedDevice *wrapped = forwarding())
    wrapped->setParameter(object, name, type, memory);
}

void CaptureDevice::unsetParameter(ANARIObject object, const char *name)
{
  count(CallIndex::UnsetParameter);
  if (!object || !name)
    return;
  helium::BaseDevice::unsetParameter(object, name);
  if (WrappedDevice *wrapped = forwarding())
    wrapped->unsetParameter(object, name);
}

void CaptureDevice::unsetAllParameters(ANARIObject object)
{
  count(CallIndex::UnsetAllParameters);
  if (!object)
    return;
  helium::BaseDevice::unsetAllParameters(object);
  if (WrappedDevice *wrapped = forwarding())
    wrapped->unsetAllParameters(object);
}

void *CaptureDevice::mapParameterArray1D(ANARIObject object, const char *name,
                                         ANARIDataType elementType,
                                         uint64_t numItems1,
                                         uint64_t *elementStride)
{
  count(CallIndex::MapParameterArray1D);
  uint64_t unusedStride = 0;
  if (!elementStride)
    elementStride = &unusedStride;
  *elementStride = 0;
  if (!object || !name || !arraySizeRepresentable(elementType, numItems1, 1, 1))
    return nullptr;
  WrappedDevice *wrapped = forwarding();
  void *memory = nullptr;
  {
    CountingSuppressed inner;
    memory = helium::BaseDevice::mapParameterArray1D(object, name, elementType,
                                                     numItems1, elementStride);
  }
  if (wrapped)
    wrapped->mapParameterArray(object, name, elementType, numItems1, 1, 1, 1,
                               memory, *elementStride);
  return memory;
}

void *CaptureDevice::mapParameterArray2D(ANARIObject object, const char *name,
                                         ANARIDataType elementType,
                                         uint64_t numItems1, uint64_t numItems2,
                                         uint64_t *elementStride)
{
  count(CallIndex::MapParameterArray2D);
  uint64_t unusedStride = 0;
  if (!elementStride)
    elementStride = &unusedStride;
  *elementStride = 0;
  if (!object || !name ||
      !arraySizeRepresentable(elementType, numItems1, numItems2, 1))
    return nullptr;
  WrappedDevice *wrapped = forwarding();
  void *memory = nullptr;
  {
    CountingSuppressed inner;
    memory = helium::BaseDevice::mapParameterArray2D(
        object, name, elementType, numItems1, numItems2, elementStride);
  }
  if (wrapped)
    wrapped->mapParameterArray(object, name, elementType, numItems1, numItems2,
                               1, 2, memory, *elementStride);
  return memory;
}

void *CaptureDevice::mapParameterArray3D(ANARIObject object, const char *name,
                                         ANARIDataType elementType,
                                         uint64_t numItems1, uint64_t numItems2,
                                         uint64_t numItems3,
                                         uint64_t *elementStride)
{
  count(CallIndex::MapParameterArray3D);
  uint64_t unusedStride = 0;
  if (!elementStride)
    elementStride = &unusedStride;
  *elementStride = 0;
  if (!object || !name ||
      !arraySizeRepresentable(elementType, numItems1, numItems2, numItems3))
    return nullptr;
  WrappedDevice *wrapped = forwarding();
  void *memory = nullptr;
  {
    CountingSuppressed inner;
    memory = helium::BaseDevice::mapParameterArray3D(object, name, elementType,
                                                     numItems1, numItems2,
                                                     numItems3, elementStride);
  }
  if (wrapped)
    wrapped->mapParameterArray(object, name, elementType, numItems1, numItems2,
                               numItems3, 3, memory, *elementStride);
  return memory;
}

void CaptureDevice::unmapParameterArray(ANARIObject object, const char *name)
{
  count(CallIndex::UnmapParameterArray);
  if (!object || !name)
    return;
  if (WrappedDevice *wrapped = forwarding())
    wrapped->unmapParameterArray(object, name);
  CountingSuppressed inner;
  if (!handleIsDevice(object)) {
    // helium unmaps under the object's lock; the gate comes first, as
    // everywhere but in a frame, whose lock its render takes before it.
    std::optional<SceneGate::Hold> gate;
    if (!isFrame(object))
      gate.emplace(state().sceneGate, SceneGate::Mode::Change);
    helium::BaseDevice::unmapParameterArray(object, name);
    return;
  }
  // helium reads the device handle as an object here; a parameter array
  // mapped on the device itself is looked up among the device's parameters.
  const helium::AnariAny value = [&] {
    auto lock = scopeLockObject();
    return getParamDirect(name);
  }();
  if (isArrayType(value.type())) {
    auto *array = *static_cast<helium::BaseObject *const *>(value.data());
    if (array)
      unmapArray(handleOf<ANARIArray>(array));
  }
}

void CaptureDevice::commitParameters(ANARIObject object)
{
  count(CallIndex::CommitParameters);
  if (!object)
    return;
  if (helium::BaseObject *o = objectOf(object)) {
    if (auto *recorded = dynamic_cast<CommittedParams *>(o)) {
      // Under the object's lock, as helium's snapshot right after.
      auto lock = o->scopeLockObject();
      recorded->rememberCommitted();
    }
  }
  // A device commit may take the wrapped device; only commits on one that
  // was there already are passed on.
  WrappedDevice *wrapped = forwarding();
  helium::BaseDevice::commitParameters(object);
  if (Frame *frame = frameOf(object))
    frame->noteCommitWaiting();
  if (wrapped)
    wrapped->commitParameters(object);
}

void CaptureDevice::release(ANARIObject object)
{
  count(CallIndex::Release);
  // helium may give the application's memory up with its last reference,
  // keeping a copy that need not hold the array's active range.
  helium::BaseObject *o = objectOf(object);
  // An array that loses its last handle may change its memory (helium
  // takes a private copy and gives the application's up), which a render
  // must not be reading.
  std::optional<SceneGate::Hold> gate;
  if (o && isArrayType(o->type()) &&
      o->useCount(helium::RefType::PUBLIC) == 1 &&
      o->useCount(helium::RefType::INTERNAL) > 0) {
    gate.emplace(state().sceneGate, SceneGate::Mode::Change);
    if (auto *array = dynamic_cast<CaptureArray1D *>(o))
      array->keepContents();
  }
  // The device's last handle deletes the device: nothing of it is read
  // after helium's release.
  WrappedDevice *wrapped = handleIsDevice(object) ? nullptr : forwarding();
  helium::BaseDevice::release(object);
  if (wrapped)
    wrapped->release(object);
}

void CaptureDevice::retain(ANARIObject object)
{
  count(CallIndex::Retain);
  if (!object)
    return;
  helium::BaseDevice::retain(object);
  if (WrappedDevice *wrapped = forwarding())
    wrapped->retain(object);
}

void *CaptureDevice::mapArray(ANARIArray array)
{
  count(CallIndex::MapArray);
  helium::BaseObject *o = objectOf(array);
  if (!o || !isArrayType(o->type()))
    return nullptr;
  void *memory = nullptr;
  {
    // Waits for the renders reading the array; what the application writes
    // from here on goes into the next capture.
    SceneGate::Hold gate(state().sceneGate, SceneGate::Mode::Change);
    memory = helium::BaseDevice::mapArray(array);
  }
  if (WrappedDevice *wrapped = forwarding())
    wrapped->mapArray(array, memory);
  return memory;
}

void CaptureDevice::unmapArray(ANARIArray array)
{
  count(CallIndex::UnmapArray);
  helium::BaseObject *o = objectOf(array);
  if (!o || !isArrayType(o->type()))
    return;
  std::optional<SceneGate::Hold> gate;
  gate.emplace(state().sceneGate, SceneGate::Mode::Change);
  // helium takes a reference on every handle of an object array at its
  // unmap; device handles the application wrote become null first.
  if (auto *objects = dynamic_cast<CaptureObjectArray *>(o)) {
    auto **handles = static_cast<void **>(const_cast<void *>(objects->data()));
    const size_t n = objects->totalCapacity();
    for (size_t i = handles ? firstDeviceHandle(handles, n) : n; i < n;
         i = firstDeviceHandle(handles, n)) {
      handles[i] = nullptr;
      warn("array element " + std::to_string(i) +
           " set to null: a device cannot be an array element");
    }
  }
  helium::BaseDevice::unmapArray(array);
  gate.reset();
  if (WrappedDevice *wrapped = forwarding()) {
    const auto *helium = static_cast<const helium::Array *>(o);
    wrapped->unmapArray(array, helium->elementType(), helium->totalCapacity());
  }
}

int CaptureDevice::getProperty(ANARIObject object, const char *name,
                               ANARIDataType type, void *memory, uint64_t size,
                               uint32_t waitMask)
{
  count(CallIndex::GetProperty);
  if (!object || !name)
    return 0;
  WrappedDevice *wrapped = forwarding();
  // A question is a point the application may wait at: what it has called
  // before has reached the wrapped device, whoever answers.
  if (wrapped && waitMask == ANARI_WAIT)
    wrapped->flush();
  if (handleIsDevice(object)) {
    const int own = helium::BaseDevice::getProperty(object, name, type, memory,
                                                    size, waitMask);
    return own || !wrapped ? own
                           : wrapped->getProperty(object, name, type, memory,
                                                  size, waitMask);
  }
  // The wrapped device's answers come first; the device's own are left for
  // what it does not answer.
  if (wrapped &&
      wrapped->getProperty(object, name, type, memory, size, waitMask))
    return 1;
  // A waiting query sees every commit made before it. The flush is the
  // device's, under the gate, rather than helium's: helium's would change
  // snapshots while a render reads them.
  SceneGate &gate = state().sceneGate;
  if (waitMask == ANARI_WAIT) {
    SceneGate::Hold flushing(gate, SceneGate::Mode::Change);
    state().commitBuffer.flush();
  }
  // An object's properties come from its snapshots, read under the gate. A
  // frame's come from its own last capture, under its lock, which must not
  // be waited for while holding the gate (its render holds it).
  std::optional<SceneGate::Hold> reading;
  if (!isFrame(object))
    reading.emplace(gate, SceneGate::Mode::Read);
  return helium::BaseDevice::getProperty(object, name, type, memory, size,
                                         ANARI_NO_WAIT);
}

// Introspection ///////////////////////////////////////////////////////////

const char **CaptureDevice::getObjectSubtypes(ANARIDataType objectType)
{
  count(CallIndex::GetObjectSubtypes);
  if (WrappedDevice *wrapped = forwarding())
    return anariGetObjectSubtypes(wrapped->device(), objectType);
  return objectSubtypes(objectType);
}

const void *CaptureDevice::getObjectInfo(ANARIDataType objectType,
                                         const char *objectSubtype,
                                         const char *infoName,
                                         ANARIDataType infoType)
{
  count(CallIndex::GetObjectInfo);
  if (WrappedDevice *wrapped = forwarding())
    return anariGetObjectInfo(wrapped->device(), objectType, objectSubtype,
                              infoName, infoType);
  return objectInfo(objectType, objectSubtype, infoName, infoType);
}

const void *CaptureDevice::getParameterInfo(ANARIDataType objectType,
                                            const char *objectSubtype,
                                            const char *parameterName,
                                            ANARIDataType parameterType,
                                            const char *infoName,
                                            ANARIDataType infoType)
{
  count(CallIndex::GetParameterInfo);
  if (WrappedDevice *wrapped = forwarding())
    return anariGetParameterInfo(wrapped->device(), objectType, objectSubtype,
                                 parameterName, parameterType, infoName,
                                 infoType);
  return parameterInfo(objectType, objectSubtype, parameterName, parameterType,
                       infoName, infoType);
}

// Frames //////////////////////////////////////////////////////////////////

const void *CaptureDevice::frameBufferMap(ANARIFrame frame, const char *channel,
                                          uint32_t *width, uint32_t *height,
                                          ANARIDataType *pixelType)
{
  count(CallIndex::MapFrame);
  uint32_t unusedWidth = 0;
  uint32_t unusedHeight = 0;
  ANARIDataType unusedType = ANARI_UNKNOWN;
  width = width ? width : &unusedWidth;
  height = height ? height : &unusedHeight;
  pixelType = pixelType ? pixelType : &unusedType;
  Frame *f = frameOf(frame);
  if (!f || !channel) {
    *width = 0;
    *height = 0;
    *pixelType = ANARI_UNKNOWN;
    return nullptr;
  }
  WrappedDevice *wrapped = forwarding();
  if (wrapped && f->wrappedFrame())
    return wrapped->mapFrame(f->wrappedFrame(), channel, width, height,
                             pixelType);
  return helium::BaseDevice::frameBufferMap(frame, channel, width, height,
                                            pixelType);
}

void CaptureDevice::frameBufferUnmap(ANARIFrame frame, const char *channel)
{
  count(CallIndex::UnmapFrame);
  Frame *f = frameOf(frame);
  if (!f || !channel)
    return;
  helium::BaseDevice::frameBufferUnmap(frame, channel);
  WrappedDevice *wrapped = forwarding();
  if (wrapped && f->wrappedFrame())
    wrapped->unmapFrame(f->wrappedFrame(), channel);
}

void CaptureDevice::renderFrame(ANARIFrame frame)
{
  count(CallIndex::RenderFrame);
  Frame *f = frameOf(frame);
  if (!f)
    return;
  // The wrapped device renders while the capture is written.
  WrappedDevice *wrapped = forwarding();
  if (wrapped && f->wrappedFrame())
    wrapped->renderFrame(f->wrappedFrame());
  // A render that captures nothing is done here, without helium's lock of
  // the frame: only the application's renders of this frame touch it.
  if (f->renderedWithoutCapture())
    return;
  helium::BaseDevice::renderFrame(frame);
}

int CaptureDevice::frameReady(ANARIFrame frame, ANARIWaitMask waitMask)
{
  count(CallIndex::FrameReady);
  Frame *f = frameOf(frame);
  if (!f)
    return 0;
  WrappedDevice *wrapped = forwarding();
  if (wrapped && f->wrappedFrame())
    return wrapped->frameReady(f->wrappedFrame(), waitMask);
  return helium::BaseDevice::frameReady(frame, waitMask);
}

void CaptureDevice::discardFrame(ANARIFrame frame)
{
  count(CallIndex::DiscardFrame);
  Frame *f = frameOf(frame);
  if (!f)
    return;
  helium::BaseDevice::discardFrame(frame);
  WrappedDevice *wrapped = forwarding();
  if (wrapped && f->wrappedFrame())
    wrapped->discardFrame(f->wrappedFrame());
}

// Extensions //////////////////////////////////////////////////////////////

ANARIObject CaptureDevice::newObject(const char *objectType,
                                     const char *subtype)
{
  count(CallIndex::NewObject);
  return helium::BaseDevice::newObject(objectType, subtype);
}

void (*CaptureDevice::getProcAddress(const char *name))(void)
{
  count(CallIndex::DeviceGetProcAddress);
  return helium::BaseDevice::getProcAddress(name);
}

// The device object itself ////////////////////////////////////////////////

void CaptureDevice::deviceCommitParameters()
{
  CaptureState &s = state();
  // helium's part takes the status callback and its user data, rewriting
  // them at every commit, while renders on other threads read them to
  // report. It only runs when they changed, so that committing the other
  // settings never races a render's messages. It comes first, so that the
  // messages of this commit reach the callback it sets.
  const StatusCallbackSetting callback{
      hasParam("statusCallback"),
      getParam<ANARIStatusCallback>("statusCallback", nullptr),
      hasParam("statusCallbackUserData"),
      getParam<void *>("statusCallbackUserData", nullptr)};
  if (!s.statusCallbackTaken || callback != s.statusCallback) {
    helium::BaseDevice::deviceCommitParameters();
    s.statusCallback = callback;
    s.statusCallbackTaken = true;
  }

  takeWrappedDevice();
  const WrappedDevice *wrapped = s.wrapped.load(std::memory_order_acquire);

  auto next = std::make_shared<DeviceSettings>();

  // Any type other than ANARI_UINT32 falls back to the default.
  next->inlineArrayLimit = getParam<uint32_t>(
      "inlineArrayLimit", capture_text::kDefaultInlineArrayLimit);
  next->captureDir = getParamString("captureDir", "");

  std::vector<std::string> &extensions = next->extensions;
  if (hasParam("extensions", ANARI_STRING_LIST)) {
    extensions = getParamDirect("extensions").getStringList();
  } else if (wrapped && wrapped->extensions()) {
    // The application is given the wrapped device's list.
    extensions = *wrapped->extensions();
  } else {
    extensions.assign(declaredExtensions,
                      declaredExtensions + declaredExtensionCount);
  }
  std::sort(extensions.begin(), extensions.end());
  extensions.erase(std::unique(extensions.begin(), extensions.end()),
                   extensions.end());

  for (const std::string &e : extensions)
    next->extensionList.push_back(e.c_str());
  next->extensionList.push_back(nullptr);

  next->recording = readRecordingChoices(*this);
  const std::string malformedList = next->recording.malformedList;

  s.publishSettings(std::move(next));

  // After helium's part, so that the callback just set hears it.
  if (!malformedList.empty() && malformedList != s.warnedRenderList)
    warn(malformedList);
  s.warnedRenderList = malformedList;
}

int CaptureDevice::deviceGetProperty(const char *name, ANARIDataType type,
                                     void *memory, uint64_t, uint32_t)
{
  if (!name || !memory)
    return 0;
  if (type == ANARI_INT32) {
    for (const VersionProperty &p : versionProperties) {
      if (std::strcmp(name, p.name) == 0) {
        std::memcpy(memory, &p.value, sizeof(p.value));
        return 1;
      }
    }
    return 0;
  }
  if (type == ANARI_STRING_LIST && std::strcmp(name, "extension") == 0) {
    const char *const *list = state().answeredExtensionList();
    std::memcpy(memory, &list, sizeof(list));
    return 1;
  }
  return 0;
}

} // namespace capture_device
