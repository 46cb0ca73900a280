// The device half of the C API: every call is passed to the anari::DeviceImpl
// behind the device handle. A null device is ignored (answered with null or
// 0); an exception that escapes the device is reported through the device's
// default status callback instead of unwinding into C callers.

#include "Reporting.h"
#include "anari/anari.h"
#include "anari/backend/DeviceImpl.h"
#include "anari/ext/anari_ext_interface.h"

#include <exception>
#include <string>

using anari::DeviceImpl;

namespace {

// R is deduced from fallback alone, so the type the caller gives that argument fixes the result
// type, and the lambda's result is converted to it. The same fallback answers both a null device,
// where call is not run and nothing is reported, and an exception, which is reported first.
template <typename R, typename F>
R deviceCall(ANARIDevice d, const char *api, R fallback, F &&call)
{
  // Reverses the cast in DeviceImpl::this_device(). The handle must hold the address of the
  // DeviceImpl base itself, because reinterpret_cast adjusts no offset for a derived class that
  // places this base elsewhere.
  auto *device = reinterpret_cast<DeviceImpl *>(d);
  if (!device)
    return fallback;
  // Declared outside the try so that the text outlives the exception: what() points into an object
  // that is gone once its handler ends.
  std::string failure;
  try {
    // A successful call leaves the function here, and the device is not touched again afterwards.
    // That matters for anariRelease, where the object given up may be the device itself.
    return call(*device);
  } catch (const std::exception &e) {
    failure = e.what();
  } catch (...) {
    // A thrown value not derived from std::exception carries no text that could be read here, so a
    // fixed one takes its place.
    failure = "unknown exception";
  }
  // Control gets here only through one of the handlers. The message joins the API name and the
  // reason, for example "anariNewLight failed: unknown exception". The callback is the one the
  // device copied from its library when it was constructed.
  anari::frontend::reportStatus(
      device->m_defaultStatusCB, device->m_defaultStatusCBUserPtr, d, nullptr,
      ANARI_DEVICE, ANARI_SEVERITY_ERROR, ANARI_STATUS_UNKNOWN_ERROR,
      std::string(api) + " failed: " + failure);
  return fallback;
}

// The same for calls without a result.
template <typename F> void deviceDo(ANARIDevice d, const char *api, F &&call)
{
  // deviceCall needs a result type and a fallback, so the wrapper returns a dummy 0 that makes R
  // an int and is then dropped. Null handles and exceptions are thus treated in one place for both
  // kinds of call.
  deviceCall(d, api, 0, [&](DeviceImpl &device) {
    call(device);
    return 0;
  });
}

} // namespace

extern "C" {

// Arrays //////////////////////////////////////////////////////////////////////

ANARIArray1D anariNewArray1D(ANARIDevice device, const void *appMemory,
                             ANARIMemoryDeleter deleter, const void *userData,
                             ANARIDataType dataType, uint64_t numElements1)
{
  // The null is written as ANARIArray1D(nullptr) because a bare nullptr would make R
  // std::nullptr_t, and the device's handle could not be converted to that. The other creation
  // calls do the same with their own handle types. The memory, deleter and user data are only
  // passed on: this layer does not run the deleter itself, not even when it answers null.
  return deviceCall(device, "anariNewArray1D", ANARIArray1D(nullptr),
                    [&](DeviceImpl &d) {
                      return d.newArray1D(appMemory, deleter, userData,
                                          dataType, numElements1);
                    });
}

ANARIArray2D anariNewArray2D(ANARIDevice device, const void *appMemory,
                             ANARIMemoryDeleter deleter, const void *userData,
                             ANARIDataType dataType, uint64_t numElements1,
                             uint64_t numElements2)
{
  return deviceCall(device, "anariNewArray2D", ANARIArray2D(nullptr),
                    [&](DeviceImpl &d) {
                      return d.newArray2D(appMemory, deleter, userData,
                                          dataType, numElements1, numElements2);
                    });
}

ANARIArray3D anariNewArray3D(ANARIDevice device, const void *appMemory,
                             ANARIMemoryDeleter deleter, const void *userData,
                             ANARIDataType dataType, uint64_t numElements1,
                             uint64_t numElements2, uint64_t numElements3)
{
  return deviceCall(
      device, "anariNewArray3D", ANARIArray3D(nullptr), [&](DeviceImpl &d) {
        return d.newArray3D(appMemory, deleter, userData, dataType,
                            numElements1, numElements2, numElements3);
      });
}

// The result is null without a device or after an exception, so a caller has to test it before
// writing elements through it.
void *anariMapArray(ANARIDevice device, ANARIArray array)
{
  return deviceCall(device, "anariMapArray", (void *)nullptr,
                    [&](DeviceImpl &d) { return d.mapArray(array); });
}

void anariUnmapArray(ANARIDevice device, ANARIArray array)
{
  deviceDo(device, "anariUnmapArray",
           [&](DeviceImpl &d) { d.unmapArray(array); });
}

// Objects /////////////////////////////////////////////////////////////////////

ANARILight anariNewLight(ANARIDevice device, const char *type)
{
  // The subtype string goes to the device unchecked, null included, as in the other creation calls
  // that take one. Which names are accepted, and what an unknown one yields, is decided there.
  return deviceCall(device, "anariNewLight", ANARILight(nullptr),
                    [&](DeviceImpl &d) { return d.newLight(type); });
}

ANARICamera anariNewCamera(ANARIDevice device, const char *type)
{
  return deviceCall(device, "anariNewCamera", ANARICamera(nullptr),
                    [&](DeviceImpl &d) { return d.newCamera(type); });
}

ANARIGeometry anariNewGeometry(ANARIDevice device, const char *type)
{
  return deviceCall(device, "anariNewGeometry", ANARIGeometry(nullptr),
                    [&](DeviceImpl &d) { return d.newGeometry(type); });
}

ANARISpatialField anariNewSpatialField(ANARIDevice device, const char *type)
{
  return deviceCall(device, "anariNewSpatialField", ANARISpatialField(nullptr),
                    [&](DeviceImpl &d) { return d.newSpatialField(type); });
}

ANARIVolume anariNewVolume(ANARIDevice device, const char *type)
{
  return deviceCall(device, "anariNewVolume", ANARIVolume(nullptr),
                    [&](DeviceImpl &d) { return d.newVolume(type); });
}

ANARISurface anariNewSurface(ANARIDevice device)
{
  return deviceCall(device, "anariNewSurface", ANARISurface(nullptr),
                    [&](DeviceImpl &d) { return d.newSurface(); });
}

ANARIMaterial anariNewMaterial(ANARIDevice device, const char *type)
{
  return deviceCall(device, "anariNewMaterial", ANARIMaterial(nullptr),
                    [&](DeviceImpl &d) { return d.newMaterial(type); });
}

ANARISampler anariNewSampler(ANARIDevice device, const char *type)
{
  return deviceCall(device, "anariNewSampler", ANARISampler(nullptr),
                    [&](DeviceImpl &d) { return d.newSampler(type); });
}

ANARIGroup anariNewGroup(ANARIDevice device)
{
  return deviceCall(device, "anariNewGroup", ANARIGroup(nullptr),
                    [&](DeviceImpl &d) { return d.newGroup(); });
}

ANARIInstance anariNewInstance(ANARIDevice device, const char *type)
{
  return deviceCall(device, "anariNewInstance", ANARIInstance(nullptr),
                    [&](DeviceImpl &d) { return d.newInstance(type); });
}

ANARIWorld anariNewWorld(ANARIDevice device)
{
  return deviceCall(device, "anariNewWorld", ANARIWorld(nullptr),
                    [&](DeviceImpl &d) { return d.newWorld(); });
}

ANARIObject anariNewObject(ANARIDevice device, const char *objectType,
                           const char *type)
{
  // DeviceImpl::newObject returns null unless a device overrides it, so null can mean an
  // unsupported extension type as well as a null device or an exception. Of these, only the
  // exception is reported by this layer.
  return deviceCall(
      device, "anariNewObject", ANARIObject(nullptr),
      [&](DeviceImpl &d) { return d.newObject(objectType, type); });
}

ANARIRenderer anariNewRenderer(ANARIDevice device, const char *type)
{
  return deviceCall(device, "anariNewRenderer", ANARIRenderer(nullptr),
                    [&](DeviceImpl &d) { return d.newRenderer(type); });
}

ANARIFrame anariNewFrame(ANARIDevice device)
{
  return deviceCall(device, "anariNewFrame", ANARIFrame(nullptr),
                    [&](DeviceImpl &d) { return d.newFrame(); });
}

// Parameters and lifetime /////////////////////////////////////////////////////

void anariSetParameter(ANARIDevice device, ANARIObject object, const char *name,
                       ANARIDataType dataType, const void *mem)
{
  // mem points to the value, so for ANARI_FLOAT32 it is the address of a float. For ANARI_STRING
  // it is the characters themselves, as ParameterizedObject::setParam shows by passing c_str().
  // The type and the pointer are not checked against each other here, so a wrong type makes the
  // device read the memory wrongly.
  deviceDo(device, "anariSetParameter",
           [&](DeviceImpl &d) { d.setParameter(object, name, dataType, mem); });
}

void anariUnsetParameter(ANARIDevice device, ANARIObject object,
                         const char *name)
{
  deviceDo(device, "anariUnsetParameter",
           [&](DeviceImpl &d) { d.unsetParameter(object, name); });
}

void anariUnsetAllParameters(ANARIDevice device, ANARIObject object)
{
  deviceDo(device, "anariUnsetAllParameters",
           [&](DeviceImpl &d) { d.unsetAllParameters(object); });
}

void *anariMapParameterArray1D(ANARIDevice device, ANARIObject object,
                               const char *name, ANARIDataType dataType,
                               uint64_t numElements1, uint64_t *elementStride)
{
  // elementStride is an output that the device fills in. This layer does not write it on the
  // fallback path, so with a null device it keeps its former value, and the returned pointer has
  // to be tested before the stride is used.
  return deviceCall(device, "anariMapParameterArray1D", (void *)nullptr,
                    [&](DeviceImpl &d) {
                      return d.mapParameterArray1D(object, name, dataType,
                                                   numElements1, elementStride);
                    });
}

void *anariMapParameterArray2D(ANARIDevice device, ANARIObject object,
                               const char *name, ANARIDataType dataType,
                               uint64_t numElements1, uint64_t numElements2,
                               uint64_t *elementStride)
{
  return deviceCall(
      device, "anariMapParameterArray2D", (void *)nullptr, [&](DeviceImpl &d) {
        // The output pointer comes last, after the element counts, in each of the three variants.
        // The counts share one type, so the compiler would not notice two of them being swapped.
        return d.mapParameterArray2D(object, name, dataType, numElements1,
                                     numElements2, elementStride);
      });
}

void *anariMapParameterArray3D(ANARIDevice device, ANARIObject object,
                               const char *name, ANARIDataType dataType,
                               uint64_t numElements1, uint64_t numElements2,
                               uint64_t numElements3, uint64_t *elementStride)
{
  return deviceCall(
      device, "anariMapParameterArray3D", (void *)nullptr, [&](DeviceImpl &d) {
        return d.mapParameterArray3D(object, name, dataType, numElements1,
                                     numElements2, numElements3, elementStride);
      });
}

void anariUnmapParameterArray(ANARIDevice device, ANARIObject object,
                              const char *name)
{
  deviceDo(device, "anariUnmapParameterArray",
           [&](DeviceImpl &d) { d.unmapParameterArray(object, name); });
}

void anariCommitParameters(ANARIDevice device, ANARIObject object)
{
  // Helium objects take their parameter snapshot at this call. Values set before it are in the
  // live set only, and a deferred commit reads the snapshot, so later changes to the live set do
  // not disturb it.
  deviceDo(device, "anariCommitParameters",
           [&](DeviceImpl &d) { d.commitParameters(object); });
}

void anariRelease(ANARIDevice device, ANARIObject object)
{
  // The object may be the device handle itself, which DeviceImpl::handleIsDevice exists to
  // recognise. This call can therefore end the device's life, and nothing may be added after it
  // that uses d.
  deviceDo(device, "anariRelease", [&](DeviceImpl &d) { d.release(object); });
}

void anariRetain(ANARIDevice device, ANARIObject object)
{
  deviceDo(device, "anariRetain", [&](DeviceImpl &d) { d.retain(object); });
}

// Introspection and properties ////////////////////////////////////////////////

const char **anariGetObjectSubtypes(ANARIDevice device,
                                    ANARIDataType objectType)
{
  // The cast gives R the type const char **. Null is a possible answer, so a caller has to test
  // the list before walking it.
  return deviceCall(
      device, "anariGetObjectSubtypes", (const char **)nullptr,
      [&](DeviceImpl &d) { return d.getObjectSubtypes(objectType); });
}

const void *anariGetObjectInfo(ANARIDevice device, ANARIDataType objectType,
                               const char *objectSubtype, const char *infoName,
                               ANARIDataType infoType)
{
  return deviceCall(
      device, "anariGetObjectInfo", (const void *)nullptr, [&](DeviceImpl &d) {
        return d.getObjectInfo(objectType, objectSubtype, infoName, infoType);
      });
}

const void *anariGetParameterInfo(ANARIDevice device, ANARIDataType objectType,
                                  const char *objectSubtype,
                                  const char *parameterName,
                                  ANARIDataType parameterType,
                                  const char *infoName, ANARIDataType infoType)
{
  return deviceCall(device, "anariGetParameterInfo", (const void *)nullptr,
                    [&](DeviceImpl &d) {
                      return d.getParameterInfo(objectType, objectSubtype,
                                                parameterName, parameterType,
                                                infoName, infoType);
                    });
}

int anariGetProperty(ANARIDevice device, ANARIObject object, const char *name,
                     ANARIDataType type, void *mem, uint64_t size,
                     ANARIWaitMask mask)
{
  // The fallback 0 is also the answer for a property that is not available, so a caller cannot
  // tell a null device from a missing property. mem is not written here in that case. With
  // ANARI_WAIT in the mask the device may block inside this call until the value is known.
  return deviceCall(device, "anariGetProperty", 0, [&](DeviceImpl &d) {
    return d.getProperty(object, name, type, mem, size, mask);
  });
}

// Frames //////////////////////////////////////////////////////////////////////

const void *anariMapFrame(ANARIDevice device, ANARIFrame frame,
                          const char *channel, uint32_t *width,
                          uint32_t *height, ANARIDataType *pixelType)
{
  // width, height and pixelType are outputs for the device to fill. With a null device they keep
  // their former contents, so the returned pointer has to be tested before they are read.
  return deviceCall(
      device, "anariMapFrame", (const void *)nullptr, [&](DeviceImpl &d) {
        return d.frameBufferMap(frame, channel, width, height, pixelType);
      });
}

void anariUnmapFrame(ANARIDevice device, ANARIFrame frame, const char *channel)
{
  deviceDo(device, "anariUnmapFrame",
           [&](DeviceImpl &d) { d.frameBufferUnmap(frame, channel); });
}

void anariRenderFrame(ANARIDevice device, ANARIFrame frame)
{
  // Rendering may go on after this returns, and anariFrameReady is the call that polls or waits
  // for it. The try in deviceCall covers the calling thread only: an exception on a thread the
  // device started does not arrive here.
  deviceDo(device, "anariRenderFrame",
           [&](DeviceImpl &d) { d.renderFrame(frame); });
}

// Without a device there is nothing to wait for: answer ready, so that
// polling loops end.
int anariFrameReady(ANARIDevice device, ANARIFrame frame, ANARIWaitMask mask)
{
  // The 1 is also the answer after an exception in frameReady, once it has been reported. A 0
  // there would keep a loop such as "while not ready" running for as long as the device goes on
  // throwing.
  return deviceCall(device, "anariFrameReady", 1,
                    [&](DeviceImpl &d) { return d.frameReady(frame, mask); });
}

void anariDiscardFrame(ANARIDevice device, ANARIFrame frame)
{
  deviceDo(device, "anariDiscardFrame",
           [&](DeviceImpl &d) { d.discardFrame(frame); });
}

// Extensions //////////////////////////////////////////////////////////////////

void (*anariDeviceGetProcAddress(ANARIDevice device, const char *name))(void)
{
  using Proc = void (*)(void);
  // The alias makes it possible to write a typed null function pointer, from which R is deduced.
  // DeviceImpl::getProcAddress answers null for every name unless overridden, so callers must test
  // the result before calling through it.
  return deviceCall(device, "anariDeviceGetProcAddress", Proc(nullptr),
                    [&](DeviceImpl &d) { return d.getProcAddress(name); });
}

} // extern "C"
