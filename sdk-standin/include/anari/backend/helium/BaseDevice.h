#pragma once

// anari::DeviceImpl on top of helium's objects: parameters, commits,
// lifetime, array mapping, properties and frame operations are routed to
// the BaseObject, Array or BaseFrame behind each handle, under that object's
// lock. A device derives from it, implements the object factories and the
// introspection queries, installs its BaseGlobalDeviceState in m_state and
// reads its own parameters in deviceCommitParameters().

#include "BaseGlobalDeviceState.h"
#include "LockableObject.h"
#include "utility/IntrusivePtr.h"
#include "utility/ParameterizedObject.h"
// anari
#include "anari/backend/DeviceImpl.h"
// std
#include <atomic>
#include <memory>

namespace helium {

struct BaseObject;
struct BaseFrame;

namespace detail {

// An object's lock that a thread may take again while it already holds it,
// so that callbacks run under the lock (frame completion, status messages)
// can call back into the device.
class ObjectLock
{
public:
  explicit ObjectLock(LockableObject *object);
  ~ObjectLock();
  ObjectLock(const ObjectLock &) = delete;
  ObjectLock &operator=(const ObjectLock &) = delete;

private:
  LockableObject *m_locked{nullptr};
};

} // namespace detail

struct BaseDevice : public anari::DeviceImpl,
                    ParameterizedObject,
                    LockableObject
{
  // Data arrays

  void *mapArray(ANARIArray) override;
  void unmapArray(ANARIArray) override;

  // Parameters and lifetime

  int getProperty(ANARIObject o, const char *name, ANARIDataType type,
                  void *mem, uint64_t size, uint32_t mask) override;

  void setParameter(ANARIObject o, const char *name, ANARIDataType type,
                    const void *mem) override;
  void unsetParameter(ANARIObject o, const char *name) override;
  void unsetAllParameters(ANARIObject o) override;

  // Creates an array through the device's own newArray operation, sets it
  // as the parameter, drops the public reference and maps it.
  void *mapParameterArray1D(ANARIObject o, const char *name,
                            ANARIDataType dataType, uint64_t numElements1,
                            uint64_t *elementStride) override;
  void *mapParameterArray2D(ANARIObject o, const char *name,
                            ANARIDataType dataType, uint64_t numElements1,
                            uint64_t numElements2,
                            uint64_t *elementStride) override;
  void *mapParameterArray3D(ANARIObject o, const char *name,
                            ANARIDataType dataType, uint64_t numElements1,
                            uint64_t numElements2, uint64_t numElements3,
                            uint64_t *elementStride) override;
  void unmapParameterArray(ANARIObject o, const char *name) override;

  void commitParameters(ANARIObject o) override;

  void release(ANARIObject o) override;
  void retain(ANARIObject o) override;

  // Frames

  const void *frameBufferMap(ANARIFrame f, const char *channel, uint32_t *width,
                             uint32_t *height,
                             ANARIDataType *pixelType) override;
  void frameBufferUnmap(ANARIFrame f, const char *channel) override;

  void renderFrame(ANARIFrame f) override;
  int frameReady(ANARIFrame f, ANARIWaitMask m) override;
  void discardFrame(ANARIFrame f) override;

  BaseDevice(ANARIStatusCallback defaultCallback, const void *userPtr);
  BaseDevice(ANARILibrary l);
  // Reports objects that are still alive as leaked.
  virtual ~BaseDevice() override;

protected:
  template <typename... Args>
  void reportMessage(ANARIStatusSeverity, const char *fmt,
                     Args &&...args) const;

  // Reads "statusCallback" and "statusCallbackUserData" into m_state.
  virtual void deviceCommitParameters();
  // Properties of the device object itself; 0 = not answered.
  virtual int deviceGetProperty(const char *name, ANARIDataType type, void *mem,
                                uint64_t size, uint32_t mask);

  std::unique_ptr<BaseGlobalDeviceState> m_state;

private:
  // The object behind a handle other than the device's, or null.
  BaseObject *objectBehind(ANARIObject handle) const;
  // The frame behind a handle, or null; another object is reported.
  BaseFrame *frameBehind(ANARIFrame handle) const;
  // Runs op(object) on the object behind a handle, holding a reference and
  // the object's lock meanwhile; false when there is no such object.
  template <typename Op> bool withObject(ANARIObject handle, Op &&op);
  // Creates a managed array through the device's own factory, attaches it
  // as parameter name of o and maps it.
  void *mapNewParameterArray(ANARIObject o, const char *name,
                             ANARIDataType elementType, const uint64_t *items,
                             int dimensions, uint64_t *elementStride);

  // Handles on the device itself; the application's creation is the first.
  std::atomic<uint32_t> m_deviceHandles{1};
};

std::string string_printf(const char *fmt, ...);

template <typename... Args>
inline void BaseDevice::reportMessage(ANARIStatusSeverity severity,
                                      const char *fmt, Args &&...args) const
{
  if (m_state != nullptr && m_state->messageFunction) {
    m_state->messageFunction(severity,
                             string_printf(fmt, std::forward<Args>(args)...),
                             ANARI_DEVICE, this);
  }
}

// The object that a handle of this device stands for.
template <typename OBJECT_T = BaseObject, typename HANDLE_T = ANARIObject>
inline OBJECT_T &referenceFromHandle(HANDLE_T handle)
{
  return *static_cast<OBJECT_T *>(static_cast<void *>(handle));
}

} // namespace helium
