// A minimal helium device for the front-end tests, built as a device library
// whose name comes from PROBE_LIBRARY_NAME. Its objects count processed
// commits and answer the property "commits"; the frame calls its completion
// callback when rendered; newGeometry("throw") throws.

#include <anari/backend/LibraryImpl.h>
#include <helium/BaseDevice.h>
#include <helium/BaseFrame.h>
#include <helium/array/Array1D.h>
#include <helium/array/Array2D.h>
#include <helium/array/Array3D.h>
#include <helium/array/ObjectArray.h>

#include <memory>
#include <stdexcept>

namespace {

// Shared by ProbeObject and ProbeFrame. Another name, another type or a null mem gives false and
// leaves the memory untouched; otherwise mem must have room for a uint32_t.
bool answerCommits(const std::string_view &name, ANARIDataType type, void *mem,
                   uint32_t commits)
{
  if (name != "commits" || type != ANARI_UINT32 || !mem)
    return false;
  helium::writeToVoidP(mem, commits);
  return true;
}

struct ProbeObject : public helium::BaseObject
{
  using helium::BaseObject::BaseObject;

  bool isValid() const override { return true; }
  bool getProperty(const std::string_view &name, ANARIDataType type, void *mem,
                   uint64_t, uint32_t) override
  {
    return answerCommits(name, type, mem, commits);
  }
  // Helium calls this when it flushes the commit buffer, so the count follows processed commits
  // and not the application's calls to anariCommitParameters.
  void commitParameters() override { commits++; }
  void finalize() override {}

  uint32_t commits{0};
};

struct ProbeFrame : public helium::BaseFrame
{
  using helium::BaseFrame::BaseFrame;

  bool isValid() const override { return true; }
  bool getProperty(const std::string_view &name, ANARIDataType type, void *mem,
                   uint64_t, uint32_t) override
  {
    return answerCommits(name, type, mem, commits);
  }
  void commitParameters() override
  {
    commits++;
    // Both values are kept from one processed commit to the next; a parameter that is not set
    // reads as null, which also clears an earlier callback.
    callback = getParam<ANARIFrameCompletionCallback>("frameCompletionCallback",
                                                      nullptr);
    userData = getParam<void *>("frameCompletionCallbackUserData", nullptr);
  }
  void finalize() override {}

  void renderFrame() override
  {
    // The flush must come before the callback. It runs commitParameters on a frame whose commit is
    // still waiting, which is where callback and userData are filled in. With the order reversed,
    // a commit followed directly by a render would use the old callback.
    deviceState()->commitBuffer.flush();
    invokeCompletionCallback(callback, userData, device);
  }
  // The frame keeps no pixels, so every channel name gives a size of 0 x 0, an unknown pixel type
  // and a null pointer.
  void *map(std::string_view, uint32_t *width, uint32_t *height,
            ANARIDataType *pixelType) override
  {
    *width = 0;
    *height = 0;
    *pixelType = ANARI_UNKNOWN;
    return nullptr;
  }
  void unmap(std::string_view) override {}
  // renderFrame finishes its work before it returns, so there is nothing to wait for and the mask
  // does not matter.
  int frameReady(ANARIWaitMask) override { return 1; }
  void discard() override {}

  // Filled in by newFrame after construction, and handed to the completion callback as its device
  // argument.
  ANARIDevice device{nullptr};
  uint32_t commits{0};
  ANARIFrameCompletionCallback callback{nullptr};
  void *userData{nullptr};
};

struct ProbeDevice : public helium::BaseDevice
{
  explicit ProbeDevice(ANARILibrary library) : helium::BaseDevice(library)
  {
    // The state has to exist first: every object made later receives the raw pointer that state()
    // returns, and the device keeps ownership.
    m_state = std::make_unique<helium::BaseGlobalDeviceState>(this_device());
    deviceCommitParameters();
  }

  // Drops the objects still waiting in the commit buffer while the device state they point to is
  // alive.
  ~ProbeDevice() override { m_state->commitBuffer.clear(); }

  ANARIArray1D newArray1D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *userData, ANARIDataType type,
                          uint64_t numItems) override
  {
    helium::Array1DMemoryDescriptor md;
    md.appMemory = appMemory;
    md.deleter = deleter;
    md.deleterPtr = userData;
    md.elementType = type;
    md.numItems = numItems;
    // Arrays of handles need ObjectArray, which manages its elements as objects; plain data goes
    // to Array1D. For example, ANARI_SURFACE takes this branch and ANARI_FLOAT32_VEC3 does not.
    if (anari::isObject(type))
      return handle<ANARIArray1D>(new helium::ObjectArray(state(), md));
    return handle<ANARIArray1D>(new helium::Array1D(state(), md));
  }

  // Unlike newArray1D, this makes the same array class for every element type.
  ANARIArray2D newArray2D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *userData, ANARIDataType type,
                          uint64_t numItems1, uint64_t numItems2) override
  {
    helium::Array2DMemoryDescriptor md;
    md.appMemory = appMemory;
    md.deleter = deleter;
    md.deleterPtr = userData;
    md.elementType = type;
    md.numItems1 = numItems1;
    md.numItems2 = numItems2;
    return handle<ANARIArray2D>(new helium::Array2D(state(), md));
  }

  ANARIArray3D newArray3D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *userData, ANARIDataType type,
                          uint64_t numItems1, uint64_t numItems2,
                          uint64_t numItems3) override
  {
    helium::Array3DMemoryDescriptor md;
    md.appMemory = appMemory;
    md.deleter = deleter;
    md.deleterPtr = userData;
    md.elementType = type;
    md.numItems1 = numItems1;
    md.numItems2 = numItems2;
    md.numItems3 = numItems3;
    return handle<ANARIArray3D>(new helium::Array3D(state(), md));
  }

  ANARIGeometry newGeometry(const char *type) override
  {
    // The null test comes first because a string_view must not be built from a null pointer. Any
    // other subtype, null included, gives an ordinary ProbeObject.
    if (type && std::string_view(type) == "throw")
      throw std::runtime_error("probe geometry refused");
    return object<ANARIGeometry>(ANARI_GEOMETRY);
  }
  ANARIMaterial newMaterial(const char *) override
  {
    return object<ANARIMaterial>(ANARI_MATERIAL);
  }
  ANARISampler newSampler(const char *) override
  {
    return object<ANARISampler>(ANARI_SAMPLER);
  }
  ANARISurface newSurface() override
  {
    return object<ANARISurface>(ANARI_SURFACE);
  }
  ANARISpatialField newSpatialField(const char *) override
  {
    return object<ANARISpatialField>(ANARI_SPATIAL_FIELD);
  }
  ANARIVolume newVolume(const char *) override
  {
    return object<ANARIVolume>(ANARI_VOLUME);
  }
  ANARILight newLight(const char *) override
  {
    return object<ANARILight>(ANARI_LIGHT);
  }
  ANARIGroup newGroup() override { return object<ANARIGroup>(ANARI_GROUP); }
  ANARIInstance newInstance(const char *) override
  {
    return object<ANARIInstance>(ANARI_INSTANCE);
  }
  ANARIWorld newWorld() override { return object<ANARIWorld>(ANARI_WORLD); }
  ANARICamera newCamera(const char *) override
  {
    return object<ANARICamera>(ANARI_CAMERA);
  }
  ANARIRenderer newRenderer(const char *) override
  {
    return object<ANARIRenderer>(ANARI_RENDERER);
  }
  ANARIFrame newFrame() override
  {
    auto *frame = new ProbeFrame(state());
    // The inherited constructor takes only the state, so the device handle is stored here, before
    // the application can render the frame.
    frame->device = this_device();
    return handle<ANARIFrame>(frame);
  }

  const char **getObjectSubtypes(ANARIDataType) override
  {
    // The list ends with a null pointer, as callers expect, and is static so that it stays valid
    // after the return. The requested type is ignored.
    static const char *subtypes[] = {"probe", nullptr};
    return subtypes;
  }
  // Null tells the caller that there is no information; both info queries answer this for all
  // arguments.
  const void *getObjectInfo(ANARIDataType, const char *, const char *,
                            ANARIDataType) override
  {
    return nullptr;
  }
  const void *getParameterInfo(ANARIDataType, const char *, const char *,
                               ANARIDataType, const char *,
                               ANARIDataType) override
  {
    return nullptr;
  }

private:
  helium::BaseGlobalDeviceState *state() { return m_state.get(); }

  // The argument is converted to BaseObject before the cast, so a handle holds the address of the
  // BaseObject part whatever the derived class is.
  template <typename H> static H handle(helium::BaseObject *o)
  {
    return reinterpret_cast<H>(o);
  }

  // One class serves all object kinds except arrays and frames; only the type passed to its
  // constructor tells them apart.
  template <typename H> H object(ANARIDataType type)
  {
    return handle<H>(new ProbeObject(type, state()));
  }
};

struct ProbeLibrary : public anari::LibraryImpl
{
  using anari::LibraryImpl::LibraryImpl;

  ANARIDevice newDevice(const char *) override
  {
    // The static_cast comes first so that the handle holds the address of the DeviceImpl part. A
    // reinterpret_cast straight from ProbeDevice would keep the address of the whole object, which
    // need not be the same.
    return reinterpret_cast<ANARIDevice>(
        static_cast<anari::DeviceImpl *>(new ProbeDevice(this_library())));
  }
  const char **getDeviceExtensions(const char *) override
  {
    static const char *extensions[] = {"ANARI_STANDIN_PROBE", nullptr};
    return extensions;
  }
};

} // namespace

// C linkage keeps the symbol's name unmangled, and default visibility exports it even when the
// build hides symbols, so the front end can look it up by name.
#define PROBE_ENTRY_POINT(name)                                                \
  extern "C" __attribute__((visibility("default")))                            \
  ANARI_DEFINE_LIBRARY_ENTRYPOINT(name, lib, defaultCallback, userData)
// PROBE_LIBRARY_NAME is replaced by its value before the function's name is formed: standin_probe
// gives anari_library_standin_probe_new_library.
#define PROBE_EXPAND(name) PROBE_ENTRY_POINT(name)

// The block below is the body of the function that the macro declares; lib, defaultCallback and
// userData are that function's parameters.
PROBE_EXPAND(PROBE_LIBRARY_NAME)
{
  return reinterpret_cast<ANARILibrary>(static_cast<anari::LibraryImpl *>(
      new ProbeLibrary(lib, defaultCallback, userData)));
}
