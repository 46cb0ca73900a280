#pragma once

// The device a capture device passes every call on to. The capture device
// records as it always does and then calls the same API function on the
// wrapped device, with the handles of the objects it created there in
// place of its own. Renders, frame channels, readiness, object properties
// and introspection are the wrapped device's answers.
//
// Every handle the application holds on the capture device has one twin on
// the wrapped device, holding as many public references as the
// application's handle does; what the application leaves unreleased is
// released with this object.
//
// Calls that only change the wrapped device's state (creation, parameters,
// commits, retains and releases) wait in a queue and reach it in batches,
// in the application's order, before any call that asks it something or
// hands it work: maps, properties, renders and waits. Two devices whose
// calls alternate one by one share the process's heap badly; in batches
// each device's objects lie together.

#include "passthrough/CallBatch.h"
#include "passthrough/TwinTable.h"

#include <anari/anari.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace capture_device {

class WrappedDevice
{
public:
  // (severity, message, source type, source handle on the capture device)
  using Reporter = std::function<void(int, const std::string &, ANARIDataType,
                                      const void *)>;

  // A device the application created; it is retained until this ends.
  static std::unique_ptr<WrappedDevice> adopt(ANARIDevice device,
                                              ANARIDevice captureDevice);
  // Loads the library and creates its "default" device, whose messages go
  // to `report`. Null, with the reason in `failure`, when either fails.
  static std::unique_ptr<WrappedDevice> load(const std::string &library,
                                             ANARIDevice captureDevice,
                                             Reporter report,
                                             std::string &failure);
  ~WrappedDevice();

  WrappedDevice(const WrappedDevice &) = delete;
  WrappedDevice &operator=(const WrappedDevice &) = delete;

  ANARIDevice device() const { return wrapped; }
  // The library it was created from; empty for a device that was given.
  const std::string &library() const { return libraryName; }
  // The wrapped device's extension list, read when it was taken; null when
  // it answers none, which leaves the capture device's own.
  const std::vector<std::string> *extensions() const
  {
    return answersExtensions ? &extensionNames : nullptr;
  }

  // The twin of a capture handle, once the calls queued before have been
  // passed on: the wrapped device for the capture device's own handle,
  // null for null and for handles without a twin.
  ANARIObject twin(const void *handle);

  // Passes on every queued call.
  void flush();

  // Creation. `created` is the capture device's new handle (null when it
  // refused); the twin is created only beside one.
  //
  // Before the capture device creates an array on the application's
  // memory: both arrays use that memory, and the application's deleter
  // must run once, when the later of them lets it go, so the capture's
  // array gets a shared holder as its deleter.
  void shareArrayMemory(ANARIDataType elementType, const void *appMemory,
                        ANARIMemoryDeleter &deleter, const void *&userData);
  // `deleter` and `userData` are those the capture's array was given.
  void newArray(const void *created, ANARIDataType elementType,
                const void *appMemory, ANARIMemoryDeleter deleter,
                const void *userData, uint64_t n1, uint64_t n2, uint64_t n3,
                int dimensions);
  void newObject(const void *created, ANARIDataType type, const char *subtype);
  // A frame's twin is created at once: renders reach it through the handle
  // returned, which the capture's frame keeps.
  ANARIObject newFrame(const void *created);

  // Parameters and lifetime.
  void setParameter(const void *object, const char *name, ANARIDataType type,
                    const void *memory);
  void unsetParameter(const void *object, const char *name);
  void unsetAllParameters(const void *object);
  void mapParameterArray(const void *object, const char *name,
                         ANARIDataType elementType, uint64_t n1, uint64_t n2,
                         uint64_t n3, int dimensions, void *captureMemory,
                         uint64_t captureStride);
  void unmapParameterArray(const void *object, const char *name);
  void commitParameters(const void *object);
  void retain(const void *object);
  void release(const void *object);
  void mapArray(const void *array, void *captureMemory);
  // The capture's array has the element type and count.
  void unmapArray(const void *array, ANARIDataType elementType,
                  uint64_t elements);
  // True when the wrapped device answered.
  bool getProperty(const void *object, const char *name, ANARIDataType type,
                   void *memory, uint64_t size, uint32_t waitMask);

  // Frames, by the handle newFrame returned.
  const void *mapFrame(ANARIFrame twinFrame, const char *channel,
                       uint32_t *width, uint32_t *height,
                       ANARIDataType *pixelType);
  void unmapFrame(ANARIFrame twinFrame, const char *channel);
  void renderFrame(ANARIFrame twinFrame);
  int frameReady(ANARIFrame twinFrame, ANARIWaitMask waitMask);
  void discardFrame(ANARIFrame twinFrame);

  // Parameters that are the capture device's own and never reach the
  // wrapped device.
  static bool isOwnDeviceParameter(std::string_view name);
  static bool isOwnObjectParameter(ANARIDataType objectType,
                                   std::string_view name);

  // Set on a thread while a capture device creates the device it wraps,
  // so that a capture device created then does not wrap one again from
  // the environment.
  static bool creatingWrappedDevice();

  struct StatusRelay;

private:
  WrappedDevice(ANARIDevice device, ANARIDevice captureDevice,
                ANARILibrary library, std::unique_ptr<StatusRelay> relay);

  // An array the application has mapped: the capture's memory and the
  // wrapped device's.
  struct MappedArray
  {
    void *captureMemory{nullptr};
    void *wrappedMemory{nullptr};
  };

  struct MappedParameter
  {
    ANARIDataType elementType{ANARI_UNKNOWN};
    uint64_t elements{0};
    void *captureMemory{nullptr};
    uint64_t captureStride{0};
    void *wrappedMemory{nullptr};
    uint64_t wrappedStride{0};
  };

  // Queueing. `enqueue` passes the queue on when it has grown large.
  void enqueue(QueuedCall call, const char *text, const void *value,
               size_t valueBytes, const void *more = nullptr,
               size_t moreBytes = 0);
  // A full batch is passed on by a thread of this object's own, started
  // with the first one, while the application goes on; what is left
  // when the application asks something is passed on by its own thread.
  bool batchFull() const;
  void passInBackground();
  void flushIfPending()
  {
    if (unfinished.load(std::memory_order_acquire) != 0)
      flush();
  }
  void run(const CallBatch &batch, const QueuedCall &call);

  // The calls themselves, made on the wrapped device.
  void newArrayNow(const void *created, ANARIDataType elementType,
                   const void *appMemory, ANARIMemoryDeleter deleter,
                   const void *userData, uint64_t n1, uint64_t n2, uint64_t n3,
                   int dimensions);
  void newObjectNow(const void *created, ANARIDataType type,
                    const char *subtype);
  void setParameterNow(const void *object, const char *name, ANARIDataType type,
                       const void *memory);
  void unsetParameterNow(const void *object, const char *name);
  void unsetAllParametersNow(const void *object);
  void commitParametersNow(const void *object);
  void retainNow(const void *object);
  void releaseNow(const void *object);

  void addTwin(const void *created, const Twin &twin);
  // twin() without passing the queue on: for the calls of a batch.
  ANARIObject twinNow(const void *handle) const;
  // The twin of an object or array handle; the mutex is held.
  ANARIObject objectTwinLocked(const void *handle) const;
  const void *captureHandleOf(const void *twinHandle) const;
  bool passesParameter(const void *object, const char *name) const;
  ANARIDataType typeOf(const void *handle) const;
  // Writes count handles of the capture device as their twins.
  void writeTwins(const void *captureHandles, uint64_t captureStride, void *out,
                  uint64_t outStride, uint64_t count) const;
  void readExtensions();

  ANARIDevice wrapped{nullptr};
  ANARIDevice captureDevice{nullptr};
  ANARILibrary loadedLibrary{nullptr};
  std::string libraryName;
  std::unique_ptr<StatusRelay> relay;
  std::vector<std::string> extensionNames;
  bool answersExtensions{false};

  // The queue. `unfinished` counts the calls queued and not yet passed on,
  // so that a thread that finds it zero knows its own calls have arrived.
  // Batches run one at a time, in order (a status callback that calls the
  // device during one may run the next).
  std::mutex queueMutex;
  CallBatch queued;
  CallBatch spare;
  // Arrays on the application's memory without a deleter whose creation
  // may still wait in the queue: the application may free that memory once
  // it has released the array, so their release passes the queue on first.
  TwinTable borrowed;
  std::atomic<bool> anyBorrowed{false};
  std::atomic<uint64_t> unfinished{0};
  std::recursive_mutex batchMutex;
  std::condition_variable batchReady;
  bool stopPassing{false};
  std::thread passer;

  mutable std::mutex mutex;
  TwinTable twins;
  std::map<const void *, MappedArray> mappedArrays;
  std::map<std::pair<const void *, std::string>, MappedParameter>
      mappedParameters;
};

} // namespace capture_device
