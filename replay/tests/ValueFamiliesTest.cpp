// A scene with a parameter, an inline array and a blob array of every type a
// capture names, recorded through the capture device as an application
// would, comes back from its replay with every value and element unchanged.

#include "CaptureReader.h"
#include "RunReplay.h"
#include "ScratchDir.h"
#include "capture_text/TypeTable.h"
#include "velcomp/Compare.h"

#include <anari/anari.h>
#include <anari/frontend/type_utility.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using capture_text::Layout;

// Element `e` of a type: distinct values in every component, the extremes
// of integer types in the first two elements, and finite floats only (a NaN
// reads back as the one "nan").
std::vector<uint8_t> elementBytes(ANARIDataType type, const Layout &layout,
                                  uint64_t e)
{
  // Zero filled, so bytes that no component covers are the same on every run.
  std::vector<uint8_t> out(anariSizeOf(type), 0);
  if (type == ANARI_BOOL) {
    // Elements alternate 0, 1, 0, ..., so arrays hold both values and element 1, the one used for
    // single parameters, is true.
    out[0] = e % 2;
    return out;
  }
  // The value is itself a type code, so it has to be an existing one; computed bits would name no
  // type. All elements are equal here.
  if (type == ANARI_DATA_TYPE) {
    const int32_t code = ANARI_FLOAT32_VEC3;
    std::memcpy(out.data(), &code, sizeof(code));
    return out;
  }
  for (uint64_t k = 0; k < layout.components; ++k) {
    uint8_t *p = out.data() + k * layout.componentBytes;
    const uint64_t w = layout.componentBytes;
    if (layout.kind == Layout::Float) {
      // The offset makes element 0 start negative and the division by three gives fractions that
      // need all their digits to survive as text: e = 0, k = 0 is -1.1667 and e = 1, k = 0 is
      // 1.1667.
      const double v = (static_cast<double>(e * 7 + k) - 3.5) / 3.0;
      if (w == 8) {
        std::memcpy(p, &v, 8);
      } else if (w == 4) {
        const float f = static_cast<float>(v);
        std::memcpy(p, &f, 4);
      } else {
        // Half floats are built from their bits: 0x3c00 is 1.0, and the small steps added stay
        // within the mantissa. For e = 6 and k = 15 the sum is 237, below 1024, so the value is
        // still finite and under 2.
        const uint16_t bits = static_cast<uint16_t>(0x3c00 + e * 37 + k);
        std::memcpy(p, &bits, 2);
      }
      continue;
    }
    // Unsigned arithmetic, so wrapping is harmless. 977 is odd, which keeps even one-byte
    // components apart: for e = 1 the low byte is 0xde at k = 0 and 0xaf at k = 1.
    uint64_t bits = 0x0123456789abcdefull * (e + 1) + k * 977;
    if (e == 0) // the largest value; the smallest for signed types
      bits = layout.kind == Layout::Int ? 1ull << (8 * w - 1) : ~0ull;
    // Takes the low w bytes of the pattern on a little-endian host; w is at most 8 here.
    std::memcpy(p, &bits, w);
  }
  return out;
}

// Each test gets its own library, device and scratch directory. Handles made through keep() are
// released by TearDown, so a test that stops at a failed assertion still cleans up.
class ValueFamilies : public ::testing::Test
{
protected:
  void SetUp() override
  {
    library = anariLoadLibrary("capture", nullptr, nullptr);
    ASSERT_NE(library, nullptr);
    device = anariNewDevice(library, "default");
    ASSERT_NE(device, nullptr);
  }

  void TearDown() override
  {
    // Newest first and before the device, which every one of these releases still needs.
    for (auto o = owned.rbegin(); o != owned.rend(); ++o)
      anariRelease(device, *o);
    // TearDown also runs after a failed assertion in SetUp, when the device or even the library
    // may be null.
    if (device)
      anariRelease(device, device);
    if (library)
      anariUnloadLibrary(library);
    // The test sets this variable for the whole process; left in place it would reach the tests
    // that run after it.
    unsetenv("ANARI_CAPTURE_DIR");
  }

  // Returns the handle with its own type, so that a creation call can be wrapped in place.
  template <typename T> T keep(T o)
  {
    owned.push_back(o);
    return o;
  }

  ANARIArray1D array(ANARIDataType type, const Layout &layout, uint64_t n)
  {
    // Without application memory the device allocates the storage, which is then filled between
    // map and unmap. Elements are packed with no gaps.
    ANARIArray1D a =
        keep(anariNewArray1D(device, nullptr, nullptr, nullptr, type, n));
    auto *p = static_cast<uint8_t *>(anariMapArray(device, a));
    for (uint64_t e = 0; e < n; ++e) {
      const std::vector<uint8_t> bytes = elementBytes(type, layout, e);
      std::memcpy(p + e * bytes.size(), bytes.data(), bytes.size());
    }
    anariUnmapArray(device, a);
    return a;
  }

  void setObject(ANARIObject o, const char *name, ANARIDataType type,
                 ANARIObject value)
  {
    // An object parameter is passed as the address of the handle, not as the handle. A null value
    // is therefore a parameter that holds a null handle.
    anariSetParameter(device, o, name, type, &value);
  }

  // The scene, rendered once with its capture in dir/original.
  std::string record()
  {
    const std::string original = (dir / "original").string();
    anariSetParameter(device, device, "captureDir", ANARI_STRING,
                      original.c_str());
    // The limit lies between the two array lengths used below: 3 elements for the inline arrays, 7
    // for the blob arrays.
    const uint32_t limit = 3;
    anariSetParameter(device, device, "inlineArrayLimit", ANARI_UINT32, &limit);
    // Committed before the scene is made, so that the directory and the limit are in effect for
    // all of it.
    anariCommitParameters(device, device);

    ANARIMaterial m = keep(anariNewMaterial(device, "matte"));
    for (const capture_text::TypeEntry &t : capture_text::typeTable) {
      const Layout layout = anari::velcomp::reader::layoutOf(t.name);
      // Types without a component layout have no bytes to generate, except the data type, which
      // elementBytes handles before it looks at the layout.
      if (layout.kind == Layout::Other && t.code != ANARI_DATA_TYPE)
        continue;
      const std::string name = t.name;
      const std::vector<uint8_t> value = elementBytes(t.code, layout, 1);
      anariSetParameter(device, m, ("p." + name).c_str(), t.code, value.data());
      setObject(m, ("inline." + name).c_str(), ANARI_ARRAY1D,
                array(t.code, layout, 3));
      setObject(m, ("blob." + name).c_str(), ANARI_ARRAY1D,
                array(t.code, layout, 7));
    }
    // Quotes, a line feed and a backslash are the characters a text format has to escape.
    anariSetParameter(device, m, "text", ANARI_STRING, "a \"b\"\n\\c");
    // The null pointer ends the list. Its strings cover a space, an empty string and a control
    // character followed by a brace.
    const char *list[] = {"x y", "", "\x01}", nullptr};
    anariSetParameter(device, m, "list", ANARI_STRING_LIST, list);
    setObject(m, "nothing", ANARI_SAMPLER, nullptr);
    const float grid[6] = {1, 2, 3, 4, 5, 6};
    // The same six floats serve as 3 x 2 here and as 1 x 2 x 3 below, so only the extents tell the
    // two arrays apart.
    ANARIArray2D a2 = keep(
        anariNewArray2D(device, grid, nullptr, nullptr, ANARI_FLOAT32, 3, 2));
    setObject(m, "grid", ANARI_ARRAY2D, a2);
    ANARIArray3D a3 = keep(anariNewArray3D(device, grid, nullptr, nullptr,
                                           ANARI_FLOAT32, 1, 2, 3));
    setObject(m, "volume", ANARI_ARRAY3D, a3);
    anariCommitParameters(device, m);

    ANARIGeometry g = keep(anariNewGeometry(device, "triangle"));
    anariCommitParameters(device, g);
    std::vector<ANARIObject> surfaces;
    for (int i = 0; i < 2; ++i) {
      ANARISurface s = keep(anariNewSurface(device));
      setObject(s, "geometry", ANARI_GEOMETRY, g); // shared
      setObject(s, "material", ANARI_MATERIAL, m);
      anariCommitParameters(device, s);
      surfaces.push_back(s);
    }
    // A null handle as the last of the three elements, so that object arrays are tested with a gap
    // too.
    surfaces.push_back(nullptr);
    ANARIArray1D list1 = keep(anariNewArray1D(device, surfaces.data(), nullptr,
                                              nullptr, ANARI_SURFACE, 3));
    ANARIWorld w = keep(anariNewWorld(device));
    setObject(w, "surface", ANARI_ARRAY1D, list1);
    anariCommitParameters(device, w);
    ANARIFrame f = keep(anariNewFrame(device));
    setObject(f, "world", ANARI_WORLD, w);
    anariCommitParameters(device, f);
    anariRenderFrame(device, f);
    // Rendering may run in the background; the wait makes sure it has finished before the caller
    // looks for the file.
    anariFrameReady(device, f, ANARI_WAIT);
    return original + "/frame0000_render0000.capture";
  }

  // Declared before dir, which is initialised from it.
  capture_testing::ScratchDir scratch{"capture-replay-families"};
  fs::path dir = scratch.path();
  ANARILibrary library{nullptr};
  ANARIDevice device{nullptr};
  std::vector<ANARIObject> owned;
};

TEST_F(ValueFamilies, EveryTypeComesBackUnchanged)
{
  const std::string original = record();
  ASSERT_TRUE(fs::exists(original));
  // Once with arrays in application memory, once with arrays owned by the device. The flag is also
  // part of the directory name, so the second replay can't be compared with the first one's
  // output.
  for (const char *arrays : {"", "--managed-arrays"}) {
    const fs::path out = dir / (std::string("replayed") + arrays);
    // The replay tool has no option for the capture directory, so the capture device it loads is
    // told through the environment.
    setenv("ANARI_CAPTURE_DIR", out.c_str(), 1);
    std::vector<std::string> args = {"--library", "capture", original};
    if (*arrays)
      args.insert(args.begin(), arrays);
    std::ostringstream stdOut, stdErr;
    ASSERT_EQ(capture_replay::runReplayTool(args, stdOut, stdErr), 0)
        << stdErr.str();
    anari::velcomp::DiffOptions options;
    // The contents of the scene have to match, not the sequence of API calls that built it.
    options.compareCalls = false;
    const anari::velcomp::DiffResult result = anari::velcomp::diffCaptureFiles(
        original, (out / "frame0000_render0000.capture").string(), options);
    EXPECT_EQ(result.status, anari::velcomp::Outcome::Match)
        << arrays << result.error << result.report();
  }
}

} // namespace
