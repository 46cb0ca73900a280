/*
 * Repeats the application's calls on a second device, with a table that leads from each capture
 * handle to its twin there. Creations other than frames, parameters, commits, retains and releases
 * are queued as copies, and flush runs them in order through the methods ending in Now, on a
 * background thread or the caller's. Calls that need an answer or a frame first let the queue run
 * and then go directly. batchMutex keeps batches in order, queueMutex guards the queue, and mutex
 * guards the tables. The last is never held during a call to the wrapped device, whose status
 * callback may need it.
 */
#include "passthrough/WrappedDevice.h"

#include "capture_text/CreateObject.h"

#include <anari/anari_cpp/Traits.h>
#include <anari/frontend/type_utility.h>

#include <atomic>
#include <cstring>
#include <string_view>

namespace capture_device {

namespace {

// One flag per thread, so that creating a wrapped device on one thread does not make a capture
// device created on another ignore its environment.
__attribute__((tls_model("initial-exec"))) thread_local bool creatingWrapped =
    false;

class CreatingWrapped
{
public:
  // The earlier value is kept and put back, so a scope nested in another does not clear the flag
  // while the outer creation is still going on.
  CreatingWrapped() : previous(creatingWrapped) { creatingWrapped = true; }
  ~CreatingWrapped() { creatingWrapped = previous; }
  CreatingWrapped(const CreatingWrapped &) = delete;
  CreatingWrapped &operator=(const CreatingWrapped &) = delete;

private:
  bool previous;
};

bool startsWith(std::string_view text, std::string_view prefix)
{
  // compare cuts the range to the text's length, so a text shorter than the prefix is unequal and
  // raises no error: "cap" does not start with "capture".
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Application memory that both devices' arrays use: the application's
// deleter runs when the second of them lets it go.
struct SharedMemory
{
  ANARIMemoryDeleter deleter;
  const void *userData;
  // Starts at two, one hold for each device's array. Each must be given up exactly once, even if
  // an array was never created, or the application's deleter does not run.
  std::atomic<int> holders{2};
};

void releaseSharedMemory(const void *userData, const void *appMemory)
{
  auto *shared = static_cast<SharedMemory *>(const_cast<void *>(userData));
  // fetch_sub returns the value from before: the first release sees 2 and leaves, the second sees
  // 1 and goes on. The atomic count allows the two devices to release from different threads.
  if (shared->holders.fetch_sub(1) != 1)
    return;
  shared->deleter(shared->userData, appMemory);
  delete shared;
}

// The twin handles of an object array given on the application's memory:
// the wrapped device's array owns them.
void deleteHandles(const void *userData, const void *)
{
  // The array's memory is the vector's own storage, so deleting the vector frees both and the
  // second argument is not needed.
  delete static_cast<std::vector<ANARIObject> *>(const_cast<void *>(userData));
}

// A stride of 0 means tightly packed elements: for ANARI_FLOAT32 it becomes 4.
uint64_t strideOr(uint64_t stride, ANARIDataType type)
{
  return stride ? stride : anari::sizeOf(type);
}

} // namespace

// Receives the loaded library's status messages in two phases: collected until the wrapper is
// constructed, then reported with capture handles as their source. It must outlive the library,
// which keeps a plain pointer to it.
struct WrappedDevice::StatusRelay
{
  Reporter report;
  std::mutex mutex;
  // While the library loads and its device is created, the errors are the
  // reason of a failure and are collected instead of sent.
  bool collecting{true};
  std::string collected;
  // Null before the wrapper is constructed and again once its destructor is about to empty the
  // table. Messages arriving then are reported without looking up a source.
  const WrappedDevice *owner{nullptr};

  static void callback(const void *userData, ANARIDevice, ANARIObject source,
                       ANARIDataType sourceType, ANARIStatusSeverity severity,
                       ANARIStatusCode, const char *message)
  {
    auto *relay = static_cast<StatusRelay *>(const_cast<void *>(userData));
    const std::string text = message ? message : "";
    const WrappedDevice *owner = nullptr;
    {
      std::lock_guard<std::mutex> lock(relay->mutex);
      if (relay->collecting) {
        // More severe levels have smaller numbers, so this takes errors and fatal errors. Warnings
        // and lesser messages of the loading phase are dropped.
        if (severity <= ANARI_SEVERITY_ERROR) {
          if (!relay->collected.empty())
            relay->collected += "; ";
          relay->collected += text;
        }
        return;
      }
      // Copied under the lock but used after it, since the lookup takes another mutex and the
      // report runs foreign code that could cause a further message on this thread.
      owner = relay->owner;
    }
    const void *captureSource =
        owner ? owner->captureHandleOf(source) : nullptr;
    // A source without a capture handle, such as the wrapped device itself, means nothing to the
    // application. The message is then laid to the capture device, and the type must change with
    // the handle.
    if (!captureSource && owner) {
      captureSource = owner->captureDevice;
      sourceType = ANARI_DEVICE;
    }
    relay->report(severity, text, sourceType, captureSource);
  }
};

bool WrappedDevice::creatingWrappedDevice()
{
  return creatingWrapped;
}

std::unique_ptr<WrappedDevice> WrappedDevice::adopt(ANARIDevice device,
                                                    ANARIDevice captureDevice)
{
  // The wrapper takes a reference of its own, which its destructor gives back, so the application
  // may release its handle while the wrapping goes on.
  anariRetain(device, device);
  return std::unique_ptr<WrappedDevice>(
      new WrappedDevice(device, captureDevice, nullptr, nullptr));
}

std::unique_ptr<WrappedDevice>
WrappedDevice::load(const std::string &libraryName, ANARIDevice captureDevice,
                    Reporter report, std::string &failure)
{
  auto relay = std::make_unique<StatusRelay>();
  relay->report = std::move(report);
  // Stays in force until this function returns, so it covers both the loading and the creation of
  // the device. A capture device created in between sees it through creatingWrappedDevice and does
  // not wrap in turn.
  CreatingWrapped creating;
  ANARILibrary library = anariLoadLibrary(libraryName.c_str(),
                                          &StatusRelay::callback, relay.get());
  ANARIDevice device = library ? anariNewDevice(library, "default") : nullptr;
  if (!device) {
    // The lock ends with this block, before the library is unloaded: a message sent during
    // unloading enters the callback, which takes the same mutex.
    std::lock_guard<std::mutex> lock(relay->mutex);
    failure = library ? "its library created no \"default\" device"
                      : "the library cannot be loaded";
    if (!relay->collected.empty())
      failure += " (" + relay->collected + ")";
  }
  if (!device) {
    if (library)
      anariUnloadLibrary(library);
    return nullptr;
  }
  // The relay changes owner but not its address, so the pointer given to anariLoadLibrary stays
  // valid.
  auto wrapped = std::unique_ptr<WrappedDevice>(
      new WrappedDevice(device, captureDevice, library, std::move(relay)));
  wrapped->libraryName = libraryName;
  return wrapped;
}

WrappedDevice::WrappedDevice(ANARIDevice device, ANARIDevice capture,
                             ANARILibrary lib,
                             std::unique_ptr<StatusRelay> statusRelay)
    : wrapped(device), captureDevice(capture), loadedLibrary(lib),
      relay(std::move(statusRelay))
{
  // An adopted device has no relay. For a loaded one the switch to reporting comes before
  // readExtensions, so that messages from that query are sent on and not collected unseen.
  if (relay) {
    std::lock_guard<std::mutex> lock(relay->mutex);
    relay->collecting = false;
    relay->owner = this;
  }
  readExtensions();
}

// The order matters: the background thread ends, the remaining calls run, the twins go, then the
// device, and last the library that holds the device's code.
WrappedDevice::~WrappedDevice()
{
  {
    // Set under the queue's lock, so the thread cannot test the flag, miss this change and then
    // sleep through the notification.
    std::lock_guard<std::mutex> lock(queueMutex);
    stopPassing = true;
  }
  batchReady.notify_one();
  if (passer.joinable())
    passer.join();
  // The background thread leaves without emptying the queue, so what is left runs here. Releases
  // waiting in it must still lower the counts used below.
  flush();
  if (relay) {
    std::lock_guard<std::mutex> lock(relay->mutex);
    relay->owner = nullptr;
  }
  // The twins are copied out because a release may send a message, and its callback would wait for
  // the mutex held here.
  std::vector<Twin> left;
  {
    std::lock_guard<std::mutex> lock(mutex);
    twins.forEach(
        [&](const void *, const Twin &twin) { left.push_back(twin); });
    twins.clear();
  }
  for (const Twin &twin : left) {
    // Each retain of the application was repeated on the twin, so a twin with 3 public references
    // needs three releases.
    for (int32_t i = 0; i < twin.publicReferences; ++i)
      anariRelease(wrapped, twin.handle);
  }
  anariRelease(wrapped, wrapped);
  if (loadedLibrary)
    anariUnloadLibrary(loadedLibrary);
}

void WrappedDevice::readExtensions()
{
  const char *const *list = nullptr;
  // The answer is a pointer to a null-terminated list that belongs to the device, hence the size
  // of a pointer. The names are copied.
  if (!anariGetProperty(wrapped, wrapped, "extension", ANARI_STRING_LIST, &list,
                        sizeof(list), ANARI_WAIT))
    return;
  // Set even for an empty list, which keeps a device that supports no extension apart from one
  // that does not answer.
  answersExtensions = true;
  for (; list && *list; ++list)
    extensionNames.emplace_back(*list);
}

bool WrappedDevice::isOwnDeviceParameter(std::string_view name)
{
  static const char *const own[] = {"extensions",     "inlineArrayLimit",
                                    "statusCallback", "statusCallbackUserData",
                                    "wrappedDevice",  "wrappedLibrary"};
  for (const char *o : own) {
    if (name == o)
      return true;
  }
  // The bare prefix also keeps names such as "captureDir" from the wrapped device. For other
  // objects the prefix has a dot, so there "captureDir" would be passed on.
  return startsWith(name, "capture");
}

bool WrappedDevice::isOwnObjectParameter(ANARIDataType objectType,
                                         std::string_view name)
{
  // The capture device calls the completion callback itself, with its own
  // handles.
  if (objectType == ANARI_FRAME && (name == "frameCompletionCallback" ||
                                    name == "frameCompletionCallbackUserData"))
    return true;
  return startsWith(name, "capture.");
}

// Handles //////////////////////////////////////////////////////////////////

void WrappedDevice::addTwin(const void *created, const Twin &twin)
{
  std::lock_guard<std::mutex> lock(mutex);
  twins.insert(created, twin);
}

// The caller holds the mutex. The capture device is not in the table and gives null here; twinNow
// handles it before looking.
ANARIObject WrappedDevice::objectTwinLocked(const void *handle) const
{
  const Twin *found = twins.find(handle);
  return found ? found->handle : nullptr;
}

// Answers from the table as it stands. The methods that run queued calls use it, since they are
// already inside a flush and the calls before theirs have run.
ANARIObject WrappedDevice::twinNow(const void *handle) const
{
  if (handle && handle == captureDevice)
    return wrapped;
  std::lock_guard<std::mutex> lock(mutex);
  return objectTwinLocked(handle);
}

// For calls that bypass the queue: the object's creation may still be waiting, and without the
// flush it would seem to have no twin.
ANARIObject WrappedDevice::twin(const void *handle)
{
  flushIfPending();
  return twinNow(handle);
}

const void *WrappedDevice::captureHandleOf(const void *twinHandle) const
{
  // Messages are rare; the table is kept for the lookups of every call.
  if (!twinHandle)
    return nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  const void *found = nullptr;
  twins.forEach([&](const void *key, const Twin &twin) {
    if (twin.handle == twinHandle)
      found = key;
  });
  return found;
}

ANARIDataType WrappedDevice::typeOf(const void *handle) const
{
  if (handle == captureDevice)
    return ANARI_DEVICE;
  std::lock_guard<std::mutex> lock(mutex);
  const Twin *found = twins.find(handle);
  // ANARI_UNKNOWN stands for an object the wrapped device does not have; passesParameter and
  // getProperty then pass nothing on.
  return found ? found->type : ANARI_UNKNOWN;
}

// One lock covers the whole array. Handles are copied bytewise because a stride need not keep them
// aligned, and one without a twin is written as null, so the positions of the others do not shift.
void WrappedDevice::writeTwins(const void *captureHandles,
                               uint64_t captureStride, void *out,
                               uint64_t outStride, uint64_t count) const
{
  std::lock_guard<std::mutex> lock(mutex);
  const auto *from = static_cast<const uint8_t *>(captureHandles);
  auto *to = static_cast<uint8_t *>(out);
  for (uint64_t i = 0; i < count; ++i) {
    const void *handle = nullptr;
    std::memcpy(&handle, from + i * captureStride, sizeof(handle));
    const ANARIObject twinHandle = objectTwinLocked(handle);
    std::memcpy(to + i * outStride, &twinHandle, sizeof(twinHandle));
  }
}

// The queue ////////////////////////////////////////////////////////////////

namespace {

// A batch is passed on once it holds this many calls or bytes: large
// enough that each device's objects of a scene lie together, small enough
// that the copies of values stay in the cache and that what is left at a
// question is short. (Measured on a 100,000-object scene over the SDK's
// sink: 1024 and 4096 calls both did worse.)
constexpr size_t batchCalls = 2048;
constexpr size_t batchBytes = size_t(256) << 10;

} // namespace

// Copies and call are added under one lock, since a flush in between would put the offsets and the
// bytes they refer to into different batches.
void WrappedDevice::enqueue(QueuedCall call, const char *text,
                            const void *value, size_t valueBytes,
                            const void *more, size_t moreBytes)
{
  bool full = false;
  bool overfull = false;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    call.text = queued.keepText(text);
    if (value)
      call.value = queued.keep(value, valueBytes);
    // Must follow the value at once and without alignment, because run looks for these bytes
    // directly behind the ArrayShape.
    if (more)
      queued.extend(more, moreBytes);
    queued.add(call);
    // Counted before the lock is released, so no flush can subtract a call that has not been added
    // yet.
    unfinished.fetch_add(1, std::memory_order_relaxed);
    full = batchFull();
    // The passing thread has fallen behind: this thread helps, so that
    // the queue stays bounded.
    overfull =
        queued.size() >= 4 * batchCalls || queued.bytesHeld() >= 4 * batchBytes;
    // The thread starts at the first full batch. An application with few calls never has one, and
    // its queue is run by the calls that flush.
    if (full && !passer.joinable())
      passer = std::thread([this] { passInBackground(); });
  }
  // At 8192 calls or 1 MiB the caller runs the queue itself, and waits first if the other thread
  // is in the middle of a batch. The lock is released by now, as flush takes it again.
  if (overfull)
    flush();
  else if (full)
    batchReady.notify_one();
}

// The caller holds queueMutex.
bool WrappedDevice::batchFull() const
{
  return queued.size() >= batchCalls || queued.bytesHeld() >= batchBytes;
}

void WrappedDevice::passInBackground()
{
  std::unique_lock<std::mutex> lock(queueMutex);
  for (;;) {
    // The condition is tested before sleeping, so a batch that filled during the last flush is
    // found although its notification came while nobody waited.
    batchReady.wait(lock, [&] { return stopPassing || batchFull(); });
    if (stopPassing)
      return;
    lock.unlock();
    flush();
    lock.lock();
  }
}

void WrappedDevice::flush()
{
  // Held while the batch runs, so a second thread cannot overtake it with later calls. The mutex
  // is recursive because newFrame holds it when it calls here.
  std::lock_guard<std::recursive_mutex> inOrder(batchMutex);
  CallBatch batch;
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    // Even this return means that earlier calls are done: a batch another thread was running had
    // to finish before batchMutex was free.
    if (queued.empty())
      return;
    // The full queue is taken and the empty spare put in its place, so other threads go on
    // queueing while the batch runs without queueMutex. The batch's memory becomes the spare again
    // at the end.
    batch.swap(queued);
    queued.swap(spare);
  }
  for (const QueuedCall &call : batch.all())
    run(batch, call);
  const size_t ran = batch.size();
  batch.clear();
  {
    std::lock_guard<std::mutex> lock(queueMutex);
    // No array creation waits any more, unless one was queued meanwhile.
    if (queued.empty()) {
      borrowed.clear();
      anyBorrowed.store(false, std::memory_order_relaxed);
    }
    spare.swap(batch);
  }
  // Lowered after the calls have run, not when they are taken, so the count stays above zero while
  // a batch is running though the queue itself may be empty.
  unfinished.fetch_sub(ran, std::memory_order_release);
}

void WrappedDevice::run(const CallBatch &batch, const QueuedCall &call)
{
  using Kind = QueuedCall::Kind;
  switch (call.kind) {
  case Kind::NewObject:
    newObjectNow(call.object, call.type, batch.textAt(call.text));
    break;
  case Kind::NewArray: {
    ArrayShape shape;
    // The shape is copied out of the batch's raw bytes. For an object array the handles begin
    // sizeof(shape) bytes further on.
    std::memcpy(&shape, batch.at(call.value), sizeof(shape));
    const void *handles =
        static_cast<const char *>(batch.at(call.value)) + sizeof(shape);
    newArrayNow(call.object, call.type,
                shape.handlesFollow ? handles : shape.appMemory, shape.deleter,
                shape.userData, shape.n1, shape.n2, shape.n3, shape.dimensions);
    break;
  }
  case Kind::SetParameter:
    setParameterNow(call.object, batch.textAt(call.text), call.type,
                    batch.at(call.value));
    break;
  case Kind::UnsetParameter:
    unsetParameterNow(call.object, batch.textAt(call.text));
    break;
  case Kind::UnsetAllParameters:
    unsetAllParametersNow(call.object);
    break;
  case Kind::CommitParameters:
    commitParametersNow(call.object);
    break;
  case Kind::Retain:
    retainNow(call.object);
    break;
  case Kind::Release:
    releaseNow(call.object);
    break;
  }
}

void WrappedDevice::newArray(const void *created, ANARIDataType elementType,
                             const void *appMemory, ANARIMemoryDeleter deleter,
                             const void *userData, uint64_t n1, uint64_t n2,
                             uint64_t n3, int dimensions)
{
  // No capture array exists, so there is nothing to queue. newArrayNow still has to give up shared
  // memory.
  if (!created) {
    newArrayNow(created, elementType, appMemory, deleter, userData, n1, n2, n3,
                dimensions);
    return;
  }
  const QueuedCall call{QueuedCall::Kind::NewArray, elementType, created};
  ArrayShape shape{appMemory, deleter, userData, n1, n2, n3, dimensions, false};
  if (anari::isObject(elementType) && appMemory) {
    // The handles are read now; they become twins when the batch runs.
    shape.appMemory = nullptr;
    shape.handlesFollow = true;
    // All three extents are multiplied whatever the dimension, so unused ones must be 1: a 4 by 2
    // array gives 4 * 2 * 1 = 8 handles. The application's memory is not read again.
    enqueue(call, nullptr, &shape, sizeof(shape), appMemory,
            n1 * n2 * n3 * sizeof(ANARIObject));
    return;
  }
  // Memory under releaseSharedMemory lives until both arrays let go. Other memory is only sure to
  // last until the application releases the array, so the handle is noted and release runs the
  // queue first.
  if (appMemory && deleter != &releaseSharedMemory) {
    std::lock_guard<std::mutex> lock(queueMutex);
    borrowed.insert(created, Twin{});
    anyBorrowed.store(true, std::memory_order_relaxed);
  }
  enqueue(call, nullptr, &shape, sizeof(shape));
}

void WrappedDevice::newObject(const void *created, ANARIDataType type,
                              const char *subtype)
{
  if (!created)
    return;
  enqueue({QueuedCall::Kind::NewObject, type, created}, subtype, nullptr, 0);
}

ANARIObject WrappedDevice::newFrame(const void *created)
{
  if (!created)
    return nullptr;
  // Held across both steps, so no other thread's batch runs between the flush and the creation. A
  // frame is not queued because the caller needs its twin as the result.
  std::lock_guard<std::recursive_mutex> inOrder(batchMutex);
  flush();
  newObjectNow(created, ANARI_FRAME, nullptr);
  return twinNow(created);
}

void WrappedDevice::setParameter(const void *object, const char *name,
                                 ANARIDataType type, const void *memory)
{
  const QueuedCall call{QueuedCall::Kind::SetParameter, type, object};
  if (!memory) {
    enqueue(call, name, nullptr, 0);
  } else if (type == ANARI_STRING) {
    const char *text = static_cast<const char *>(memory);
    // The terminating zero is copied too, so "abc" takes 4 bytes and can be read as a string when
    // the batch runs.
    enqueue(call, name, text, std::strlen(text) + 1);
  } else if (const size_t size = anari::sizeOf(type)) {
    // An object value is kept as the capture's handle. Its twin is looked up when the call runs,
    // by which time a creation queued earlier has been done.
    enqueue(call, name, memory, size);
  } else {
    // A value whose size the type does not tell (a string list) cannot be
    // kept: it goes now, after what waits.
    flush();
    setParameterNow(object, name, type, memory);
  }
}

void WrappedDevice::unsetParameter(const void *object, const char *name)
{
  enqueue({QueuedCall::Kind::UnsetParameter, ANARI_UNKNOWN, object}, name,
          nullptr, 0);
}

void WrappedDevice::unsetAllParameters(const void *object)
{
  enqueue({QueuedCall::Kind::UnsetAllParameters, ANARI_UNKNOWN, object},
          nullptr, nullptr, 0);
}

void WrappedDevice::commitParameters(const void *object)
{
  enqueue({QueuedCall::Kind::CommitParameters, ANARI_UNKNOWN, object}, nullptr,
          nullptr, 0);
}

void WrappedDevice::retain(const void *object)
{
  // The wrapper holds one reference on the wrapped device for its own life. Passing on the
  // application's references to the capture device would upset that, here and in release.
  if (object == captureDevice)
    return;
  enqueue({QueuedCall::Kind::Retain, ANARI_UNKNOWN, object}, nullptr, nullptr,
          0);
}

void WrappedDevice::release(const void *object)
{
  if (object == captureDevice)
    return;
  // The flag is set under the queue's lock before the creation is queued,
  // and the application's release of the array comes after its creation.
  bool lendsMemory = false;
  // Spares releases the queue's lock when no array lends memory.
  if (anyBorrowed.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> lock(queueMutex);
    lendsMemory = borrowed.find(object) != nullptr;
  }
  // The array is created on the wrapped device while its memory is still
  // the application's to lend.
  if (lendsMemory)
    flush();
  enqueue({QueuedCall::Kind::Release, ANARI_UNKNOWN, object}, nullptr, nullptr,
          0);
}

// Creation /////////////////////////////////////////////////////////////////

void WrappedDevice::shareArrayMemory(ANARIDataType elementType,
                                     const void *appMemory,
                                     ANARIMemoryDeleter &deleter,
                                     const void *&userData)
{
  // An object array's twin holds other handles and has memory of its own.
  if (!appMemory || !deleter || anari::isObject(elementType))
    return;
  // Both parameters are replaced for the caller, who must create both arrays with the new pair,
  // since the count already expects two holders.
  userData = new SharedMemory{deleter, userData};
  deleter = &releaseSharedMemory;
}

void WrappedDevice::newArrayNow(const void *created, ANARIDataType elementType,
                                const void *appMemory,
                                ANARIMemoryDeleter deleter,
                                const void *userData, uint64_t n1, uint64_t n2,
                                uint64_t n3, int dimensions)
{
  const bool shared = deleter == &releaseSharedMemory;
  if (!created) {
    if (shared) {
      // Neither device has an array, so both holds are given up here. The count goes from 2 to 0
      // and the second call runs the application's deleter.
      releaseSharedMemory(userData, appMemory);
      releaseSharedMemory(userData, appMemory);
    }
    return;
  }
  const void *memory = appMemory;
  // Without sharing, the wrapped device gets no deleter and so does not free the application's
  // memory. That holds for object arrays too, whose deleter is replaced below by one for the twin
  // handles.
  ANARIMemoryDeleter twinDeleter = shared ? deleter : nullptr;
  const void *twinUserData = shared ? userData : nullptr;
  const uint64_t elements = n1 * n2 * n3;
  if (anari::isObject(elementType) && appMemory) {
    // On the heap, because the wrapped array reads this memory after this method has returned.
    // deleteHandles frees it.
    auto *handles = new std::vector<ANARIObject>(elements);
    writeTwins(appMemory, sizeof(ANARIObject), handles->data(),
               sizeof(ANARIObject), elements);
    memory = handles->data();
    twinDeleter = &deleteHandles;
    twinUserData = handles;
  }
  ANARIObject handle = nullptr;
  ANARIDataType type = ANARI_ARRAY1D;
  if (dimensions == 1) {
    handle = anariNewArray1D(wrapped, memory, twinDeleter, twinUserData,
                             elementType, n1);
  } else if (dimensions == 2) {
    type = ANARI_ARRAY2D;
    handle = anariNewArray2D(wrapped, memory, twinDeleter, twinUserData,
                             elementType, n1, n2);
  } else {
    type = ANARI_ARRAY3D;
    handle = anariNewArray3D(wrapped, memory, twinDeleter, twinUserData,
                             elementType, n1, n2, n3);
  }
  // For shared memory this gives up one hold of the two, and the capture's array keeps the memory
  // alive. No twin is entered, so later calls on this handle find none and do nothing.
  if (!handle) {
    // The wrapped device refused it; what it would have held goes now.
    if (twinDeleter)
      twinDeleter(twinUserData, memory);
    return;
  }
  Twin twin;
  twin.handle = handle;
  twin.type = type;
  addTwin(created, twin);
}

void WrappedDevice::newObjectNow(const void *created, ANARIDataType type,
                                 const char *subtype)
{
  if (!created)
    return;
  ANARIObject handle = capture_text::createObject(wrapped, type, subtype);
  if (!handle)
    return;
  // The twin starts with one public reference, the one the application got from the creation.
  Twin twin;
  twin.handle = handle;
  twin.type = type;
  addTwin(created, twin);
}

// Parameters and lifetime //////////////////////////////////////////////////

bool WrappedDevice::passesParameter(const void *object, const char *name) const
{
  const ANARIDataType type = typeOf(object);
  if (type == ANARI_DEVICE)
    return !isOwnDeviceParameter(name);
  return type != ANARI_UNKNOWN && !isOwnObjectParameter(type, name);
}

void WrappedDevice::setParameterNow(const void *object, const char *name,
                                    ANARIDataType type, const void *memory)
{
  ANARIObject target = nullptr;
  ANARIDataType objectType = ANARI_DEVICE;
  ANARIObject value = nullptr;
  const bool objectValue = anari::isObject(type) && memory;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (object == captureDevice) {
      target = wrapped;
    } else if (const Twin *found = twins.find(object)) {
      target = found->handle;
      objectType = found->type;
    }
    // Both handles are looked up under one lock. A value without a twin becomes a null handle, as
    // the capture's own handle would mean nothing to the wrapped device.
    if (objectValue)
      value = objectTwinLocked(*static_cast<const void *const *>(memory));
  }
  if (!target)
    return;
  if (objectType == ANARI_DEVICE ? isOwnDeviceParameter(name)
                                 : isOwnObjectParameter(objectType, name))
    return;
  anariSetParameter(wrapped, target, name, type, objectValue ? &value : memory);
}

void WrappedDevice::unsetParameterNow(const void *object, const char *name)
{
  if (passesParameter(object, name))
    anariUnsetParameter(wrapped, twinNow(object), name);
}

void WrappedDevice::unsetAllParametersNow(const void *object)
{
  if (const ANARIObject target = twinNow(object))
    anariUnsetAllParameters(wrapped, target);
}

void WrappedDevice::mapParameterArray(const void *object, const char *name,
                                      ANARIDataType elementType, uint64_t n1,
                                      uint64_t n2, uint64_t n3, int dimensions,
                                      void *captureMemory,
                                      uint64_t captureStride)
{
  // Flushes, so that parameters queued earlier for this object are set before the array is mapped.
  // The application writes to the capture's memory alone, and unmapParameterArray copies it over.
  const ANARIObject target = twin(object);
  if (!target || !captureMemory)
    return;
  MappedParameter mapped;
  mapped.elementType = elementType;
  mapped.elements = n1 * n2 * n3;
  mapped.captureMemory = captureMemory;
  mapped.captureStride = captureStride;
  if (dimensions == 1) {
    mapped.wrappedMemory = anariMapParameterArray1D(
        wrapped, target, name, elementType, n1, &mapped.wrappedStride);
  } else if (dimensions == 2) {
    mapped.wrappedMemory = anariMapParameterArray2D(
        wrapped, target, name, elementType, n1, n2, &mapped.wrappedStride);
  } else {
    mapped.wrappedMemory = anariMapParameterArray3D(
        wrapped, target, name, elementType, n1, n2, n3, &mapped.wrappedStride);
  }
  std::lock_guard<std::mutex> lock(mutex);
  mappedParameters[{object, name}] = mapped;
}

void WrappedDevice::unmapParameterArray(const void *object, const char *name)
{
  MappedParameter mapped;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = mappedParameters.find({object, name});
    if (found == mappedParameters.end())
      return;
    // Copied and erased before the lock ends, because twin and writeTwins below take the same
    // mutex.
    mapped = found->second;
    mappedParameters.erase(found);
  }
  const ANARIObject target = twin(object);
  if (!target)
    return;
  if (mapped.wrappedMemory) {
    const uint64_t from = strideOr(mapped.captureStride, mapped.elementType);
    const uint64_t to = strideOr(mapped.wrappedStride, mapped.elementType);
    if (anari::isObject(mapped.elementType)) {
      writeTwins(mapped.captureMemory, from, mapped.wrappedMemory, to,
                 mapped.elements);
    } else if (from == to) {
      // Equal strides allow one copy, padding included.
      std::memcpy(mapped.wrappedMemory, mapped.captureMemory,
                  mapped.elements * from);
    } else {
      const uint64_t size = anari::sizeOf(mapped.elementType);
      for (uint64_t i = 0; i < mapped.elements; ++i) {
        // With strides 12 and 16, element 2 is read at byte 24 and written at byte 32. Only the
        // element's own size is copied, so the padding stays as it was.
        std::memcpy(static_cast<uint8_t *>(mapped.wrappedMemory) + i * to,
                    static_cast<const uint8_t *>(mapped.captureMemory) +
                        i * from,
                    size);
      }
    }
  }
  anariUnmapParameterArray(wrapped, target, name);
}

void WrappedDevice::commitParametersNow(const void *object)
{
  if (const ANARIObject target = twinNow(object))
    anariCommitParameters(wrapped, target);
}

void WrappedDevice::retainNow(const void *object)
{
  if (object == captureDevice)
    return;
  ANARIObject target = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    Twin *found = twins.find(object);
    if (!found)
      return;
    // The count follows the references passed on, so that the destructor can release what the
    // application left.
    ++found->publicReferences;
    target = found->handle;
  }
  anariRetain(wrapped, target);
}

void WrappedDevice::releaseNow(const void *object)
{
  if (object == captureDevice)
    return;
  ANARIObject target = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex);
    Twin *found = twins.find(object);
    if (!found)
      return;
    // Read before the erase, after which the entry may no longer be used.
    target = found->handle;
    // The application's last handle: the capture handle may name a new
    // object later.
    if (--found->publicReferences == 0)
      twins.erase(object);
  }
  anariRelease(wrapped, target);
}

void WrappedDevice::mapArray(const void *array, void *captureMemory)
{
  ANARIObject target = twin(array);
  if (!target)
    return;
  void *memory = anariMapArray(wrapped, reinterpret_cast<ANARIArray>(target));
  std::lock_guard<std::mutex> lock(mutex);
  // The wrapped memory may be null if the mapping failed; unmapArray then copies nothing but still
  // unmaps.
  mappedArrays[array] = MappedArray{captureMemory, memory};
}

void WrappedDevice::unmapArray(const void *array, ANARIDataType elementType,
                               uint64_t elements)
{
  flushIfPending();
  Twin twin;
  MappedArray mapped;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const Twin *found = twins.find(array);
    if (!found)
      return;
    // A copy, since the pointer into the table is valid only until the next insert or erase, which
    // another thread may do once the lock is gone.
    twin = *found;
    const auto m = mappedArrays.find(array);
    if (m != mappedArrays.end()) {
      mapped = m->second;
      mappedArrays.erase(m);
    }
  }
  // What the application wrote into the capture's memory goes to the
  // wrapped device's, unless they are the same.
  if (mapped.captureMemory && mapped.wrappedMemory &&
      mapped.captureMemory != mapped.wrappedMemory) {
    const uint64_t size = anari::sizeOf(elementType);
    if (anari::isObject(elementType)) {
      // Both mappings are packed, so the element size serves as both strides. The handles are
      // replaced by their twins instead of being copied as they are.
      writeTwins(mapped.captureMemory, size, mapped.wrappedMemory, size,
                 elements);
    } else {
      std::memcpy(mapped.wrappedMemory, mapped.captureMemory, elements * size);
    }
  }
  anariUnmapArray(wrapped, reinterpret_cast<ANARIArray>(twin.handle));
}

bool WrappedDevice::getProperty(const void *object, const char *name,
                                ANARIDataType type, void *memory, uint64_t size,
                                uint32_t waitMask)
{
  // Commits still waiting could change the answer, so they run first. False means that the wrapped
  // device gave none.
  flushIfPending();
  const ANARIDataType objectType = typeOf(object);
  // The capture's own frame properties stay its own.
  if (objectType == ANARI_UNKNOWN ||
      (objectType == ANARI_FRAME && startsWith(name, "capture")))
    return false;
  return anariGetProperty(wrapped, twinNow(object), name, type, memory, size,
                          static_cast<ANARIWaitMask>(waitMask)) != 0;
}

// Frames ///////////////////////////////////////////////////////////////////

const void *WrappedDevice::mapFrame(ANARIFrame twinFrame, const char *channel,
                                    uint32_t *width, uint32_t *height,
                                    ANARIDataType *pixelType)
{
  // The frame is already the wrapped device's handle, as newFrame returned it, so no lookup is
  // made here or in the methods below.
  flushIfPending();
  return anariMapFrame(wrapped, twinFrame, channel, width, height, pixelType);
}

void WrappedDevice::unmapFrame(ANARIFrame twinFrame, const char *channel)
{
  flushIfPending();
  anariUnmapFrame(wrapped, twinFrame, channel);
}

void WrappedDevice::renderFrame(ANARIFrame twinFrame)
{
  // Parameters and commits made before the render must have arrived, or the wrapped device would
  // draw an older state of the scene.
  flushIfPending();
  anariRenderFrame(wrapped, twinFrame);
}

int WrappedDevice::frameReady(ANARIFrame twinFrame, ANARIWaitMask waitMask)
{
  flushIfPending();
  // May block when asked to wait. No lock of this class is taken around it, so other threads can
  // go on queueing.
  return anariFrameReady(wrapped, twinFrame, waitMask);
}

void WrappedDevice::discardFrame(ANARIFrame twinFrame)
{
  flushIfPending();
  anariDiscardFrame(wrapped, twinFrame);
}

} // namespace capture_device
