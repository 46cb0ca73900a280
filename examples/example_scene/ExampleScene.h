#pragma once

// A small but complete ANARI scene built through the C API: camera,
// renderer, a world with surfaces, an instance of a group, a light and a
// volume, several geometry kinds, arrays both small and large, and
// materials of which one samples an image.

#include "ExampleOptions.h"

#include <anari/anari.h>

#include <string>
#include <vector>

namespace example_scene {

class ExampleScene
{
public:
  explicit ExampleScene(ANARIDevice device);
  ~ExampleScene(); // releases every object the scene created
  ExampleScene(const ExampleScene &) = delete;
  ExampleScene &operator=(const ExampleScene &) = delete;

  // Builds the scene and returns a committed frame ready to render, or null
  // when the device failed to create something (see error()).
  ANARIFrame build(const SceneChanges &changes);

  // Frame size, for checking what the color channel maps as.
  static constexpr uint32_t width = 64;
  static constexpr uint32_t height = 48;

  const std::string &error() const { return firstError; }

private:
  ANARISurface meshSurface(bool moveVertex);
  ANARISurface spheresSurface();
  ANARISurface cylinderSurface(ANARIMaterial material);
  ANARIInstance quadInstance(ANARIMaterial material);
  ANARILight sunLight();
  ANARIVolume fogVolume(bool retypeRange);
  ANARIMaterial matte(float r, float g, float b);
  ANARIWorld world(const SceneChanges &changes);

  // Device-owned arrays filled through a map, as applications commonly do.
  ANARIArray1D array1D(ANARIDataType type, const void *data, size_t count,
                       size_t elementBytes);
  template <typename T>
  ANARIArray1D array1D(ANARIDataType type, const std::vector<T> &data)
  {
    return array1D(type, data.data(), data.size(), sizeof(T));
  }
  ANARIArray1D objectArray(ANARIDataType type,
                           const std::vector<ANARIObject> &objects);
  bool fill(ANARIArray array, const void *data, size_t bytes);

  template <typename H> H keep(H handle, const char *what)
  {
    if (!handle)
      fail(std::string("the device did not create ") + what);
    else
      created.push_back(handle);
    return handle;
  }
  void fail(const std::string &message);

  void set(ANARIObject o, const char *name, ANARIDataType type,
           const void *value)
  {
    anariSetParameter(device, o, name, type, value);
  }
  void setObject(ANARIObject o, const char *name, ANARIDataType type,
                 ANARIObject value)
  {
    anariSetParameter(device, o, name, type, &value);
  }
  void setString(ANARIObject o, const char *name, const char *value)
  {
    anariSetParameter(device, o, name, ANARI_STRING, value);
  }
  void commit(ANARIObject o) { anariCommitParameters(device, o); }

  ANARIDevice device;
  std::vector<ANARIObject> created;
  std::string firstError;
};

} // namespace example_scene
