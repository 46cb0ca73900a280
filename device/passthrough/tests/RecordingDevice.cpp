// A device library for the pass-through tests, "passthrough_recorder". Its
// device keeps a log of every call it receives, one line each, naming the
// objects by the order in which it created them (@1, @2, ...), so a test
// sees which calls reached it and with which of its handles. It answers
// differently from the capture device wherever that is visible: every frame
// channel is a 3 x 2 FLOAT32_VEC4 image, objects have fixed "bounds", frames
// a "duration" of 0.25, and a parameter named "report" makes it send a
// warning about its object. The device property "log" (ANARI_STRING, with
// "log.size") gives the log and is not logged itself.
//
// Built a second time as "passthrough_nodevice" (RECORDER_NO_DEVICE), a
// library that creates no device, and a third as "passthrough_silent"
// (RECORDER_NO_EXTENSIONS), whose device answers no "extension" property.

#include <anari/backend/DeviceImpl.h>
#include <anari/backend/LibraryImpl.h>
#include <anari/frontend/type_utility.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the device knows of one handle. The handle itself is only an address used as a key, so the
// state of an object is found here and nowhere else.
struct RecordedObject
{
  ANARIDataType type{ANARI_UNKNOWN};
  // Given by add() when the object enters the map; 0 until then.
  int id{0};
  // Starts at 1 for the handle returned to the caller. release() removes the object when the count
  // reaches 0.
  int references{1};
  // Arrays: their memory, the application's or their own.
  const void *appMemory{nullptr};
  // Null if the application gave none, and again once destroy() has called it.
  ANARIMemoryDeleter deleter{nullptr};
  const void *deleterUserData{nullptr};
  // Decides how the contents are logged: object types as names of handles, others as bytes.
  ANARIDataType elementType{ANARI_UNKNOWN};
  // The product of the array's dimensions, so a 2x3 array has 6.
  uint64_t elements{0};
  // Filled only when the application passed no memory. It is not resized once the object is in the
  // map, so a pointer returned by mapArray() stays valid until the object is released.
  std::vector<uint8_t> own;

  // Application memory comes first; the const_cast is needed because it arrives as const while a
  // mapping hands out a writable pointer. With neither memory nor elements the result can be null.
  uint8_t *memory()
  {
    return appMemory ? static_cast<uint8_t *>(const_cast<void *>(appMemory))
                     : own.data();
  }
};

// Calls can arrive from several threads, so one mutex guards the log and the tables of objects and
// mapped parameters. A method builds its line with nameOf(), appends it with log(), and then
// changes the tables under a lock of its own. Both helpers take the mutex themselves, so neither
// may be called while it is held.
class RecordingDevice : public anari::DeviceImpl
{
public:
  explicit RecordingDevice(ANARILibrary library) : anari::DeviceImpl(library) {}

  // Runs the deleters of arrays that were not released and frees the handles, which add()
  // allocated as single chars. The keys dangle after the delete, which does no harm because the
  // map is not searched again.
  ~RecordingDevice() override
  {
    for (auto &[handle, object] : objects) {
      destroy(object);
      delete static_cast<const char *>(handle);
    }
  }

  // The size is passed twice: as text for the log line and as the number of elements for the
  // storage.
  ANARIArray1D newArray1D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *userData, ANARIDataType type,
                          uint64_t n1) override
  {
    return reinterpret_cast<ANARIArray1D>(
        newArray("anariNewArray1D", ANARI_ARRAY1D, appMemory, deleter, userData,
                 type, std::to_string(n1), n1));
  }
  // Sizes of 2 and 3 are logged as "2x3" and stored as 6 elements.
  ANARIArray2D newArray2D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *userData, ANARIDataType type, uint64_t n1,
                          uint64_t n2) override
  {
    return reinterpret_cast<ANARIArray2D>(
        newArray("anariNewArray2D", ANARI_ARRAY2D, appMemory, deleter, userData,
                 type, std::to_string(n1) + "x" + std::to_string(n2), n1 * n2));
  }
  ANARIArray3D newArray3D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *userData, ANARIDataType type, uint64_t n1,
                          uint64_t n2, uint64_t n3) override
  {
    return reinterpret_cast<ANARIArray3D>(newArray(
        "anariNewArray3D", ANARI_ARRAY3D, appMemory, deleter, userData, type,
        std::to_string(n1) + "x" + std::to_string(n2) + "x" +
            std::to_string(n3),
        n1 * n2 * n3));
  }

  // Any subtype is accepted and only logged. The returned handle is the address of a single char
  // cast to the handle type, so nothing may look behind it.
  ANARIGeometry newGeometry(const char *subtype) override
  {
    return reinterpret_cast<ANARIGeometry>(
        newObject("anariNewGeometry", ANARI_GEOMETRY, subtype));
  }
  ANARIMaterial newMaterial(const char *subtype) override
  {
    return reinterpret_cast<ANARIMaterial>(
        newObject("anariNewMaterial", ANARI_MATERIAL, subtype));
  }
  ANARISampler newSampler(const char *subtype) override
  {
    return reinterpret_cast<ANARISampler>(
        newObject("anariNewSampler", ANARI_SAMPLER, subtype));
  }
  // Surfaces have no subtype; the null keeps the word out of the line.
  ANARISurface newSurface() override
  {
    return reinterpret_cast<ANARISurface>(
        newObject("anariNewSurface", ANARI_SURFACE, nullptr));
  }
  ANARISpatialField newSpatialField(const char *subtype) override
  {
    return reinterpret_cast<ANARISpatialField>(
        newObject("anariNewSpatialField", ANARI_SPATIAL_FIELD, subtype));
  }
  ANARIVolume newVolume(const char *subtype) override
  {
    return reinterpret_cast<ANARIVolume>(
        newObject("anariNewVolume", ANARI_VOLUME, subtype));
  }
  ANARILight newLight(const char *subtype) override
  {
    return reinterpret_cast<ANARILight>(
        newObject("anariNewLight", ANARI_LIGHT, subtype));
  }
  ANARIGroup newGroup() override
  {
    return reinterpret_cast<ANARIGroup>(
        newObject("anariNewGroup", ANARI_GROUP, nullptr));
  }
  ANARIInstance newInstance(const char *subtype) override
  {
    return reinterpret_cast<ANARIInstance>(
        newObject("anariNewInstance", ANARI_INSTANCE, subtype));
  }
  ANARIWorld newWorld() override
  {
    return reinterpret_cast<ANARIWorld>(
        newObject("anariNewWorld", ANARI_WORLD, nullptr));
  }
  ANARICamera newCamera(const char *subtype) override
  {
    return reinterpret_cast<ANARICamera>(
        newObject("anariNewCamera", ANARI_CAMERA, subtype));
  }
  ANARIRenderer newRenderer(const char *subtype) override
  {
    return reinterpret_cast<ANARIRenderer>(
        newObject("anariNewRenderer", ANARI_RENDERER, subtype));
  }
  ANARIFrame newFrame() override
  {
    return reinterpret_cast<ANARIFrame>(
        newObject("anariNewFrame", ANARI_FRAME, nullptr));
  }

  // For an object type the memory holds a handle, for a string it is the characters themselves,
  // hence the two ways to read it. Values of other types are not written out, and the line ends
  // with the type.
  void setParameter(ANARIObject object, const char *name, ANARIDataType type,
                    const void *memory) override
  {
    std::string value;
    if (anari::isObject(type) && memory)
      value = " " + nameOf(*static_cast<const ANARIObject *>(memory));
    else if (type == ANARI_STRING && memory)
      value = std::string(" \"") + static_cast<const char *>(memory) + "\"";
    // nameOf() has given the mutex back by the time log() takes it, as the argument is complete
    // before the call.
    log("anariSetParameter " + nameOf(object) + " " + name + " " +
        anari::toString(type) + value);
    // The callback runs with no lock held, so it may call into the device again.
    if (std::strcmp(name, "report") == 0 && defaultStatusCallback()) {
      defaultStatusCallback()(defaultStatusCallbackUserPtr(), this_device(),
                              object, ANARI_GEOMETRY, ANARI_SEVERITY_WARNING,
                              ANARI_STATUS_UNKNOWN_ERROR,
                              "recorder: reported as asked");
    }
  }
  void unsetParameter(ANARIObject object, const char *name) override
  {
    log("anariUnsetParameter " + nameOf(object) + " " + name);
  }
  void unsetAllParameters(ANARIObject object) override
  {
    log("anariUnsetAllParameters " + nameOf(object));
  }
  // Like the 2D and 3D forms, returns memory that belongs to the device and is valid until the
  // parameter is unmapped.
  void *mapParameterArray1D(ANARIObject object, const char *name,
                            ANARIDataType type, uint64_t n1,
                            uint64_t *stride) override
  {
    return mapParameter("anariMapParameterArray1D", object, name, type,
                        std::to_string(n1), n1, stride);
  }
  void *mapParameterArray2D(ANARIObject object, const char *name,
                            ANARIDataType type, uint64_t n1, uint64_t n2,
                            uint64_t *stride) override
  {
    return mapParameter("anariMapParameterArray2D", object, name, type,
                        std::to_string(n1) + "x" + std::to_string(n2), n1 * n2,
                        stride);
  }
  void *mapParameterArray3D(ANARIObject object, const char *name,
                            ANARIDataType type, uint64_t n1, uint64_t n2,
                            uint64_t n3, uint64_t *stride) override
  {
    return mapParameter("anariMapParameterArray3D", object, name, type,
                        std::to_string(n1) + "x" + std::to_string(n2) + "x" +
                            std::to_string(n3),
                        n1 * n2 * n3, stride);
  }
  // The bytes are logged at the unmapping, when the caller has finished writing them. A parameter
  // that is not mapped still gives a line, without type or contents.
  void unmapParameterArray(ANARIObject object, const char *name) override
  {
    std::string contents;
    {
      std::lock_guard<std::mutex> lock(mutex);
      // The lock is already held, so the name has to come from nameOfLocked(); nameOf() would lock
      // the mutex a second time.
      auto found = mappedParameters.find(nameOfLocked(object) + "." + name);
      if (found != mappedParameters.end()) {
        // The type's name, then the whole buffer with its padding: two UINT8 elements give 10
        // bytes, or 20 hex digits.
        contents =
            " " + found->second.first + " " + bytesText(found->second.second);
        // Frees the buffer, so the pointer the caller got from the mapping ends here.
        mappedParameters.erase(found);
      }
    }
    log("anariUnmapParameterArray " + nameOf(object) + " " + name + contents);
  }
  void commitParameters(ANARIObject object) override
  {
    log("anariCommitParameters " + nameOf(object));
  }
  void retain(ANARIObject object) override
  {
    // References to the device are counted apart and not logged, so the lines a test sees do not
    // show who holds the recorder.
    if (handleIsDevice(object)) {
      ++deviceReferences;
      return;
    }
    log("anariRetain " + nameOf(object));
    // The name was needed first and takes the lock itself. A handle that is not in the map has
    // been logged as "unknown" and changes nothing.
    std::lock_guard<std::mutex> lock(mutex);
    auto found = objects.find(object);
    if (found != objects.end())
      ++found->second.references;
  }
  void release(ANARIObject object) override
  {
    if (handleIsDevice(object)) {
      // The object is gone after the delete, so the method must return without touching a member.
      if (--deviceReferences == 0)
        delete this;
      return;
    }
    // Logged before the entry is erased; afterwards the name would be "unknown".
    log("anariRelease " + nameOf(object));
    // Takes the record out of the map, so that its deleter can run after the lock is given back. A
    // deleter that calls into the device would otherwise block on the mutex.
    RecordedObject gone;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto found = objects.find(object);
      // The count goes down within the condition, and only for a handle that was found. With 2
      // references the first release stops here and the second goes on.
      if (found == objects.end() || --found->second.references > 0)
        return;
      gone = std::move(found->second);
      // Handle and entry go under the same lock. A new object may get this address again, but
      // add() cannot insert it before the old entry is erased.
      delete static_cast<const char *>(found->first);
      objects.erase(found);
    }
    destroy(gone);
  }
  // Returns the memory itself, not a copy: the application's own if it gave some, else the
  // device's buffer. An unknown handle gives null.
  void *mapArray(ANARIArray array) override
  {
    log("anariMapArray " + nameOf(array));
    std::lock_guard<std::mutex> lock(mutex);
    auto found = objects.find(array);
    return found == objects.end() ? nullptr : found->second.memory();
  }
  void unmapArray(ANARIArray array) override
  {
    std::string contents;
    {
      // contentsText() looks up the handles of object arrays in the map, so it needs the lock held
      // around it.
      std::lock_guard<std::mutex> lock(mutex);
      auto found = objects.find(array);
      if (found != objects.end())
        contents = " " + contentsText(found->second);
    }
    log("anariUnmapArray " + nameOf(array) + contents);
  }
  int getProperty(ANARIObject object, const char *name, ANARIDataType type,
                  void *memory, uint64_t size, ANARIWaitMask) override
  {
    const std::string property = name;
    // Questions about the log are answered before the line below is written. Were they logged,
    // asking for "log.size" would lengthen the text, and the question for "log" that follows would
    // come with too small a buffer.
    if (handleIsDevice(object) && property.compare(0, 3, "log") == 0)
      return logProperty(property, type, memory, size);
    log("anariGetProperty " + nameOf(object) + " " + property);
    if (handleIsDevice(object) && property == "extension" &&
        type == ANARI_STRING_LIST && answersExtensions) {
      static const char *extensions[] = {"ANARI_RECORDER_EXTENSION", nullptr};
      const char **list = extensions;
      // The answer is the address of the list, not the strings, so the list is static.
      std::memcpy(memory, &list, sizeof(list));
      return 1;
    }
    // Answered for any object, even one the device does not know. Another type, or fewer than the
    // 24 bytes of six floats, falls through to the 0 at the end.
    if (property == "bounds" && type == ANARI_FLOAT32_BOX3 &&
        size >= 6 * sizeof(float)) {
      const float box[6] = {-7, -7, -7, 7, 7, 7};
      std::memcpy(memory, box, sizeof(box));
      return 1;
    }
    if (property == "duration" && type == ANARI_FLOAT32 &&
        size >= sizeof(float)) {
      const float duration = 0.25f;
      std::memcpy(memory, &duration, sizeof(duration));
      return 1;
    }
    // Not answered. The question is in the log all the same.
    return 0;
  }

  const char **getObjectSubtypes(ANARIDataType type) override
  {
    log(std::string("anariGetObjectSubtypes ") + anari::toString(type));
    // Static because the caller keeps only a pointer; the null ends the list.
    static const char *subtypes[] = {"recorded", nullptr};
    return subtypes;
  }
  const void *getObjectInfo(ANARIDataType type, const char *subtype,
                            const char *info, ANARIDataType) override
  {
    // A null subtype is written as "null", since a null pointer cannot be appended to a string.
    log(std::string("anariGetObjectInfo ") + anari::toString(type) + " " +
        (subtype ? subtype : "null") + " " + info);
    return "recorder object info";
  }
  const void *getParameterInfo(ANARIDataType type, const char *subtype,
                               const char *parameter, ANARIDataType,
                               const char *info, ANARIDataType) override
  {
    log(std::string("anariGetParameterInfo ") + anari::toString(type) + " " +
        (subtype ? subtype : "null") + " " + parameter + " " + info);
    return "recorder parameter info";
  }

  // Hands out the same static image for each frame and channel, so there is nothing to free when
  // it is unmapped. The three output pointers are written without a check and must not be null.
  const void *frameBufferMap(ANARIFrame frame, const char *channel,
                             uint32_t *width, uint32_t *height,
                             ANARIDataType *pixelType) override
  {
    log("anariMapFrame " + nameOf(frame) + " " + channel);
    // Six pixels of four floats each, half gray with an alpha of 1.
    static const float pixels[3 * 2 * 4] = {
        0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1,
        0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1};
    *width = 3;
    *height = 2;
    *pixelType = ANARI_FLOAT32_VEC4;
    return pixels;
  }
  void frameBufferUnmap(ANARIFrame frame, const char *channel) override
  {
    log("anariUnmapFrame " + nameOf(frame) + " " + channel);
  }
  // Nothing is rendered, which is why frameReady() can answer 1 at once for any wait mask.
  void renderFrame(ANARIFrame frame) override
  {
    log("anariRenderFrame " + nameOf(frame));
  }
  int frameReady(ANARIFrame frame, ANARIWaitMask) override
  {
    log("anariFrameReady " + nameOf(frame));
    return 1;
  }
  void discardFrame(ANARIFrame frame) override
  {
    log("anariDiscardFrame " + nameOf(frame));
  }

private:
  // Must be called without the mutex held, as it is not recursive. Line and newline are appended
  // under one lock, so lines from several threads do not run into each other.
  void log(const std::string &line)
  {
    std::lock_guard<std::mutex> lock(mutex);
    text += line;
    text += '\n';
  }

  int logProperty(const std::string &name, ANARIDataType type, void *memory,
                  uint64_t size)
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (name == "log.size" && type == ANARI_UINT64 && size >= 8) {
      // Counts the terminating zero, so an empty log has a size of 1.
      const uint64_t bytes = text.size() + 1;
      std::memcpy(memory, &bytes, sizeof(bytes));
      return 1;
    }
    // A text of 10 characters needs a buffer of at least 11. If the log has grown since its size
    // was asked, the answer is 0 and not a text cut short.
    if (name == "log" && type == ANARI_STRING && size > text.size()) {
      std::memcpy(memory, text.c_str(), text.size() + 1);
      return 1;
    }
    return 0;
  }

  // For callers that do not hold the mutex; those that do use nameOfLocked().
  std::string nameOf(const void *handle)
  {
    std::lock_guard<std::mutex> lock(mutex);
    return nameOfLocked(handle);
  }

  std::string nameOfLocked(const void *handle) const
  {
    if (!handle)
      return "null";
    // The device is not among its own objects, so it is recognized by its handle before the map is
    // searched.
    if (handle == this_device())
      return "device";
    auto found = objects.find(handle);
    // "unknown" stands for a handle this device did not create or has already released. That is
    // how a test notices a handle that was passed on without being exchanged for its twin.
    return found == objects.end() ? "unknown"
                                  : "@" + std::to_string(found->second.id);
  }

  // Two lower-case digits per byte in the order of memory, so on a little-endian machine the float
  // 1 reads 0000803f.
  static std::string bytesText(const std::vector<uint8_t> &bytes)
  {
    std::string out;
    // Two digits and the terminating zero.
    char hex[3];
    for (uint8_t b : bytes) {
      std::snprintf(hex, sizeof(hex), "%02x", b);
      out += hex;
    }
    return out;
  }

  // Object arrays show the handles they hold, other arrays their bytes.
  std::string contentsText(RecordedObject &array) const
  {
    const uint8_t *memory = array.memory();
    // An array of no elements on the device's own buffer can have a null pointer here.
    if (!memory)
      return "empty";
    if (anari::isObject(array.elementType)) {
      std::string out;
      for (uint64_t i = 0; i < array.elements; ++i) {
        const void *handle = nullptr;
        // Copied out by memcpy because the memory is only known as bytes. A handle of all zero
        // bits, as in a new array of the device's own, comes out as "null".
        std::memcpy(&handle, memory + i * sizeof(handle), sizeof(handle));
        out += (i ? "," : "") + nameOfLocked(handle);
      }
      return out;
    }
    // Two FLOAT32 elements are 8 bytes and give 16 digits.
    return bytesText(std::vector<uint8_t>(
        memory, memory + array.elements * anari::sizeOf(array.elementType)));
  }

  // Shared by the objects that are not arrays; they differ only in the call's name, the type and
  // whether there is a subtype.
  void *newObject(const char *call, ANARIDataType type, const char *subtype)
  {
    RecordedObject object;
    object.type = type;
    return add(std::string(call) + (subtype ? std::string(" ") + subtype : ""),
               std::move(object));
  }

  // Logs the array as it is at creation, which for application memory means reading it during this
  // call. Own memory is not shown, as it holds only zeros.
  void *newArray(const char *call, ANARIDataType type, const void *appMemory,
                 ANARIMemoryDeleter deleter, const void *userData,
                 ANARIDataType elementType, const std::string &sizes,
                 uint64_t elements)
  {
    RecordedObject array;
    array.type = type;
    array.appMemory = appMemory;
    array.deleter = deleter;
    array.deleterUserData = userData;
    array.elementType = elementType;
    array.elements = elements;
    // Filled with zeros, so elements the caller does not write have a known value in the log.
    if (!appMemory)
      array.own.assign(elements * anari::sizeOf(elementType), 0);
    std::string line =
        std::string(call) + " " + anari::toString(elementType) + " " + sizes;
    // An object array shows its handles, any other its memory's address
    // and, read now as a device that copies at creation would, its first
    // element.
    if (appMemory && anari::isObject(elementType)) {
      RecordedObject view = array;
      // Needed for the lookup of the handles. It ends with this block, before add() takes the same
      // mutex.
      std::lock_guard<std::mutex> lock(mutex);
      line += " " + contentsText(view);
    } else if (appMemory) {
      char address[32];
      std::snprintf(address, sizeof(address), " memory=%p", appMemory);
      const auto *first = static_cast<const uint8_t *>(appMemory);
      line += address;
      // With no elements there is nothing to read, and only the address is logged.
      if (elements)
        line += " first=" + bytesText(std::vector<uint8_t>(
                                first, first + anari::sizeOf(elementType)));
    }
    return add(line, std::move(array));
  }

  void *add(const std::string &line, RecordedObject object)
  {
    // Allocated rather than counted up, so that it cannot equal the handle of another live object.
    // It is deleted in release() or in the destructor.
    auto *handle = new char; // a unique address per object
    std::lock_guard<std::mutex> lock(mutex);
    // Number, map entry and log line are made under one lock, so creations appear in the log in
    // the order of their numbers even when threads create objects at once.
    object.id = ++lastId;
    objects.emplace(handle, std::move(object));
    // Appended directly, because log() would lock the mutex that is already held here.
    text += line + " -> @" + std::to_string(lastId) + "\n";
    return handle;
  }

  void *mapParameter(const char *call, ANARIObject object, const char *name,
                     ANARIDataType type, const std::string &sizes,
                     uint64_t elements, uint64_t *stride)
  {
    log(std::string(call) + " " + nameOf(object) + " " + name + " " +
        anari::toString(type) + " " + sizes);
    // Padded elements, so that the caller must honor the stride.
    const uint64_t size = anari::sizeOf(type);
    *stride = size + 4;
    std::lock_guard<std::mutex> lock(mutex);
    // The key joins object and parameter, as in "@3.image", so several parameters can be mapped at
    // once. Mapping the same one again reuses the entry and replaces its buffer.
    auto &mapped = mappedParameters[nameOfLocked(object) + "." + name];
    mapped.first = anari::toString(type);
    // Zeros also fill the 4 bytes of padding per element, which keeps the logged bytes
    // predictable. Two UINT16 elements take 12 bytes.
    mapped.second.assign(elements * (size + 4), 0);
    // Stays valid while other parameters are mapped, since a std::map does not move its entries.
    return mapped.second.data();
  }

  // Gives application memory back by calling its deleter with the user data and the address.
  // Without a deleter the memory is left alone. release() calls this with the mutex free.
  void destroy(RecordedObject &object)
  {
    if (object.deleter)
      object.deleter(object.deleterUserData, object.appMemory);
    // Keeps a second call on the same record from running the deleter again.
    object.deleter = nullptr;
  }

  // Guards the text, the last number and the two maps. It is not recursive, hence the pairs of
  // helpers with and without a lock.
  std::mutex mutex;
  // Only ever appended to: the tests remember how far they have read as an offset into it.
  std::string text;
  // Numbers are not used again after a release, so a name in the log stands for one object
  // throughout.
  int lastId{0};
  std::map<const void *, RecordedObject> objects;
  // Parameters mapped at the moment: object and parameter name to the name of the element type and
  // the padded buffer.
  std::map<std::string, std::pair<std::string, std::vector<uint8_t>>>
      mappedParameters;
  // The first reference is the creator's. Atomic because retain() and release() change it without
  // the mutex.
  std::atomic<int> deviceReferences{1};
#ifdef RECORDER_NO_EXTENSIONS
  // The question for "extension" is still logged, but gets 0 as its answer.
  const bool answersExtensions = false;
#else
  const bool answersExtensions = true;
#endif
};

class RecordingLibrary : public anari::LibraryImpl
{
public:
  using anari::LibraryImpl::LibraryImpl;

  // The subtype is ignored. The device is owned by its reference count and deletes itself when the
  // last reference is released.
  ANARIDevice newDevice(const char *) override
  {
#ifdef RECORDER_NO_DEVICE
    return nullptr;
#else
    return (new RecordingDevice(this_library()))->this_device();
#endif
  }
  // The library gives this list in each of its builds; RECORDER_NO_EXTENSIONS silences only the
  // property of the device.
  const char **getDeviceExtensions(const char *) override
  {
    static const char *extensions[] = {"ANARI_RECORDER_EXTENSION", nullptr};
    return extensions;
  }
};

} // namespace

#ifndef RECORDER_LIBRARY_NAME
// The default; a build that defines the name itself gets its entry point under that name.
#define RECORDER_LIBRARY_NAME passthrough_recorder
#endif
// The default visibility keeps the entry point exported even when the library is built with hidden
// symbols, as the loader has to find it by name.
#define RECORDER_ENTRY_POINT(name)                                             \
  extern "C" __attribute__((visibility("default")))                            \
  ANARI_DEFINE_LIBRARY_ENTRYPOINT(name, handle, callback, userData)
// The argument is expanded on its way through, so the entry point is named after the value of
// RECORDER_LIBRARY_NAME and not after the macro.
#define RECORDER_EXPAND(name) RECORDER_ENTRY_POINT(name)

RECORDER_EXPAND(RECORDER_LIBRARY_NAME)
{
  // handle, callback and userData are the parameter names that RECORDER_ENTRY_POINT gives the
  // function.
  return (new RecordingLibrary(handle, callback, userData))->this_library();
}
