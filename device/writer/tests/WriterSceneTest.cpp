// Captures of small scenes built through the ANARI API, compared as whole
// texts. Every capture is also read back by the comparison library's parser,
// so a text that a reader cannot split into blocks and entries fails here.

#include "CaptureFixture.h"
#include "CaptureReader.h"
#include "TriangleExample.h"
#include "velcomp/Compare.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Owns the frame that is rendered and the handles a test creates. A test builds a scene through
// the helpers, commits it, calls render() and compares the text; blob() and blobNames() then read
// what the same render stored beside that text.
class WriterScene : public capture_testing::CaptureFixture
{
protected:
  void SetUp() override
  {
    // The base goes first because the frame is created on its device. A failed assertion leaves
    // frame null, which TearDown checks for.
    CaptureFixture::SetUp();
    ASSERT_NE(device, nullptr);
    frame = anariNewFrame(device);
    ASSERT_NE(frame, nullptr);
  }

  // Referrers go before what they refer to, so that each release destroys
  // at most one object instead of a whole chain at once.
  void TearDown() override
  {
    // The frame is kept out of owned so that it can go first: it refers to the world, through
    // which the rest of a scene is reached.
    if (frame)
      anariRelease(device, frame);
    // Tests mostly create an object before whatever refers to it, so walking backwards meets the
    // referrers first.
    for (auto o = owned.rbegin(); o != owned.rend(); ++o)
      anariRelease(device, *o);
    CaptureFixture::TearDown();
  }

  // Hands the application's reference to TearDown and returns the handle with its own type, so a
  // creation call can be wrapped in place. A handle that a test releases itself must not pass
  // through here.
  template <typename T> T keep(T object)
  {
    owned.push_back(object);
    return object;
  }

  void setLimit(uint32_t limit)
  {
    // The limit is a parameter of the device itself, so the device is both the first argument and
    // the object, and the value needs a commit like any other parameter.
    anariSetParameter(device, device, "inlineArrayLimit", ANARI_UINT32, &limit);
    anariCommitParameters(device, device);
  }

  template <typename T>
  void set(ANARIObject o, const char *name, ANARIDataType type, const T &v)
  {
    // ANARI reads the value through an untyped pointer, so T must have the size that type stands
    // for. That is why callers write uint64_t(1) for ANARI_UINT64: a plain 1 would supply four
    // bytes where eight are read.
    anariSetParameter(device, o, name, type, &v);
  }

  void setObject(ANARIObject o, const char *name, ANARIDataType type,
                 ANARIObject value)
  {
    // An object parameter is passed as the address of the handle, here the address of the local
    // copy. A null value therefore still sets the parameter, to a null handle, instead of passing
    // a null pointer.
    anariSetParameter(device, o, name, type, &value);
  }

  void commit(ANARIObject o) { anariCommitParameters(device, o); }

  // A managed array filled through a map and an unmap, as most applications
  // fill them.
  ANARIArray1D array1D(ANARIDataType type, const void *bytes, uint64_t count,
                       size_t elementSize)
  {
    // No application memory is given, so the device allocates the elements itself and the caller's
    // bytes may go away once they are copied.
    ANARIArray1D a =
        keep(anariNewArray1D(device, nullptr, nullptr, nullptr, type, count));
    // An empty array comes with a null source pointer in some tests, and memcpy must not be given
    // one even for zero bytes.
    if (count > 0) {
      void *p = anariMapArray(device, a);
      std::memcpy(p, bytes, count * elementSize);
      anariUnmapArray(device, a);
    }
    return a;
  }

  template <typename T>
  ANARIArray1D array1D(ANARIDataType type, const std::vector<T> &values)
  {
    // One T is taken as one whole element. Data stored as loose components needs the other
    // overload: three floats forming one FLOAT32_VEC3 are passed there with count 1 and element
    // size 12.
    return array1D(type, values.data(), values.size(), sizeof(T));
  }

  ANARIArray1D objectArray(ANARIDataType type,
                           const std::vector<ANARIObject> &handles)
  {
    // The elements are the handles themselves, copied as pointers, so a null in the list stays a
    // null element.
    return array1D(type, handles.data(), handles.size(), sizeof(ANARIObject));
  }

  // A triangle geometry carrying the given arrays, reached from the frame
  // through world, surface array and surface.
  ANARIGeometry sceneWithGeometry(
      const std::vector<std::pair<const char *, ANARIArray>> &arrays,
      ANARIMaterial material = nullptr)
  {
    ANARIGeometry g = keep(anariNewGeometry(device, "triangle"));
    for (const auto &[name, array] : arrays)
      setObject(g, name, ANARI_ARRAY1D, array);
    // Parameters take effect at the commit, so it comes after the loop that sets them. The surface
    // below follows the same order.
    commit(g);
    ANARISurface s = keep(anariNewSurface(device));
    setObject(s, "geometry", ANARI_GEOMETRY, g);
    if (material)
      setObject(s, "material", ANARI_MATERIAL, material);
    commit(s);
    // This also commits the frame, so a caller can render as soon as the function returns.
    placeSurfaces({s});
    return g;
  }

  // Keeps the order of the list, nulls included. The commit of the frame at the end also applies
  // parameters that a test set on the frame beforehand, such as a renderer or a camera.
  void placeSurfaces(const std::vector<ANARIObject> &surfaces)
  {
    ANARIWorld w = keep(anariNewWorld(device));
    setObject(w, "surface", ANARI_ARRAY1D,
              objectArray(ANARI_SURFACE, surfaces));
    commit(w);
    setObject(frame, "world", ANARI_WORLD, w);
    commit(frame);
  }

  std::string render()
  {
    // Starts a new render with each call, and the wait below makes sure it has finished before its
    // capture is read. Two calls in one test therefore compare two separate captures.
    anariRenderFrame(device, frame);
    anariFrameReady(device, frame, ANARI_WAIT);
    uint64_t size = 0;
    EXPECT_TRUE(anariGetProperty(device, frame, "capture.size", ANARI_UINT64,
                                 &size, sizeof(size), ANARI_WAIT));
    if (size == 0)
      return {};
    // The reported size counts the terminating null character, so the buffer takes the full size
    // and the last byte is cut off after the read.
    std::string text(size, '\0');
    EXPECT_TRUE(anariGetProperty(device, frame, "capture", ANARI_STRING,
                                 text.data(), size, ANARI_WAIT));
    text.resize(size - 1);
    expectParseable(text);
    return text;
  }

  // Returns the bytes of a blob of the latest render, or an empty vector when the device does not
  // know the name. The size is asked for first to allocate the buffer; unlike the capture text, a
  // blob has no terminator to remove.
  std::vector<uint8_t> blob(const std::string &name)
  {
    const std::string property = "capture.blob." + name;
    uint64_t size = 0;
    if (!anariGetProperty(device, frame, (property + ".size").c_str(),
                          ANARI_UINT64, &size, sizeof(size), ANARI_WAIT))
      return {};
    std::vector<uint8_t> bytes(size);
    anariGetProperty(device, frame, property.c_str(), ANARI_STRING,
                     bytes.data(), size, ANARI_WAIT);
    return bytes;
  }

  std::string blobNames()
  {
    // Names come back one per line. A name of 16 digits and its line end take 17 bytes, so this
    // buffer has room for 15 of them and the terminator: 15 * 17 + 1 = 256.
    char names[256] = {};
    anariGetProperty(device, frame, "capture.blobs", ANARI_STRING, names,
                     sizeof(names), ANARI_WAIT);
    return names;
  }

  static void expectParseable(const std::string &text)
  {
    anari::velcomp::reader::CaptureReader capture;
    std::string error;
    // The text goes into the failure message because the parser's error alone would not show what
    // the device wrote.
    EXPECT_TRUE(capture.parse(text, error)) << error << "\n" << text;
  }

  // Everything after the calls block: the object blocks and the warnings.
  static std::string body(const std::string &capture)
  {
    // The search for the closing brace starts at the calls block, since the device block before it
    // ends in the same way. Skipping the three characters of that match leaves the blank line that
    // follows, which is why the expected texts start with an empty line. Without a calls block the
    // whole capture is returned, so a comparison fails with the full text in view.
    const size_t calls = capture.find("\ncalls {\n");
    const size_t end =
        calls == std::string::npos ? calls : capture.find("\n}\n", calls);
    return end == std::string::npos ? capture : capture.substr(end + 3);
  }

  // The last capture with its blobs, as the comparison library reads it.
  anari::velcomp::Capture renderCapture()
  {
    anari::velcomp::Capture capture;
    // The render must come before the blobs are read, because they belong to the latest one.
    capture.text = render();
    const std::string names = blobNames();
    // Splits the list at its line ends. Two 16-digit names give begin values of 0, 17 and 34, and
    // 34 is the length, so the last line end does not produce an empty name. A last name without a
    // line end is taken up to the end of the string.
    for (size_t begin = 0; begin < names.size();) {
      const size_t end = names.find('\n', begin);
      const std::string name = names.substr(begin, end - begin);
      capture.blobs[name] = blob(name);
      begin = end == std::string::npos ? names.size() : end + 1;
    }
    return capture;
  }

  // Released separately in TearDown, so it must not be added to owned as well.
  ANARIFrame frame{nullptr};
  // In order of creation, which the reverse release in TearDown depends on.
  std::vector<ANARIObject> owned;
};

// The lines of an inline data list of the decimal numbers first..last.
std::string numberLines(int first, int last)
{
  // The four spaces match the indentation of elements in a data list. Both ends are included, so 0
  // and 63 give the 64 lines of a full inline array.
  std::string out;
  for (int i = first; i <= last; ++i)
    out += "    " + std::to_string(i) + "\n";
  return out;
}

TEST_F(WriterScene, ReproducesTheTriangleCaptureByteForByte)
{
  capture_testing::TriangleExample example;
  example.build(device, frame);
  EXPECT_EQ(render(), capture_testing::triangleExampleCapture);
  const std::vector<uint8_t> bytes = blob(capture_testing::triangleExampleBlob);
  // Fatal on a mismatch, because the memcmp below reads this many bytes from both sides.
  ASSERT_EQ(bytes.size(), sizeof(capture_testing::triangleExamplePoints));
  EXPECT_EQ(std::memcmp(bytes.data(), capture_testing::triangleExamplePoints,
                        bytes.size()),
            0);
  example.release(device);
}

TEST_F(WriterScene, FrameWithoutParametersHasAnEmptyBlock)
{
  const std::string capture = render();
  // A frame on which nothing was set still gets its block, with no entries and no other object
  // after it.
  EXPECT_EQ(body(capture), "\nframe@0 {\n}\n");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix: the
  // format line, a blank line and the opening of the device block.
  EXPECT_EQ(capture.rfind("anari-capture 2\n\ndevice {\n", 0), 0u);
}

TEST_F(WriterScene, WalkOrderSharedObjectsAndNullReferences)
{
  // The expected text fixes the order of the walk: an object's entries come sorted by name, and a
  // referenced object is written in full, with what it refers to, before the next one. So
  // geometry@0 and material@0 stand between the two surfaces.
  ANARIGeometry g = keep(anariNewGeometry(device, "triangle"));
  commit(g);
  ANARIMaterial m = keep(anariNewMaterial(device, "matte"));
  const float color[3] = {1.0f, 0.5f, 0.25f};
  anariSetParameter(device, m, "color", ANARI_FLOAT32_VEC3, color);
  commit(m);
  // Created A then B, reached B then A: numbered by reach.
  ANARISurface a = keep(anariNewSurface(device));
  ANARISurface b = keep(anariNewSurface(device));
  // Both surfaces refer to the same geometry and material, which must appear as one block each,
  // with the second surface repeating only the names.
  for (ANARISurface s : {a, b}) {
    setObject(s, "geometry", ANARI_GEOMETRY, g);
    setObject(s, "material", ANARI_MATERIAL, m);
    commit(s);
  }
  ANARIRenderer r = keep(anariNewRenderer(device, "default"));
  commit(r);
  setObject(frame, "renderer", ANARI_RENDERER, r);
  // A parameter set to a null handle must show up as null instead of being left out. It is set
  // after the renderer but written before it, because entries are sorted.
  setObject(frame, "camera", ANARI_CAMERA, nullptr);
  // Surface b is reached first and becomes surface@0. The null takes up an element, so the
  // dimension is 3, but it uses no number and has no block.
  placeSurfaces({b, nullptr, a});

  EXPECT_EQ(body(render()), R"(
frame@0 {
  camera ANARI_CAMERA null
  renderer ANARI_RENDERER renderer@0
  world ANARI_WORLD world@0
}

renderer@0 "default" {
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (3)
  data [
    surface@0
    null
    surface@1
  ]
}

surface@0 {
  geometry ANARI_GEOMETRY geometry@0
  material ANARI_MATERIAL material@0
}

geometry@0 "triangle" {
}

material@0 "matte" {
  color ANARI_FLOAT32_VEC3 (1, 0.5, 0.25)
}

surface@1 {
  geometry ANARI_GEOMETRY geometry@0
  material ANARI_MATERIAL material@0
}
)");
}

TEST_F(WriterScene, InlineLimitAtItsDefault)
{
  // One element more than the default limit of 64, with each value equal to its index. The same
  // storage serves both sides of the limit: 64 elements stay inline and 65 go to a blob.
  std::vector<uint8_t> values(65);
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = uint8_t(i);
  ANARIArray1D atLimit = array1D(ANARI_UINT8, values.data(), 64, 1);
  ANARIArray1D overLimit = array1D(ANARI_UINT8, values.data(), 65, 1);
  ANARIArray1D empty = array1D(ANARI_UINT32, nullptr, 0, 4);
  // The surface array is reached before the geometry and takes array1d@0, so these three are
  // numbered from 1.
  sceneWithGeometry({{"vertex.attribute0", atLimit},
                     {"vertex.attribute1", overLimit},
                     {"vertex.attribute2", empty}});

  EXPECT_EQ(body(render()), R"(
frame@0 {
  world ANARI_WORLD world@0
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (1)
  data [
    surface@0
  ]
}

surface@0 {
  geometry ANARI_GEOMETRY geometry@0
}

geometry@0 "triangle" {
  vertex.attribute0 ANARI_ARRAY1D array1d@1
  vertex.attribute1 ANARI_ARRAY1D array1d@2
  vertex.attribute2 ANARI_ARRAY1D array1d@3
}

array1d@1 {
  elementType ANARI_UINT8
  dimensions (64)
  data [
)" + numberLines(0, 63) + R"(  ]
}

array1d@2 {
  elementType ANARI_UINT8
  dimensions (65)
  count 65
  min 0
  max 64
  blob 98a7e195c88a19b8
}

array1d@3 {
  elementType ANARI_UINT32
  dimensions (0)
  data [
  ]
}
)");
  // The capture shows only the name and the extremes of the blob, so its contents are checked
  // here. One byte per element lets the vectors be compared directly.
  EXPECT_EQ(blob("98a7e195c88a19b8"), values);
}

TEST_F(WriterScene, InlineLimitZeroSendsEveryNonEmptyNumericArrayToABlob)
{
  // With a limit of 0, one element is already too many (1 > 0), while an empty array still fits (0
  // <= 0) and stays inline. The surface array also stays inline with its one element, because its
  // handles have to be written as object names.
  setLimit(0);
  const std::vector<float> one = {1, 2, 3};
  ANARIArray1D vec3 = array1D(ANARI_FLOAT32_VEC3, one.data(), 1, 12);
  ANARIArray1D empty = array1D(ANARI_FLOAT32, nullptr, 0, 4);
  // The position is listed first, but the names are sorted, so the empty color array is reached
  // first and becomes array1d@1.
  sceneWithGeometry({{"vertex.position", vec3}, {"vertex.color", empty}});

  EXPECT_EQ(body(render()), R"(
frame@0 {
  world ANARI_WORLD world@0
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (1)
  data [
    surface@0
  ]
}

surface@0 {
  geometry ANARI_GEOMETRY geometry@0
}

geometry@0 "triangle" {
  vertex.color ANARI_ARRAY1D array1d@1
  vertex.position ANARI_ARRAY1D array1d@2
}

array1d@1 {
  elementType ANARI_FLOAT32
  dimensions (0)
  data [
  ]
}

array1d@2 {
  elementType ANARI_FLOAT32_VEC3
  dimensions (1)
  count 1
  min (1, 2, 3)
  max (1, 2, 3)
  blob 4f7da173542a0cf6
}
)");
}

TEST_F(WriterScene, BoolAndOpaqueBlobsHaveNoExtremes)
{
  setLimit(0);
  // A bool element takes one byte, so the blob holds exactly the three bytes 1, 0, 1. Like the
  // type codes below, it gets a count but no min and max lines.
  ANARIArray1D flags =
      array1D<uint8_t>(ANARI_BOOL, std::vector<uint8_t>{1, 0, 1});
  ANARIArray1D types = array1D<int32_t>(
      ANARI_DATA_TYPE, std::vector<int32_t>{ANARI_FLOAT32_VEC3, ANARI_FLOAT32});
  sceneWithGeometry(
      {{"vertex.attribute0", flags}, {"vertex.attribute1", types}});

  const std::string text = body(render());
  EXPECT_NE(text.find(R"(
array1d@1 {
  elementType ANARI_BOOL
  dimensions (3)
  count 3
  blob ee301314eae111a8
}

array1d@2 {
  elementType ANARI_DATA_TYPE
  dimensions (2)
  count 2
  blob d44290cef753c990
}
)"),
            std::string::npos)
      << text;
  EXPECT_EQ(blob("ee301314eae111a8"), (std::vector<uint8_t>{1, 0, 1}));
  // Two type codes of four bytes each.
  EXPECT_EQ(blob("d44290cef753c990").size(), 8u);
  // The list is sorted by blob name, not by the order of the arrays: the first name here belongs
  // to array1d@2.
  EXPECT_EQ(blobNames(), "d44290cef753c990\nee301314eae111a8\n");
}

TEST_F(WriterScene, AllNanAndSignedExtremes)
{
  // One more than the default inline limit, as extremes are written only for arrays that go to a
  // blob.
  const std::vector<float> nans(65, std::nanf(""));
  std::vector<int8_t> bytes;
  // Spreads 100 values over the whole signed range with integer division: i = 0 gives -128, i = 1
  // gives -128 + 2 = -126 and i = 99 gives -128 + 255 = 127. An unsigned reading of the bytes
  // would give other extremes.
  for (int i = 0; i < 100; ++i)
    bytes.push_back(int8_t(-128 + (i * 255) / 99));
  sceneWithGeometry({{"vertex.attribute0", array1D(ANARI_FLOAT32, nans)},
                     {"vertex.attribute1", array1D(ANARI_INT8, bytes)}});

  const std::string text = body(render());
  EXPECT_NE(text.find(R"(
array1d@1 {
  elementType ANARI_FLOAT32
  dimensions (65)
  count 65
  min nan
  max nan
  blob 735338b3a7a12158
}

array1d@2 {
  elementType ANARI_INT8
  dimensions (100)
  count 100
  min -128
  max 127
  blob c38bd059a194c4f5
}
)"),
            std::string::npos)
      << text;
}

TEST_F(WriterScene, MappedArrayWarnsOncePerRenderInObjectOrder)
{
  ANARIArray1D index = keep(
      anariNewArray1D(device, nullptr, nullptr, nullptr, ANARI_UINT32_VEC3, 1));
  const uint32_t triangle[3] = {0, 1, 2};
  // The array is deliberately left mapped until the end of the test, so that both renders find it
  // in that state.
  std::memcpy(anariMapArray(device, index), triangle, sizeof(triangle));
  ANARIMaterial m = keep(anariNewMaterial(device, "matte"));
  set(m, "bogus", ANARI_FLOAT32, 1.0f);
  commit(m);
  sceneWithGeometry({{"primitive.index", index}}, m);

  // The warnings follow the order in which the objects were reached: the geometry's array comes
  // before the material, since the surface's geometry entry sorts first. The elements of the
  // mapped array are still written.
  const std::string expected = R"(
frame@0 {
  world ANARI_WORLD world@0
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (1)
  data [
    surface@0
  ]
}

surface@0 {
  geometry ANARI_GEOMETRY geometry@0
  material ANARI_MATERIAL material@0
}

geometry@0 "triangle" {
  primitive.index ANARI_ARRAY1D array1d@1
}

array1d@1 {
  elementType ANARI_UINT32_VEC3
  dimensions (1)
  data [
    (0, 1, 2)
  ]
}

material@0 "matte" {
  bogus ANARI_FLOAT32 1
}

warnings {
  "array1d@1: array is still mapped at render time"
  "material@0: unknown parameter \"bogus\""
}
)";
  EXPECT_EQ(body(render()), expected);
  // A second render must give the same text, which shows that warnings neither pile up from one
  // render to the next nor disappear after being reported once.
  EXPECT_EQ(body(render()), expected);
  // Ends the mapping before TearDown releases the array.
  anariUnmapArray(device, index);
}

TEST_F(WriterScene, EqualArraysShareOneBlob)
{
  setLimit(0);
  // Two separate arrays get the same contents. Each keeps its own block and number, but both
  // blocks must name the same blob.
  const std::vector<float> values = {1, 2};
  sceneWithGeometry({{"vertex.attribute0", array1D(ANARI_FLOAT32, values)},
                     {"vertex.attribute1", array1D(ANARI_FLOAT32, values)}});

  const std::string text = body(render());
  for (const char *id : {"array1d@1", "array1d@2"}) {
    EXPECT_NE(text.find(std::string("\n") + id + R"( {
  elementType ANARI_FLOAT32
  dimensions (2)
  count 2
  min 1
  max 2
  blob 887909f4ed137a17
}
)"),
              std::string::npos)
        << id << "\n"
        << text;
  }
  // The shared blob is listed once, not once per array.
  EXPECT_EQ(blobNames(), "887909f4ed137a17\n");
}

TEST_F(WriterScene, NamesSubtypesAndStringsStayOnTheirLines)
{
  // Written out raw, the line end and closing brace in this subtype would look like the end of a
  // block.
  ANARIGeometry g = keep(anariNewGeometry(device, "tri \"x\"\n}"));
  commit(g);
  ANARIMaterial m = keep(anariNewMaterial(device, "matte"));
  set(m, "two words", ANARI_FLOAT32, 1.0f);
  set(m, "line\nfeed", ANARI_FLOAT32, 2.0f);
  set(m, "", ANARI_FLOAT32, 3.0f);
  set(m, "\"q", ANARI_FLOAT32, 4.0f);
  // For strings the character pointer is passed itself, not its address as in set().
  anariSetParameter(device, m, "alphaMode", ANARI_STRING, "a\tb\"c\\\n");
  // The null entry ends the list. The brace on its own checks that a list element cannot be taken
  // for the end of a block.
  const char *tags[] = {"x y", "}", nullptr};
  anariSetParameter(device, m, "tags", ANARI_STRING_LIST, tags);
  commit(m);
  ANARISurface s = keep(anariNewSurface(device));
  setObject(s, "geometry", ANARI_GEOMETRY, g);
  setObject(s, "material", ANARI_MATERIAL, m);
  commit(s);
  placeSurfaces({s});

  const std::string text = render();
  // Entries are sorted by the raw name, so the empty one comes first and the one starting with a
  // quote comes before alphaMode. Names are quoted only where needed. A space inside a name is
  // written as \x20, which keeps the name a single word, while the space in the value "x y" stays
  // as it is.
  EXPECT_EQ(body(text), R"(
frame@0 {
  world ANARI_WORLD world@0
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (1)
  data [
    surface@0
  ]
}

surface@0 {
  geometry ANARI_GEOMETRY geometry@0
  material ANARI_MATERIAL material@0
}

geometry@0 "tri \"x\"\n}" {
}

material@0 "matte" {
  "" ANARI_FLOAT32 3
  "\"q" ANARI_FLOAT32 4
  alphaMode ANARI_STRING "a\tb\"c\\\n"
  "line\nfeed" ANARI_FLOAT32 2
  tags ANARI_STRING_LIST [
    "x y"
    "}"
  ]
  "two\x20words" ANARI_FLOAT32 1
}

warnings {
  "geometry@0: unknown subtype \"tri \"x\"\n}\""
  "material@0: unknown parameter \"\""
  "material@0: unknown parameter \"\"q\""
  "material@0: unknown parameter \"line\nfeed\""
  "material@0: unknown parameter \"tags\""
  "material@0: unknown parameter \"two words\""
}
)");

  // Each odd name is still one entry of its own, with the written name.
  anari::velcomp::reader::CaptureReader capture;
  std::string error;
  // Fatal, since the lookups below need a parsed capture.
  ASSERT_TRUE(capture.parse(text, error));
  const auto material = capture.find("material@0");
  ASSERT_TRUE(material);
  std::vector<std::string> names;
  for (size_t i = 0; i < material->entryCount(); ++i)
    names.push_back(std::string(material->entry(i).name()));
  // The reader returns names as they are written, with quotes and escapes, so the expected strings
  // are escaped a second time for C++.
  EXPECT_EQ(names, (std::vector<std::string>{"\"\"", "\"\\\"q\"", "alphaMode",
                                             "\"line\\nfeed\"", "tags",
                                             "\"two\\x20words\""}));
}

TEST_F(WriterScene, TwoAndThreeDimensionalArraysInMemoryOrder)
{
  // Each value equals its position in memory, so a transposed or reordered listing of the 3 x 2
  // image would show at once.
  const uint8_t image[6] = {0, 1, 2, 3, 4, 5};
  ANARIArray2D a2 = keep(
      anariNewArray2D(device, nullptr, nullptr, nullptr, ANARI_UINT8, 3, 2));
  std::memcpy(anariMapArray(device, a2), image, sizeof(image));
  anariUnmapArray(device, a2);
  const float volume[4] = {0.5f, -1, 2, 0};
  ANARIArray3D a3 = keep(anariNewArray3D(device, nullptr, nullptr, nullptr,
                                         ANARI_FLOAT32, 1, 2, 2));
  std::memcpy(anariMapArray(device, a3), volume, sizeof(volume));
  anariUnmapArray(device, a3);

  ANARISampler s2 = keep(anariNewSampler(device, "image2D"));
  setObject(s2, "image", ANARI_ARRAY2D, a2);
  commit(s2);
  ANARISampler s3 = keep(anariNewSampler(device, "image3D"));
  setObject(s3, "image", ANARI_ARRAY3D, a3);
  commit(s3);
  ANARIMaterial m = keep(anariNewMaterial(device, "matte"));
  // Entries are visited by name, color before opacity, which makes the 2D sampler sampler@0. Its
  // array is written before sampler@1, as the walk finishes one reference before it starts the
  // next.
  setObject(m, "color", ANARI_SAMPLER, s2);
  setObject(m, "opacity", ANARI_SAMPLER, s3);
  commit(m);
  // The geometry needs no arrays here; it only completes the surface that carries the material.
  sceneWithGeometry({}, m);

  const std::string text = body(render());
  EXPECT_NE(text.find(R"(
material@0 "matte" {
  color ANARI_SAMPLER sampler@0
  opacity ANARI_SAMPLER sampler@1
}

sampler@0 "image2D" {
  image ANARI_ARRAY2D array2d@0
}

array2d@0 {
  elementType ANARI_UINT8
  dimensions (3, 2)
  data [
    0
    1
    2
    3
    4
    5
  ]
}

sampler@1 "image3D" {
  image ANARI_ARRAY3D array3d@0
}

array3d@0 {
  elementType ANARI_FLOAT32
  dimensions (1, 2, 2)
  data [
    0.5
    -1
    2
    0
  ]
}
)"),
            std::string::npos)
      << text;
}

TEST_F(WriterScene, ActiveRangesOfNumericAndObjectArrays)
{
  // With begin 1 and end 3 the range covers elements 1 and 2, so the capture shows 20 and 30 and a
  // dimension of 2, not 4.
  ANARIArray1D numbers =
      array1D<uint32_t>(ANARI_UINT32, std::vector<uint32_t>{10, 20, 30, 40});
  set(numbers, "begin", ANARI_UINT64, uint64_t(1));
  set(numbers, "end", ANARI_UINT64, uint64_t(3));
  commit(numbers);
  ANARIGeometry g = keep(anariNewGeometry(device, "triangle"));
  setObject(g, "vertex.attribute0", ANARI_ARRAY1D, numbers);
  commit(g);
  // Lies before the start of the range below, so the walk must not reach it. If it did, it would
  // take the name surface@0, which the expected text gives to the inside surface.
  ANARISurface outside = keep(anariNewSurface(device));
  ANARISurface inside = keep(anariNewSurface(device));
  setObject(inside, "geometry", ANARI_GEOMETRY, g);
  commit(inside);
  // This array is needed again for the refill below, so the world is built by hand instead of
  // through placeSurfaces(). With begin 1 and no end, the range runs to the last element and has
  // two entries.
  ANARIArray1D surfaces =
      objectArray(ANARI_SURFACE, {outside, nullptr, inside});
  set(surfaces, "begin", ANARI_UINT64, uint64_t(1));
  commit(surfaces);
  ANARIWorld w = keep(anariNewWorld(device));
  setObject(w, "surface", ANARI_ARRAY1D, surfaces);
  commit(w);
  setObject(frame, "world", ANARI_WORLD, w);
  commit(frame);

  const std::string expected = R"(
frame@0 {
  world ANARI_WORLD world@0
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (2)
  data [
    null
    surface@0
  ]
}

surface@0 {
  geometry ANARI_GEOMETRY geometry@0
}

geometry@0 "triangle" {
  vertex.attribute0 ANARI_ARRAY1D array1d@1
}

array1d@1 {
  elementType ANARI_UINT32
  dimensions (2)
  data [
    20
    30
  ]
}
)";
  EXPECT_EQ(body(render()), expected);

  // Refilled after the range took effect: helium now copies only the range
  // into its own handle list, which a reader must not offset again.
  std::vector<ANARIObject> refill = {outside, nullptr, inside};
  std::memcpy(anariMapArray(device, surfaces), refill.data(),
              refill.size() * sizeof(ANARIObject));
  anariUnmapArray(device, surfaces);
  // The refill wrote the same handles, so the text must not change. Applying begin a second time
  // would drop the null and start at the wrong element.
  EXPECT_EQ(body(render()), expected);
}

TEST_F(WriterScene, ReleasedArraysKeepTheirElements)
{
  ANARISurface s = keep(anariNewSurface(device));
  commit(s);
  // Shared memory that the application gives up together with the handle.
  std::vector<ANARIObject> handles = {nullptr, s, nullptr};
  // Not passed to keep(), because the test releases this handle itself; TearDown would release it
  // a second time. The same holds for the numbers array below.
  ANARIArray1D surfaces = anariNewArray1D(device, handles.data(), nullptr,
                                          nullptr, ANARI_SURFACE, 3);
  std::vector<float> values = {1.5f, 2.5f};
  ANARIArray1D numbers = anariNewArray1D(device, values.data(), nullptr,
                                         nullptr, ANARI_FLOAT32, 2);
  ANARIWorld w = keep(anariNewWorld(device));
  setObject(w, "surface", ANARI_ARRAY1D, surfaces);
  setObject(w, "bogus", ANARI_ARRAY1D, numbers);
  commit(w);
  setObject(frame, "world", ANARI_WORLD, w);
  commit(frame);
  // The world still refers to both arrays after the application's references are gone, so they
  // have to stay readable for the render.
  anariRelease(device, surfaces);
  anariRelease(device, numbers);
  // Overwrites the application's memory in place, since assigning the same number of elements
  // needs no new storage. A device still reading that memory would write nulls and zeros instead
  // of the expected elements.
  handles.assign(3, nullptr);
  values.assign(2, 0.0f);

  EXPECT_EQ(body(render()), R"(
frame@0 {
  world ANARI_WORLD world@0
}

world@0 {
  bogus ANARI_ARRAY1D array1d@0
  surface ANARI_ARRAY1D array1d@1
}

array1d@0 {
  elementType ANARI_FLOAT32
  dimensions (2)
  data [
    1.5
    2.5
  ]
}

array1d@1 {
  elementType ANARI_SURFACE
  dimensions (3)
  data [
    null
    surface@0
    null
  ]
}

surface@0 {
}

warnings {
  "world@0: unknown parameter \"bogus\""
}
)");
}

// SDK 0.17 privatizes a released shared 1D array by copying size() elements
// from the start of the application's memory, so its copy lacks the range;
// the device keeps its own copy, and the capture shows the range itself,
// the same whichever SDK the device was built on.
TEST_F(WriterScene, ReleasedArrayWithARangeKeepsItsRange)
{
  std::vector<uint32_t> values = {10, 20, 30, 40};
  // Shares the memory of values, which must stay valid until the release below. The handle is not
  // kept, since the test gives it up itself.
  ANARIArray1D numbers =
      anariNewArray1D(device, values.data(), nullptr, nullptr, ANARI_UINT32, 4);
  set(numbers, "begin", ANARI_UINT64, uint64_t(1));
  set(numbers, "end", ANARI_UINT64, uint64_t(3));
  commit(numbers);
  ANARIWorld w = keep(anariNewWorld(device));
  setObject(w, "bogus", ANARI_ARRAY1D, numbers);
  commit(w);
  setObject(frame, "world", ANARI_WORLD, w);
  commit(frame);
  render(); // applies the range before the release
  anariRelease(device, numbers);
  // Clears the shared memory, so 20 and 30 can come only from a copy the device made.
  values.assign(4, 0);

  EXPECT_NE(body(render()).find(R"(
array1d@0 {
  elementType ANARI_UINT32
  dimensions (2)
  data [
    20
    30
  ]
}
)"),
            std::string::npos);
}

// The walk keeps its own stack: a chain as long as an application cares to
// build must not exhaust the thread's.
TEST_F(WriterScene, LongChainOfReferences)
{
  const int length = 100000;
  ANARIMaterial next = nullptr;
  // Builds the chain from its tail: each new material refers to the one before it. The last one
  // created is the head and is reached first as material@0, while the first one created becomes
  // material@99999 and has no next entry.
  for (int i = 0; i < length; ++i) {
    ANARIMaterial m = keep(anariNewMaterial(device, "matte"));
    if (next)
      setObject(m, "next", ANARI_MATERIAL, next);
    commit(m);
    next = m;
  }
  ANARISurface s = keep(anariNewSurface(device));
  setObject(s, "material", ANARI_MATERIAL, next);
  commit(s);
  placeSurfaces({s});

  const std::string text = render();
  // Checking the two ends is enough to show that the walk went the whole way, and avoids an
  // expected text of 100000 blocks.
  EXPECT_NE(text.find("\nmaterial@99999 \"matte\" {\n}\n"), std::string::npos);
  EXPECT_NE(text.find("\nmaterial@0 \"matte\" {\n  next ANARI_MATERIAL "
                      "material@1\n}\n"),
            std::string::npos);
}

// Arrays of every kind the device writes compare with themselves, and their
// changes are found: type codes and pointers in blobs, and 2D and 3D arrays
// of objects, whose handles the device does not follow.
TEST_F(WriterScene, EveryArrayKindComparesWithItself)
{
  setLimit(0);
  // Kept in a variable because a single code is changed further down and the array is filled again
  // from it.
  std::vector<int32_t> codes(65, ANARI_FLOAT32_VEC3);
  ANARIArray1D types = array1D<int32_t>(ANARI_DATA_TYPE, codes);
  // Only the addresses of these integers matter; the array holds pointers, and their targets are
  // never set to anything else.
  int dummy[3] = {};
  ANARIArray1D pointers = array1D<void *>(
      ANARI_VOID_POINTER, std::vector<void *>{&dummy[0], &dummy[1], &dummy[2]});
  ANARIGeometry parts[2] = {keep(anariNewGeometry(device, "sphere")),
                            keep(anariNewGeometry(device, "sphere"))};
  // Two elements as 2 x 1, and below as 1 x 1 x 2, so the same pair of handles fills both arrays.
  ANARIArray2D grid = keep(
      anariNewArray2D(device, nullptr, nullptr, nullptr, ANARI_GEOMETRY, 2, 1));
  std::memcpy(anariMapArray(device, grid), parts, sizeof(parts));
  anariUnmapArray(device, grid);
  ANARIArray3D block = keep(anariNewArray3D(device, nullptr, nullptr, nullptr,
                                            ANARI_GEOMETRY, 1, 1, 2));
  std::memcpy(anariMapArray(device, block), parts, sizeof(parts));
  anariUnmapArray(device, block);
  sceneWithGeometry({{"vertex.attribute0", types},
                     {"vertex.attribute1", pointers},
                     {"vertex.attribute2", grid},
                     {"vertex.attribute3", block}});

  const anari::velcomp::Capture first = renderCapture();
  // Handles in 2D and 3D arrays are written as a placeholder for each element, not as object
  // names.
  EXPECT_NE(first.text.find("  data [\n    <opaque>\n    <opaque>\n  ]\n"),
            std::string::npos)
      << first.text;
  anari::velcomp::DiffOptions options;
  options.compareCalls = false; // the second render changes the counts
  // A capture compared with itself must give no difference, including for the pointer blob and the
  // placeholders.
  EXPECT_EQ(anari::velcomp::diffCaptures(first, first, options).report(),
            "the captures match\n");

  // The one change that the second comparison is expected to report, at index 3 of the type codes.
  codes[3] = ANARI_FLOAT32;
  std::memcpy(anariMapArray(device, types), codes.data(), codes.size() * 4);
  anariUnmapArray(device, types);
  // A second array that lives at the same time as the first, so its addresses are certain to
  // differ and the pointer blob gets new bytes.
  const int otherDummy[3] = {};
  const void *otherPointers[3] = {&otherDummy[0], &otherDummy[1],
                                  &otherDummy[2]};
  std::memcpy(anariMapArray(device, pointers), otherPointers,
              sizeof(otherPointers));
  anariUnmapArray(device, pointers);
  const anari::velcomp::Capture second = renderCapture();
  // The report must hold the changed type code and nothing else, although the pointers changed
  // too: addresses that differ between two captures do not count as a difference. The path names
  // the array by how it is reached from the world, not by its number in the capture.
  EXPECT_EQ(anari::velcomp::diffCaptures(first, second, options).report(),
            "world.surface[0].geometry.vertex.attribute0[3]: expected " +
                std::to_string(int(ANARI_FLOAT32_VEC3)) + ", got " +
                std::to_string(int(ANARI_FLOAT32)) + "\n1 difference\n");
}

} // namespace
