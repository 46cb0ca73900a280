// A device that does nothing but what helium does: objects that keep their
// parameters and commit nothing of their own. Loaded through the front end
// under the name "barehelium", it is the reference beside which the capture
// device's cost per call and its scaling over threads are measured.

#include <anari/backend/LibraryImpl.h>
#include <helium/BaseDevice.h>
#include <helium/BaseGlobalDeviceState.h>
#include <helium/BaseObject.h>

#include <memory>

namespace {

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

class BareDevice : public helium::BaseDevice
{
public:
  explicit BareDevice(ANARILibrary library) : helium::BaseDevice(library)
  {
    m_state = std::make_unique<helium::BaseGlobalDeviceState>(this_device());
  }

  ~BareDevice() override { m_state->commitBuffer.clear(); }

  ANARIArray1D newArray1D(const void *, ANARIMemoryDeleter, const void *,
                          ANARIDataType, uint64_t) override
  {
    return nullptr;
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
  ANARIFrame newFrame() override { return nullptr; }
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
  template <typename Handle> Handle make(ANARIDataType type)
  {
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
    return (new BareDevice(this_library()))->this_device();
  }
  const char **getDeviceExtensions(const char *) override { return nullptr; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) ANARILibrary
anari_library_barehelium_new_library(void *library,
                                     ANARIStatusCallback defaultStatusCallback,
                                     const void *defaultStatusCallbackUserData)
{
  return (new BareLibrary(library, defaultStatusCallback,
                          defaultStatusCallbackUserData))
      ->this_library();
}
