// Every API call that reaches the device is counted once under its own name,
// also when it fails or is ignored; calls that helium makes back into the
// device while implementing one are not.

#include "CaptureReading.h"

#include <anari/ext/anari_ext_interface.h>

#include <cctype>
#include <map>
#include <ostream>
#include <string>

namespace {

using capture_testing::CaptureReading;
using Counts = std::map<std::string, uint64_t>;

// Makes API calls on a device, renders a frame and compares the call counts stored in that frame's
// capture with the expected ones. Whole maps are compared, so a call counted under a wrong name
// fails just as a missing one does. The table runs one group of calls per case and the shared test
// adds the frame's own calls and the total. Two further tests check that counts carry on from one
// render to the next and that devices do not share them.
struct CountCase
{
  const char *label;
  // Runs on a device that has one frame, before the frame renders.
  void (*calls)(ANARIDevice, ANARIFrame);
  // Names that are not called are left out, not listed with 0, because the maps have to match
  // entry for entry. The total is worked out by the test.
  Counts expected; // besides anariNewFrame and anariRenderFrame
};

// Names the case in test listings.
void PrintTo(const CountCase &c, std::ostream *out)
{
  *out << c.label;
}

class CallCount : public CaptureReading,
                  public ::testing::WithParamInterface<CountCase>
{
};

TEST_P(CallCount, IsOnePerApplicationCall)
{
  ANARIFrame frame = anariNewFrame(device);
  // Has to come before the render, since the counts are read from the capture that the render
  // leaves.
  GetParam().calls(device, frame);
  anariRenderFrame(device, frame);

  Counts expected = GetParam().expected;
  // Adds to what the case lists; a name not yet in the map starts at 0. The case that renders a
  // null frame already has one anariRenderFrame and so expects 2.
  expected["anariNewFrame"] += 1;
  expected["anariRenderFrame"] += 1;
  uint64_t total = 0;
  // Summed before "total" goes into the map, so the total does not count itself. The 1D parameter
  // array case has 4 calls of its own and the frame's 2, which makes 6.
  for (const auto &entry : expected)
    total += entry.second;
  expected["total"] = total;

  // The render is part of its own capture, while the queries made to read the capture and the
  // release below come too late to be in it.
  EXPECT_EQ(calls(lastCapture(frame)), expected);
  anariRelease(device, frame);
}

// Stands outside the lambdas because those are stored as plain function pointers and so cannot
// capture anything.
const float aFloat = 1.f;

INSTANTIATE_TEST_SUITE_P(
    Cases, CallCount,
    ::testing::Values(
        CountCase{"only a frame", [](ANARIDevice, ANARIFrame) {}, {}},
        CountCase{"parameter array 1D",
                  [](ANARIDevice d, ANARIFrame) {
                    ANARIGeometry g = anariNewGeometry(d, "sphere");
                    uint64_t stride = 0;
                    // Mapping a parameter array involves making an array and setting it as a
                    // parameter, yet the expected counts hold neither anariNewArray1D nor
                    // anariSetParameter: the application made one call.
                    anariMapParameterArray1D(d, g, "vertex.position",
                                             ANARI_FLOAT32_VEC3, 3, &stride);
                    anariUnmapParameterArray(d, g, "vertex.position");
                    anariRelease(d, g);
                  },
                  {{"anariNewGeometry", 1},
                   {"anariMapParameterArray1D", 1},
                   {"anariUnmapParameterArray", 1},
                   {"anariRelease", 1}}},
        CountCase{"parameter arrays 2D and 3D, also on the device",
                  [](ANARIDevice d, ANARIFrame f) {
                    uint64_t stride = 0;
                    anariMapParameterArray2D(d, f, "a", ANARI_UINT8, 2, 2,
                                             &stride);
                    // Passes the device as the object as well, so that calls on the device itself
                    // are checked beside calls on the frame.
                    anariMapParameterArray3D(d, d, "b", ANARI_UINT8, 2, 2, 2,
                                             &stride);
                    anariUnmapParameterArray(d, f, "a");
                    anariUnmapParameterArray(d, d, "b");
                    anariUnsetParameter(d, f, "a");
                    anariUnsetAllParameters(d, d);
                  },
                  {{"anariMapParameterArray2D", 1},
                   {"anariMapParameterArray3D", 1},
                   {"anariUnmapParameterArray", 2},
                   {"anariUnsetParameter", 1},
                   {"anariUnsetAllParameters", 1}}},
        CountCase{"arrays",
                  [](ANARIDevice d, ANARIFrame) {
                    ANARIArray1D a1 = anariNewArray1D(
                        d, nullptr, nullptr, nullptr, ANARI_FLOAT32, 4);
                    ANARIArray2D a2 = anariNewArray2D(
                        d, nullptr, nullptr, nullptr, ANARI_FLOAT32, 2, 2);
                    ANARIArray3D a3 = anariNewArray3D(
                        d, nullptr, nullptr, nullptr, ANARI_FLOAT32, 1, 2, 2);
                    anariMapArray(d, a1);
                    anariUnmapArray(d, a1);
                    // The extra reference needs a second release. With one each for the 1D and 3D
                    // arrays that makes the 4 releases expected below.
                    anariRetain(d, a2);
                    anariRelease(d, a2);
                    anariRelease(d, a1);
                    anariRelease(d, a2);
                    anariRelease(d, a3);
                  },
                  {{"anariNewArray1D", 1},
                   {"anariNewArray2D", 1},
                   {"anariNewArray3D", 1},
                   {"anariMapArray", 1},
                   {"anariUnmapArray", 1},
                   {"anariRetain", 1},
                   {"anariRelease", 4}}},
        CountCase{"every object kind",
                  [](ANARIDevice d, ANARIFrame) {
                    const ANARIObject objects[] = {
                        anariNewCamera(d, "perspective"),
                        anariNewGeometry(d, "sphere"),
                        anariNewGroup(d),
                        anariNewInstance(d, "transform"),
                        anariNewLight(d, "point"),
                        anariNewMaterial(d, "matte"),
                        anariNewRenderer(d, "default"),
                        anariNewSampler(d, "image1D"),
                        anariNewSpatialField(d, "structuredRegular"),
                        anariNewSurface(d),
                        anariNewVolume(d, "transferFunction1D"),
                        anariNewWorld(d)};
                    // One call per handle: twelve objects, twelve releases, counted under one name
                    // whatever the object's type.
                    for (ANARIObject o : objects)
                      anariRelease(d, o);
                  },
                  {{"anariNewCamera", 1},
                   {"anariNewGeometry", 1},
                   {"anariNewGroup", 1},
                   {"anariNewInstance", 1},
                   {"anariNewLight", 1},
                   {"anariNewMaterial", 1},
                   {"anariNewRenderer", 1},
                   {"anariNewSampler", 1},
                   {"anariNewSpatialField", 1},
                   {"anariNewSurface", 1},
                   {"anariNewVolume", 1},
                   {"anariNewWorld", 1},
                   {"anariRelease", 12}}},
        CountCase{"answered with null",
                  [](ANARIDevice d, ANARIFrame) {
                    // These calls give the application nothing to use or release, but they did
                    // reach the device and so count.
                    anariNewObject(d, "custom", "x");
                    anariDeviceGetProcAddress(d, "anariCustom");
                  },
                  {{"anariNewObject", 1}, {"anariDeviceGetProcAddress", 1}}},
        CountCase{"introspection",
                  [](ANARIDevice d, ANARIFrame) {
                    // The answers are ignored; only the fact that the device was asked matters
                    // here.
                    anariGetObjectSubtypes(d, ANARI_GEOMETRY);
                    anariGetObjectInfo(d, ANARI_GEOMETRY, "sphere",
                                       "description", ANARI_STRING);
                    anariGetParameterInfo(d, ANARI_GEOMETRY, "sphere", "radius",
                                          ANARI_FLOAT32, "description",
                                          ANARI_STRING);
                  },
                  {{"anariGetObjectSubtypes", 1},
                   {"anariGetObjectInfo", 1},
                   {"anariGetParameterInfo", 1}}},
        CountCase{"device parameters and properties",
                  [](ANARIDevice d, ANARIFrame) {
                    anariSetParameter(d, d, "captureDir", ANARI_STRING, "");
                    anariCommitParameters(d, d);
                    int32_t version = 0;
                    // This query is the application's own and comes before the render, so it
                    // counts, unlike those made to read the capture afterwards.
                    anariGetProperty(d, d, "version", ANARI_INT32, &version,
                                     sizeof(version), ANARI_WAIT);
                  },
                  {{"anariSetParameter", 1},
                   {"anariCommitParameters", 1},
                   {"anariGetProperty", 1}}},
        CountCase{"frame operations before the render",
                  [](ANARIDevice d, ANARIFrame f) {
                    const uint32_t size[2] = {2, 2};
                    anariSetParameter(d, f, "size", ANARI_UINT32_VEC2, size);
                    ANARIDataType color = ANARI_UFIXED8_RGBA_SRGB;
                    // The second anariSetParameter of the case: the count goes by function, not by
                    // parameter name.
                    anariSetParameter(d, f, "channel.color", ANARI_DATA_TYPE,
                                      &color);
                    anariCommitParameters(d, f);
                    uint32_t w = 0, h = 0;
                    ANARIDataType t = ANARI_UNKNOWN;
                    // Nothing has been rendered yet, so the result is not looked at; mapping,
                    // unmapping, waiting and discarding count all the same.
                    anariMapFrame(d, f, "channel.color", &w, &h, &t);
                    anariUnmapFrame(d, f, "channel.color");
                    anariFrameReady(d, f, ANARI_WAIT);
                    anariDiscardFrame(d, f);
                  },
                  {{"anariSetParameter", 2},
                   {"anariCommitParameters", 1},
                   {"anariMapFrame", 1},
                   {"anariUnmapFrame", 1},
                   {"anariFrameReady", 1},
                   {"anariDiscardFrame", 1}}},
        CountCase{"ignored calls on null handles",
                  [](ANARIDevice d, ANARIFrame) {
                    // There is no object for these calls to act on, so a count taken only after
                    // the handle has been checked would miss them.
                    anariSetParameter(d, nullptr, "x", ANARI_FLOAT32, &aFloat);
                    anariUnsetParameter(d, nullptr, "x");
                    anariUnsetAllParameters(d, nullptr);
                    anariCommitParameters(d, nullptr);
                    anariRetain(d, nullptr);
                    anariRelease(d, nullptr);
                    anariMapArray(d, nullptr);
                    anariUnmapArray(d, nullptr);
                    uint64_t stride = 0;
                    anariMapParameterArray1D(d, nullptr, "x", ANARI_FLOAT32, 1,
                                             &stride);
                    anariUnmapParameterArray(d, nullptr, "x");
                    int32_t v = 0;
                    anariGetProperty(d, nullptr, "x", ANARI_INT32, &v,
                                     sizeof(v), ANARI_WAIT);
                    // Together with the real render of the test this gives 2 renders, and a total
                    // of 12 + 2 = 14 calls.
                    anariRenderFrame(d, nullptr);
                  },
                  {{"anariSetParameter", 1},
                   {"anariUnsetParameter", 1},
                   {"anariUnsetAllParameters", 1},
                   {"anariCommitParameters", 1},
                   {"anariRetain", 1},
                   {"anariRelease", 1},
                   {"anariMapArray", 1},
                   {"anariUnmapArray", 1},
                   {"anariMapParameterArray1D", 1},
                   {"anariUnmapParameterArray", 1},
                   {"anariGetProperty", 1},
                   {"anariRenderFrame", 1}}}),
    [](const ::testing::TestParamInfo<CountCase> &info) {
      std::string name = info.param.label;
      // GoogleTest accepts only letters, digits and underscores in names, so "only a frame"
      // becomes "only_a_frame". Labels that differ only in spaces or punctuation would end up with
      // the same name. The cast is needed because isalnum is undefined for negative char values.
      for (char &c : name)
        c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

using CallCounting = CaptureReading;

TEST_F(CallCounting, CountsAccumulateOverRenders)
{
  ANARIFrame frame = anariNewFrame(device);
  anariRenderFrame(device, frame);
  // Reading this capture queries the device after its counts were stored, so those queries first
  // show up in the next capture.
  const Counts first = calls(lastCapture(frame)); // two property queries
  anariRenderFrame(device, frame);
  const Counts second = calls(lastCapture(frame));

  // Looks the name up with count because the map is const and operator[] would have to insert.
  EXPECT_EQ(first.count("anariGetProperty"), 0u);
  // The 2 queries are those that read the first capture; the ones that read the second are not in
  // it. With 1 new frame and 2 renders the total is 5.
  EXPECT_EQ(second, (Counts{{"anariGetProperty", 2},
                            {"anariNewFrame", 1},
                            {"anariRenderFrame", 2},
                            {"total", 5}}));
  anariRelease(device, frame);
}

TEST_F(CallCounting, DevicesCountApart)
{
  // Comes from the same library as the fixture's device, so counters kept per library or per
  // process would mix the two.
  ANARIDevice other = anariNewDevice(library, "default");
  ANARIGeometry g = anariNewGeometry(other, "sphere");
  anariRelease(other, g);

  ANARIFrame frame = anariNewFrame(device);
  anariRenderFrame(device, frame);
  // The geometry made and released on the other device must not appear: only the frame and its
  // render do, 2 calls in total.
  EXPECT_EQ(
      calls(lastCapture(frame)),
      (Counts{{"anariNewFrame", 1}, {"anariRenderFrame", 1}, {"total", 2}}));
  anariRelease(device, frame);
  // A device is released by passing it as its own object, here after the geometry made on it has
  // been released.
  anariRelease(other, other);
}

} // namespace
