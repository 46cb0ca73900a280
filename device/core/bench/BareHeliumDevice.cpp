// A device that does nothing but what helium does: objects that keep their
// parameters and commit nothing of their own, helium's arrays, and a frame
// whose render only applies the pending commits. Loaded through the front
// end under the name "barehelium", it is the reference beside which the
// capture device's cost per call, its scaling over threads and the memory
// its objects take are measured.

#include <anari/backend/LibraryImpl.h>
#include <helium/BaseDevice.h>
#include <helium/BaseFrame.h>
#include <helium/BaseGlobalDeviceState.h>
#include <helium/BaseObject.h>
#include <helium/array/Array1D.h>
#include <helium/array/ObjectArray.h>

#include <memory>

namespace {

// Wraps helium's base classes in empty hooks, so that a measured call runs helium's code and
// little else. The exported function at the end makes the library, the library makes the device,
// and the device makes the objects, which share the one helium state created with it. Rendering a
// frame flushes the commit buffer and so reaches the empty hooks. A handle is the address of an
// object's helium::BaseObject part, a rule the factories here have to keep.
struct BareObject : public helium::BaseObject
{
  BareObject(ANARIDataType type, helium::BaseGlobalDeviceState *state)
      : helium::BaseObject(type, state)
  {
  }

  bool isValid() const override { return true; }
  bool getProperty(const std::string_view &, ANARIDataType, void *, uint64_t,
                   uint32_t) override
  {
    return false;
  }
  void commitParameters() override {}
  void finalize() override {}
};

struct BareFrame : public helium::BaseFrame
{
  explicit BareFrame(helium::BaseGlobalDeviceState *state)
      : helium::BaseFrame(state)
  {
  }

  bool isValid() const override { return true; }
  bool getProperty(const std::string_view &, ANARIDataType, void *, uint64_t,
                   uint32_t) override
  {
    return false;
  }
  void commitParameters() override {}
  void finalize() override {}
  // The flush runs on the calling thread and no other work is started, so the frame is finished
  // when this returns and frameReady can answer 1 whatever the wait mask.
  void renderFrame() override { deviceState()->commitBuffer.flush(); }
  void *map(std::string_view, uint32_t *, uint32_t *, ANARIDataType *) override
  {
    return nullptr;
  }
  void unmap(std::string_view) override {}
  int frameReady(ANARIWaitMask) override { return 1; }
  void discard() override {}
};

class BareDevice : public helium::BaseDevice
{
public:
  explicit BareDevice(ANARILibrary library) : helium::BaseDevice(library)
  {
    // Has to exist before the first object is made, since each one is given this pointer.
    m_state = std::make_unique<helium::BaseGlobalDeviceState>(this_device());
  }

  // Objects still waiting in the commit buffer depend on the state, so they are dropped while it
  // is whole and not in the middle of its own destruction.
  ~BareDevice() override { m_state->commitBuffer.clear(); }

  ANARIArray1D newArray1D(const void *appMemory, ANARIMemoryDeleter deleter,
                          const void *deleterUserData, ANARIDataType type,
                          uint64_t count) override
  {
    helium::Array1DMemoryDescriptor md;
    md.appMemory = appMemory;
    md.deleter = deleter;
    md.deleterPtr = deleterUserData;
    md.elementType = type;
    md.numItems = count;
    helium::BaseObject *array = nullptr;
    // Elements that are handles need helium's ObjectArray, which holds references to them; other
    // elements are plain data. ANARI_SURFACE takes the first branch, ANARI_FLOAT32 the second.
    if (anari::isObject(type))
      array = new helium::ObjectArray(m_state.get(), md);
    else
      array = new helium::Array1D(m_state.get(), md);
    return reinterpret_cast<ANARIArray1D>(array);
  }
  ANARIArray2D newArray2D(const void *, ANARIMemoryDeleter, const void *,
                          ANARIDataType, uint64_t, uint64_t) override
  {
    return nullptr;
  }
  ANARIArray3D newArray3D(const void *, ANARIMemoryDeleter, const void *,
                          ANARIDataType, uint64_t, uint64_t, uint64_t) override
  {
    return nullptr;
  }
  ANARIGeometry newGeometry(const char *) override
  {
    return make<ANARIGeometry>(ANARI_GEOMETRY);
  }
  ANARIMaterial newMaterial(const char *) override
  {
    return make<ANARIMaterial>(ANARI_MATERIAL);
  }
  ANARISampler newSampler(const char *) override
  {
    return make<ANARISampler>(ANARI_SAMPLER);
  }
  ANARISurface newSurface() override
  {
    return make<ANARISurface>(ANARI_SURFACE);
  }
  ANARISpatialField newSpatialField(const char *) override
  {
    return make<ANARISpatialField>(ANARI_SPATIAL_FIELD);
  }
  ANARIVolume newVolume(const char *) override
  {
    return make<ANARIVolume>(ANARI_VOLUME);
  }
  ANARILight newLight(const char *) override
  {
    return make<ANARILight>(ANARI_LIGHT);
  }
  ANARIGroup newGroup() override { return make<ANARIGroup>(ANARI_GROUP); }
  ANARIInstance newInstance(const char *) override
  {
    return make<ANARIInstance>(ANARI_INSTANCE);
  }
  ANARIWorld newWorld() override { return make<ANARIWorld>(ANARI_WORLD); }
  ANARICamera newCamera(const char *) override
  {
    return make<ANARICamera>(ANARI_CAMERA);
  }
  ANARIRenderer newRenderer(const char *) override
  {
    return make<ANARIRenderer>(ANARI_RENDERER);
  }
  ANARIFrame newFrame() override
  {
    return reinterpret_cast<ANARIFrame>(
        static_cast<helium::BaseObject *>(new BareFrame(m_state.get())));
  }
  const char **getObjectSubtypes(ANARIDataType) override { return nullptr; }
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
  // The type argument is what helium records in the object; Handle only sets the type of the
  // returned pointer. The compiler does not check that the two agree, so a caller has to pass a
  // matching pair.
  template <typename Handle> Handle make(ANARIDataType type)
  {
    // The cast to BaseObject comes first because reinterpret_cast keeps the address as it is, and
    // helium reads a handle back as a BaseObject pointer.
    return reinterpret_cast<Handle>(
        static_cast<helium::BaseObject *>(new BareObject(type, m_state.get())));
  }
};

class BareLibrary : public anari::LibraryImpl
{
public:
  using anari::LibraryImpl::LibraryImpl;

  ANARIDevice newDevice(const char *) override
  {
    // The caller owns the new device through its handle; releasing the device on itself gives it
    // up.
    return (new BareDevice(this_library()))->this_device();
  }
  const char **getDeviceExtensions(const char *) override { return nullptr; }
};

} // namespace

// The front end builds this symbol's name from the library name given to anariLoadLibrary, so the
// middle part has to stay "barehelium". C linkage keeps the name unmangled, and default visibility
// exports it even where the build hides symbols.
extern "C" __attribute__((visibility("default"))) ANARILibrary
anari_library_barehelium_new_library(void *library,
                                     ANARIStatusCallback defaultStatusCallback,
                                     const void *defaultStatusCallbackUserData)
{
  return (new BareLibrary(library, defaultStatusCallback,
                          defaultStatusCallbackUserData))
      ->this_library();
}
