#pragma once

// The device interface: one virtual operation per ANARI API call that takes
// a device. The front end turns an ANARIDevice handle back into a DeviceImpl
// and calls the matching operation.

#include "anari/anari.h"
#include "anari/anari_cpp/Traits.h"
#include "anari/backend/LibraryImpl.h"

namespace anari {

struct DeviceImpl
{
  // Object creation

  virtual ANARIArray1D newArray1D(const void *appMemory,
                                  ANARIMemoryDeleter deleter,
                                  const void *userdata, ANARIDataType,
                                  uint64_t numItems1) = 0;
  virtual ANARIArray2D newArray2D(const void *appMemory,
                                  ANARIMemoryDeleter deleter,
                                  const void *userdata, ANARIDataType,
                                  uint64_t numItems1, uint64_t numItems2) = 0;
  virtual ANARIArray3D newArray3D(const void *appMemory,
                                  ANARIMemoryDeleter deleter,
                                  const void *userdata, ANARIDataType,
                                  uint64_t numItems1, uint64_t numItems2,
                                  uint64_t numItems3) = 0;
  virtual ANARIGeometry newGeometry(const char *type) = 0;
  virtual ANARIMaterial newMaterial(const char *material_type) = 0;
  virtual ANARISampler newSampler(const char *type) = 0;
  virtual ANARISurface newSurface() = 0;
  virtual ANARISpatialField newSpatialField(const char *type) = 0;
  virtual ANARIVolume newVolume(const char *type) = 0;
  virtual ANARILight newLight(const char *type) = 0;
  virtual ANARIGroup newGroup() = 0;
  virtual ANARIInstance newInstance(const char *type) = 0;
  virtual ANARIWorld newWorld() = 0;
  virtual ANARICamera newCamera(const char *type) = 0;
  virtual ANARIRenderer newRenderer(const char *type) = 0;
  virtual ANARIFrame newFrame() = 0;

  // Parameters and lifetime

  virtual void setParameter(ANARIObject object, const char *name,
                            ANARIDataType type, const void *mem) = 0;
  virtual void unsetParameter(ANARIObject object, const char *name) = 0;
  virtual void unsetAllParameters(ANARIObject object) = 0;
  virtual void *mapParameterArray1D(ANARIObject object, const char *name,
                                    ANARIDataType dataType,
                                    uint64_t numElements1,
                                    uint64_t *elementStride) = 0;
  virtual void *mapParameterArray2D(ANARIObject object, const char *name,
                                    ANARIDataType dataType,
                                    uint64_t numElements1,
                                    uint64_t numElements2,
                                    uint64_t *elementStride) = 0;
  virtual void *mapParameterArray3D(ANARIObject object, const char *name,
                                    ANARIDataType dataType,
                                    uint64_t numElements1,
                                    uint64_t numElements2,
                                    uint64_t numElements3,
                                    uint64_t *elementStride) = 0;
  virtual void unmapParameterArray(ANARIObject object, const char *name) = 0;
  virtual void commitParameters(ANARIObject object) = 0;
  virtual void release(ANARIObject _obj) = 0;
  virtual void retain(ANARIObject _obj) = 0;
  virtual void *mapArray(ANARIArray) = 0;
  virtual void unmapArray(ANARIArray) = 0;
  virtual int getProperty(ANARIObject object, const char *name,
                          ANARIDataType type, void *mem, uint64_t size,
                          ANARIWaitMask mask) = 0;

  // Introspection

  virtual const char **getObjectSubtypes(ANARIDataType objectType) = 0;
  virtual const void *getObjectInfo(ANARIDataType objectType,
                                    const char *objectSubtype,
                                    const char *infoName,
                                    ANARIDataType infoType) = 0;
  virtual const void *
  getParameterInfo(ANARIDataType objectType, const char *objectSubtype,
                   const char *parameterName, ANARIDataType parameterType,
                   const char *infoName, ANARIDataType infoType) = 0;

  // Frames

  virtual const void *frameBufferMap(ANARIFrame fb, const char *channel,
                                     uint32_t *width, uint32_t *height,
                                     ANARIDataType *pixelType) = 0;
  virtual void frameBufferUnmap(ANARIFrame fb, const char *channel) = 0;
  virtual void renderFrame(ANARIFrame) = 0;
  virtual int frameReady(ANARIFrame, ANARIWaitMask) = 0;
  virtual void discardFrame(ANARIFrame) = 0;

  // Extensions: both answer null unless a device overrides them.

  virtual ANARIObject newObject(const char *objectType, const char *type);
  virtual void (*getProcAddress(const char *name))(void);

  // Takes the library's default status callback and user pointer.
  DeviceImpl(ANARILibrary);
  DeviceImpl() = default;
  virtual ~DeviceImpl() = default;

  ANARIDevice this_device() const;

  ANARIStatusCallback m_defaultStatusCB{nullptr};
  const void *m_defaultStatusCBUserPtr{nullptr};

protected:
  ANARIStatusCallback defaultStatusCallback() const;
  const void *defaultStatusCallbackUserPtr() const;

  bool handleIsDevice(ANARIObject obj) const;
};

ANARI_TYPEFOR_SPECIALIZATION(DeviceImpl *, ANARI_DEVICE);

} // namespace anari
