// Objects that refer to each other in a cycle keep each other alive after
// the application has released all their handles (helium counts
// references). The device frees them when it is released, so it reports no
// leak and leaves nothing behind for LeakSanitizer.

#include "CaptureFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using capture_testing::CaptureFixture;

void set(ANARIDevice d, ANARIObject o, const char *name, ANARIDataType type,
         ANARIObject value)
{
  anariSetParameter(d, o, name, type, &value);
}

class ReferenceCycle : public CaptureFixture
{
protected:
  // Releases the device and gives its leak reports.
  std::vector<std::string> leakReportsAtRelease()
  {
    clearMessages();
    anariRelease(device, device);
    device = nullptr;
    std::vector<std::string> leaks;
    for (const auto &m : allMessages()) {
      if (m.text.find("leaked") != std::string::npos)
        leaks.push_back(m.text);
    }
    return leaks;
  }
};

struct CycleCase
{
  const char *name;
  // Builds the cycle, commits it and returns every handle it made.
  std::function<std::vector<ANARIObject>(ANARIDevice)> build;
};

const CycleCase cycleCases[] = {
    {"frame and its world",
     [](ANARIDevice d) -> std::vector<ANARIObject> {
       ANARIFrame frame = anariNewFrame(d);
       ANARIWorld world = anariNewWorld(d);
       set(d, frame, "world", ANARI_WORLD, world);
       set(d, world, "frame", ANARI_FRAME, frame);
       anariCommitParameters(d, world);
       anariCommitParameters(d, frame);
       anariRenderFrame(d, frame);
       return {frame, world};
     }},
    {"through an object array",
     [](ANARIDevice d) -> std::vector<ANARIObject> {
       ANARIWorld world = anariNewWorld(d);
       ANARISurface surface = anariNewSurface(d);
       ANARIGeometry geometry = anariNewGeometry(d, "sphere");
       ANARIArray1D surfaces =
           anariNewArray1D(d, &surface, nullptr, nullptr, ANARI_SURFACE, 1);
       set(d, world, "surface", ANARI_ARRAY1D, surfaces);
       set(d, surface, "geometry", ANARI_GEOMETRY, geometry);
       set(d, geometry, "owner", ANARI_WORLD, world);
       for (ANARIObject o :
            {ANARIObject(geometry), ANARIObject(surface), ANARIObject(world)})
         anariCommitParameters(d, o);
       ANARIFrame frame = anariNewFrame(d);
       set(d, frame, "world", ANARI_WORLD, world);
       anariCommitParameters(d, frame);
       anariRenderFrame(d, frame);
       return {frame, surfaces, geometry, surface, world};
     }},
    {"an object naming itself, committed and not yet applied",
     [](ANARIDevice d) -> std::vector<ANARIObject> {
       ANARIGeometry geometry = anariNewGeometry(d, "sphere");
       set(d, geometry, "self", ANARI_GEOMETRY, geometry);
       anariCommitParameters(d, geometry);
       return {geometry};
     }},
};

TEST_F(ReferenceCycle, IsFreedWhenTheDeviceIsReleased)
{
  for (const CycleCase &c : cycleCases) {
    SCOPED_TRACE(c.name);
    if (!device)
      SetUp();
    for (ANARIObject o : c.build(device))
      anariRelease(device, o);
    EXPECT_EQ(leakReportsAtRelease(), std::vector<std::string>{});
    anariUnloadLibrary(library);
    library = nullptr;
  }
}

} // namespace
