// The active range of a 1D array, set by "begin" and "end" or by "region",
// is what a capture holds: whether the application still holds the array
// or released it (before or after the range took effect), and whichever
// SDK the device was built on.

#include "CaptureFixture.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

enum class Release
{
  Never,
  BeforeFirstRender, // the range is applied after the release
  AfterFirstRender,
};

struct RangeCase
{
  const char *label;
  bool region; // "region" instead of "begin" and "end"
  Release release;
};

void PrintTo(const RangeCase &c, std::ostream *out)
{
  *out << c.label;
}

class ArrayRange : public capture_testing::CaptureFixture,
                   public ::testing::WithParamInterface<RangeCase>
{
protected:
  void SetUp() override
  {
    unsetenv("ANARI_CAPTURE_DIR");
    CaptureFixture::SetUp();
    frame = anariNewFrame(device);
    renderer = anariNewRenderer(device, "default");
  }

  void TearDown() override
  {
    anariRelease(device, frame);
    anariRelease(device, renderer);
    for (ANARIObject o : held)
      anariRelease(device, o);
    CaptureFixture::TearDown();
  }

  // Elements 2 to 4 of ten, or 1 to 2 of four for object arrays.
  void setRange(ANARIArray1D array, uint64_t begin, uint64_t end)
  {
    if (GetParam().region) {
      const uint64_t region[2] = {begin, end};
      anariSetParameter(device, array, "region", ANARI_UINT64_REGION1, region);
    } else {
      anariSetParameter(device, array, "begin", ANARI_UINT64, &begin);
      anariSetParameter(device, array, "end", ANARI_UINT64, &end);
    }
    anariCommitParameters(device, array);
  }

  // Puts the array on the renderer, renders as the case says and returns
  // the capture of the last render. forget() runs once the application has
  // given the array up: it drops the application's memory.
  template <typename Forget>
  std::string captureOf(ANARIArray1D array,
                        const std::vector<ANARIObject> &alsoReleased,
                        Forget &&forget)
  {
    anariSetParameter(device, renderer, "values", ANARI_ARRAY1D, &array);
    anariCommitParameters(device, renderer);
    anariSetParameter(device, frame, "renderer", ANARI_RENDERER, &renderer);
    anariCommitParameters(device, frame);

    const Release release = GetParam().release;
    if (release == Release::AfterFirstRender)
      anariRenderFrame(device, frame);
    if (release == Release::Never) {
      held.push_back(array);
      held.insert(held.end(), alsoReleased.begin(), alsoReleased.end());
    } else {
      anariRelease(device, array);
      for (ANARIObject o : alsoReleased)
        anariRelease(device, o);
      forget();
    }
    anariRenderFrame(device, frame);

    uint64_t size = 0;
    anariGetProperty(device, frame, "capture.size", ANARI_UINT64, &size,
                     sizeof(size), ANARI_WAIT);
    std::string text(size, '\0');
    anariGetProperty(device, frame, "capture", ANARI_STRING, text.data(), size,
                     ANARI_WAIT);
    return text;
  }

  ANARIFrame frame{nullptr};
  ANARIRenderer renderer{nullptr};
  std::vector<ANARIObject> held;
};

TEST_P(ArrayRange, NumericArrayHoldsItsRange)
{
  // Shared memory: the array reads the application's own vector.
  auto values = std::make_unique<std::vector<float>>();
  for (int i = 0; i < 10; ++i)
    values->push_back(float(i));
  ANARIArray1D array = anariNewArray1D(device, values->data(), nullptr, nullptr,
                                       ANARI_FLOAT32, values->size());
  setRange(array, 2, 5);

  const std::string text = captureOf(array, {}, [&] { values.reset(); });
  EXPECT_NE(text.find("\narray1d@0 {\n"
                      "  elementType ANARI_FLOAT32\n"
                      "  dimensions (3)\n"
                      "  data [\n"
                      "    2\n"
                      "    3\n"
                      "    4\n"
                      "  ]\n"
                      "}\n"),
            std::string::npos)
      << text;
  EXPECT_TRUE(messagesUpTo(ANARI_SEVERITY_WARNING).empty());
}

TEST_P(ArrayRange, ObjectArrayHoldsAndCollectsItsRange)
{
  std::vector<ANARIObject> geometries;
  for (const char *name : {"g0", "g1", "g2", "g3"}) {
    ANARIGeometry g = anariNewGeometry(device, "triangle");
    anariSetParameter(device, g, "name", ANARI_STRING, name);
    anariCommitParameters(device, g);
    geometries.push_back(g);
  }
  auto handles = std::make_unique<std::vector<ANARIObject>>(geometries);
  ANARIArray1D array = anariNewArray1D(device, handles->data(), nullptr,
                                       nullptr, ANARI_GEOMETRY, 4);
  setRange(array, 1, 3);

  const std::string text =
      captureOf(array, geometries, [&] { handles.reset(); });
  EXPECT_NE(text.find("\narray1d@0 {\n"
                      "  elementType ANARI_GEOMETRY\n"
                      "  dimensions (2)\n"
                      "  data [\n"
                      "    geometry@0\n"
                      "    geometry@1\n"
                      "  ]\n"
                      "}\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\ngeometry@0 \"triangle\" {\n  name ANARI_STRING "
                      "\"g1\"\n}\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\ngeometry@1 \"triangle\" {\n  name ANARI_STRING "
                      "\"g2\"\n}\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("geometry@2"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    , ArrayRange,
    ::testing::Values(RangeCase{"BeginEndHeld", false, Release::Never},
                      RangeCase{"BeginEndReleasedBeforeRender", false,
                                Release::BeforeFirstRender},
                      RangeCase{"BeginEndReleasedAfterRender", false,
                                Release::AfterFirstRender},
                      RangeCase{"RegionHeld", true, Release::Never},
                      RangeCase{"RegionReleasedBeforeRender", true,
                                Release::BeforeFirstRender},
                      RangeCase{"RegionReleasedAfterRender", true,
                                Release::AfterFirstRender}),
    [](const ::testing::TestParamInfo<RangeCase> &info) {
      return std::string(info.param.label);
    });

} // namespace
