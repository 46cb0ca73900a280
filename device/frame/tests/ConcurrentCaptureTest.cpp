// A capture large enough that its object blocks are written on several
// threads must be the text a single walk writes: blocks in reach order,
// references by the right IDs, warnings in the order of their objects.

#include "CaptureFixture.h"

#include <string>
#include <vector>

namespace {

// Builds one large scene and compares its capture, byte for byte, with text assembled by hand in
// the same loop order. Handles passed through keep() are collected in owned, which serves both for
// releasing them in TearDown() and for finding the previous geometry while the scene is built.
class ConcurrentCapture : public capture_testing::CaptureFixture
{
protected:
  void TearDown() override
  {
    // Goes backwards so that the frame, world and array go before the surfaces and geometries they
    // refer to, and runs before the base teardown because each release still needs the device.
    for (auto o = owned.rbegin(); o != owned.rend(); ++o)
      anariRelease(device, *o);
    CaptureFixture::TearDown();
  }

  // Returns the handle with its own type, although owned stores it as a plain ANARIObject, so the
  // result can go straight into typed variables.
  template <typename T> T keep(T object)
  {
    owned.push_back(object);
    return object;
  }

  std::string capture(ANARIFrame frame)
  {
    anariRenderFrame(device, frame);
    anariFrameReady(device, frame, ANARI_WAIT);
    // Stays 0 if the query delivers nothing; the text is then empty and the check before
    // pop_back() matters, since pop_back() on an empty string is undefined.
    uint64_t size = 0;
    anariGetProperty(device, frame, "capture.size", ANARI_UINT64, &size,
                     sizeof(size), ANARI_WAIT);
    std::string text(size, '\0');
    anariGetProperty(device, frame, "capture", ANARI_STRING, text.data(), size,
                     ANARI_WAIT);
    // The reported size counts the terminating null, which would otherwise remain as a last
    // character and break the comparison.
    if (!text.empty())
      text.pop_back();
    return text;
  }

  std::vector<ANARIObject> owned;
};

TEST_F(ConcurrentCapture, BlocksWrittenInPiecesReadAsOneWalk)
{
  // Three objects per surface: far more than one thread writes alone.
  constexpr int surfaces = 40000;
  // Marks i = 0, 997, 1994 and so on up to 39880, so 41 geometries carry the unknown parameter,
  // spread over the whole text.
  constexpr int unknownEvery = 997;
  std::vector<ANARISurface> list;
  for (int i = 0; i < surfaces; ++i) {
    ANARIGeometry g = keep(anariNewGeometry(device, "sphere"));
    // Halves of this size are exact in a float, so the expected text can append ".5" to the
    // integer.
    const float radius = float(i) + 0.5f; // written as i.5
    anariSetParameter(device, g, "radius", ANARI_FLOAT32, &radius);
    if (i % unknownEvery == 0)
      anariSetParameter(device, g, "bogus", ANARI_INT32, &i);
    anariCommitParameters(device, g);
    ANARISurface s = keep(anariNewSurface(device));
    anariSetParameter(device, s, "geometry", ANARI_GEOMETRY, &g);
    // Every surface after the first also names the previous geometry, a
    // reference to an object numbered long before.
    if (i > 0) {
      // Each pass keeps a geometry and then a surface, so owned holds 2i + 2 handles here and the
      // fourth from the end is geometry i - 1. For i = 1 that is owned[0]. Keeping another object
      // inside the loop would shift this index.
      ANARIObject previous = owned[owned.size() - 4];
      anariSetParameter(device, s, "material", ANARI_GEOMETRY, &previous);
    }
    anariCommitParameters(device, s);
    list.push_back(s);
  }
  // The array is created over the vector's own memory, so list must not grow or go away while the
  // captures read it.
  ANARIArray1D array = keep(anariNewArray1D(
      device, list.data(), nullptr, nullptr, ANARI_SURFACE, list.size()));
  ANARIWorld world = keep(anariNewWorld(device));
  anariSetParameter(device, world, "surface", ANARI_ARRAY1D, &array);
  anariCommitParameters(device, world);
  ANARIFrame frame = keep(anariNewFrame(device));
  anariSetParameter(device, frame, "world", ANARI_WORLD, &world);
  anariCommitParameters(device, frame);

  std::string expected = "\nframe@0 {\n  world ANARI_WORLD world@0\n}\n"
                         "\nworld@0 {\n  surface ANARI_ARRAY1D array1d@0\n}\n"
                         "\narray1d@0 {\n  elementType ANARI_SURFACE\n"
                         "  dimensions (" +
                         std::to_string(surfaces) + ")\n  data [\n";
  // The array block names all surfaces before the first surface block appears.
  for (int i = 0; i < surfaces; ++i)
    expected += "    surface@" + std::to_string(i) + "\n";
  expected += "  ]\n}\n";
  std::string warnings;
  for (int i = 0; i < surfaces; ++i) {
    const std::string n = std::to_string(i);
    // Blocks go depth first: each surface is followed by the geometry it reaches first. The
    // geometry named as material already had its block under the previous surface, so it appears
    // here as a reference and gets no second block.
    expected +=
        "\nsurface@" + n + " {\n  geometry ANARI_GEOMETRY geometry@" + n + "\n";
    if (i > 0) {
      expected +=
          "  material ANARI_GEOMETRY geometry@" + std::to_string(i - 1) + "\n";
      warnings += "  \"surface@" + n +
                  ": parameter \\\"material\\\" has type ANARI_GEOMETRY, "
                  "expected ANARI_MATERIAL\"\n";
    }
    expected += "}\n\ngeometry@" + n + " \"sphere\" {\n";
    // Entries stand in name order, not in the order they were set: "bogus" precedes "radius"
    // although it was set after it. For i = 997 the surface's material warning is appended before
    // this one, matching the block order.
    if (i % unknownEvery == 0) {
      expected += "  bogus ANARI_INT32 " + n + "\n";
      warnings += "  \"geometry@" + n + ": unknown parameter \\\"bogus\\\"\"\n";
    }
    expected += "  radius ANARI_FLOAT32 " + n + ".5\n}\n";
  }
  expected += "\nwarnings {\n" + warnings + "}\n";

  // The second render must give the same text again, with IDs and warnings starting over.
  for (int render = 0; render < 2; ++render) {
    const std::string text = capture(frame);
    // Whatever precedes the frame block is left out of the comparison.
    const size_t start = text.find("\nframe@0 {\n");
    ASSERT_NE(start, std::string::npos);
    const std::string got = text.substr(start);
    if (got != expected) {
      // Finds the first differing byte, or the shorter length when one text is a prefix of the
      // other. Only a window around it is printed, as the texts are huge: a difference at byte
      // 1000 shows bytes 800 to 1199, one at byte 150 starts from 0.
      size_t at = 0;
      while (at < got.size() && at < expected.size() && got[at] == expected[at])
        ++at;
      FAIL() << "render " << render << " differs at byte " << at << ": got\n"
             << got.substr(at > 200 ? at - 200 : 0, 400) << "\nexpected\n"
             << expected.substr(at > 200 ? at - 200 : 0, 400);
    }
  }
}

} // namespace
