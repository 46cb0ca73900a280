#pragma once

// The capture device: helium keeps objects, parameters and arrays; the device
// counts every API call, creates the recording objects and answers its own
// settings and properties. Null handles, null names and handles of the wrong
// kind are counted and then ignored, since helium would dereference them.

#include "core/CaptureState.h"

#include <helium/BaseDevice.h>

#include <string>

namespace capture_device {

class Frame;

// Set while a device operation is implemented through other device
// operations, so that only the application's own call is counted. One flag
// per thread, shared by all devices.
extern __attribute__((
    tls_model("initial-exec"))) thread_local bool suppressCounting;

class CaptureDevice : public helium::BaseDevice
{
public:
  explicit CaptureDevice(ANARILibrary library);
  ~CaptureDevice() override;

  ANARIArray1D newArray1D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *deleterUserData,
                          ANARIDataType elementType,
                          uint64_t numItems1) override;
  ANARIArray2D newArray2D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *deleterUserData,
                          ANARIDataType elementType, uint64_t numItems1,
                          uint64_t numItems2) override;
  ANARIArray3D newArray3D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *deleterUserData,
                          ANARIDataType elementType, uint64_t numItems1,
                          uint64_t numItems2, uint64_t numItems3) override;
  ANARIGeometry newGeometry(const char *subtype) override;
  ANARIMaterial newMaterial(const char *subtype) override;
  ANARISampler newSampler(const char *subtype) override;
  ANARISurface newSurface() override;
  ANARISpatialField newSpatialField(const char *subtype) override;
  ANARIVolume newVolume(const char *subtype) override;
  ANARILight newLight(const char *subtype) override;
  ANARIGroup newGroup() override;
  ANARIInstance newInstance(const char *subtype) override;
  ANARIWorld newWorld() override;
  ANARICamera newCamera(const char *subtype) override;
  ANARIRenderer newRenderer(const char *subtype) override;
  ANARIFrame newFrame() override;

  void setParameter(ANARIObject object, const char *name, ANARIDataType type,
                    const void *memory) override;
  void unsetParameter(ANARIObject object, const char *name) override;
  void unsetAllParameters(ANARIObject object) override;
  void *mapParameterArray1D(ANARIObject object, const char *name,
                            ANARIDataType elementType, uint64_t numItems1,
                            uint64_t *elementStride) override;
  void *mapParameterArray2D(ANARIObject object, const char *name,
                            ANARIDataType elementType, uint64_t numItems1,
                            uint64_t numItems2,
                            uint64_t *elementStride) override;
  void *mapParameterArray3D(ANARIObject object, const char *name,
                            ANARIDataType elementType, uint64_t numItems1,
                            uint64_t numItems2, uint64_t numItems3,
                            uint64_t *elementStride) override;
  void unmapParameterArray(ANARIObject object, const char *name) override;
  void commitParameters(ANARIObject object) override;
  void release(ANARIObject object) override;
  void retain(ANARIObject object) override;
  void *mapArray(ANARIArray array) override;
  void unmapArray(ANARIArray array) override;
  int getProperty(ANARIObject object, const char *name, ANARIDataType type,
                  void *memory, uint64_t size, uint32_t waitMask) override;

  const char **getObjectSubtypes(ANARIDataType objectType) override;
  const void *getObjectInfo(ANARIDataType objectType, const char *objectSubtype,
                            const char *infoName,
                            ANARIDataType infoType) override;
  const void *
  getParameterInfo(ANARIDataType objectType, const char *objectSubtype,
                   const char *parameterName, ANARIDataType parameterType,
                   const char *infoName, ANARIDataType infoType) override;

  const void *frameBufferMap(ANARIFrame frame, const char *channel,
                             uint32_t *width, uint32_t *height,
                             ANARIDataType *pixelType) override;
  void frameBufferUnmap(ANARIFrame frame, const char *channel) override;
  void renderFrame(ANARIFrame frame) override;
  int frameReady(ANARIFrame frame, ANARIWaitMask waitMask) override;
  void discardFrame(ANARIFrame frame) override;

  ANARIObject newObject(const char *objectType, const char *subtype) override;
  void (*getProcAddress(const char *name))(void) override;

protected:
  void deviceCommitParameters() override;
  int deviceGetProperty(const char *name, ANARIDataType type, void *memory,
                        uint64_t size, uint32_t waitMask) override;

private:
  CaptureState &state() const;
  void count(CallIndex call) const;

  // The helium object behind a handle, or null for a null handle or the
  // device's own handle.
  helium::BaseObject *objectOf(ANARIObject handle) const;
  // The device's own handle, kept so that telling it from an object's is a
  // comparison on every call.
  ANARIObject ownHandle{nullptr};
  bool isFrame(ANARIObject handle) const;
  Frame *frameOf(ANARIObject handle) const;
  // A warning about the application's input, from the device.
  void warn(const std::string &message) const;

  // The device the application's calls are passed on to; null inside an
  // operation that helium implements through other operations.
  WrappedDevice *forwarding() const;
  // Takes the wrapped device the settings name, the first time they name
  // one (at construction, from the environment).
  void takeWrappedDevice();
  bool setWrappedDeviceParameter(const char *name, ANARIDataType type,
                                 const void *memory);
  // Creates the twin of a new object on the wrapped device.
  template <typename Handle>
  Handle created(Handle handle, ANARIDataType type, const char *subtype);

  // False, with an error message, when the array's byte size cannot be
  // represented.
  bool arraySizeRepresentable(ANARIDataType elementType, uint64_t n1,
                              uint64_t n2, uint64_t n3) const;
};

} // namespace capture_device
