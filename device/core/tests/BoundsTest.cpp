// The "bounds" property of geometries, surfaces, groups, instances and
// worlds, which applications ask for to place their cameras.

#include "CaptureFixture.h"

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Box = std::array<float, 6>;

// Builds small scenes through the public API and compares the answered box, lowest corner first
// and highest corner second, with one worked out by hand. The helpers record the handles they make
// in one list, so calls can be nested freely and TearDown gives everything back. Table cases
// return an object that the shared test commits and then asks; two further tests cover when a
// commit takes effect and which queries stay unanswered. Children are committed on the way up,
// from geometry to surface to group.
class Bounds : public capture_testing::CaptureFixture
{
protected:
  void TearDown() override
  {
    // The releases go through the device, so they come before the base class's own TearDown.
    for (ANARIObject o : owned)
      anariRelease(device, o);
    CaptureFixture::TearDown();
  }

  // Hands the test's reference to TearDown and returns the handle in its own type. A handle may be
  // kept only once, since each entry in the list is released.
  template <typename T> T keep(T o)
  {
    owned.push_back(o);
    return o;
  }

  // The number of values has to be a multiple of perElement, because the division rounds down
  // while the copy takes all of them. Nine floats at three per element make 3 elements and 36
  // copied bytes.
  ANARIArray1D floats(ANARIDataType type, const std::vector<float> &values,
                      size_t perElement)
  {
    const size_t n = values.size() / perElement;
    // With no application memory the device allocates the array, and mapping it is the way to fill
    // it.
    ANARIArray1D a =
        keep(anariNewArray1D(device, nullptr, nullptr, nullptr, type, n));
    std::memcpy(anariMapArray(device, a), values.data(),
                values.size() * sizeof(float));
    anariUnmapArray(device, a);
    return a;
  }

  ANARIArray1D objects(ANARIDataType type, const std::vector<ANARIObject> &os)
  {
    ANARIArray1D a = keep(
        anariNewArray1D(device, nullptr, nullptr, nullptr, type, os.size()));
    std::memcpy(anariMapArray(device, a), os.data(),
                os.size() * sizeof(ANARIObject));
    anariUnmapArray(device, a);
    return a;
  }

  void setArray(ANARIObject o, const char *name, ANARIArray1D a)
  {
    anariSetParameter(device, o, name, ANARI_ARRAY1D, &a);
  }

  // Left uncommitted, so that a case can still add radii before the commit.
  ANARIGeometry geometry(const char *subtype, const std::vector<float> &xyz)
  {
    ANARIGeometry g = keep(anariNewGeometry(device, subtype));
    setArray(g, "vertex.position", floats(ANARI_FLOAT32_VEC3, xyz, 3));
    return g;
  }

  ANARISurface surface(ANARIGeometry g)
  {
    // Commits the geometry too, so its parameters have to be set before this call; later ones
    // would stay staged.
    anariCommitParameters(device, g);
    ANARISurface s = keep(anariNewSurface(device));
    anariSetParameter(device, s, "geometry", ANARI_GEOMETRY, &g);
    anariCommitParameters(device, s);
    return s;
  }

  ANARIGroup group(const std::vector<ANARIObject> &surfaces)
  {
    ANARIGroup g = keep(anariNewGroup(device));
    setArray(g, "surface", objects(ANARI_SURFACE, surfaces));
    anariCommitParameters(device, g);
    return g;
  }

  // Answered or not, and the box.
  std::pair<bool, Box> bounds(ANARIObject o, ANARIWaitMask wait = ANARI_WAIT)
  {
    // Zeroed, so an unanswered query returns a box with defined values.
    Box box{};
    const int answered = anariGetProperty(
        device, o, "bounds", ANARI_FLOAT32_BOX3, box.data(), sizeof(box), wait);
    return {answered != 0, box};
  }

  std::vector<ANARIObject> owned;
};

// Its box runs from (-1, 0, 0) to (1, 2, 5): each axis takes its extremes from different vertices,
// so no single vertex gives a corner of the box.
const std::vector<float> triangle = {0, 0, 0, 1, 2, 3, -1, 0, 5};

struct BoundsCase
{
  // Becomes the test's name unchanged, so it has to be unique and made of letters and digits only.
  const char *label;
  // Builds the scene and returns the object to ask.
  std::function<ANARIObject(class BoundsTable &)> build;
  Box expected;
};

// GoogleTest finds this by its name and prints the label where it would otherwise dump the bytes
// of the struct.
void PrintTo(const BoundsCase &c, std::ostream *out)
{
  *out << c.label;
}

// The build functions are lambdas outside the class and cannot reach the fixture's protected
// members, so this class offers them publicly.
class BoundsTable : public Bounds,
                    public ::testing::WithParamInterface<BoundsCase>
{
public:
  using Bounds::geometry;
  using Bounds::group;
  using Bounds::surface;

  ANARIDevice dev() const { return device; }
  ANARIArray1D floatArray(const std::vector<float> &v)
  {
    return floats(ANARI_FLOAT32, v, 1);
  }
  void set(ANARIObject o, const char *name, ANARIArray1D a)
  {
    setArray(o, name, a);
  }
  template <typename T> T own(T o) { return keep(o); }
  ANARIArray1D objectArray(ANARIDataType t, const std::vector<ANARIObject> &os)
  {
    return objects(t, os);
  }
  // A transform instance of a group holding the triangle, not committed.
  ANARIInstance triangleInstance()
  {
    ANARIGroup g = group({surface(geometry("triangle", triangle))});
    ANARIInstance i = keep(anariNewInstance(device, "transform"));
    anariSetParameter(device, i, "group", ANARI_GROUP, &g);
    return i;
  }
};

TEST_P(BoundsTable, IsTheExtentOfTheCommittedContent)
{
  ANARIObject o = GetParam().build(*this);
  // Most cases return their object with parameters still staged; for a surface or group that is
  // already committed this is just one more commit.
  anariCommitParameters(device, o);
  const auto [answered, box] = bounds(o);
  ASSERT_TRUE(answered);
  // Exact comparison works because the inputs and results are small whole numbers or binary
  // fractions such as 0.5, which floats hold without rounding.
  EXPECT_EQ(box, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    , BoundsTable,
    ::testing::Values(
        BoundsCase{"triangleVertices",
                   [](BoundsTable &t) -> ANARIObject {
                     return t.geometry("triangle", triangle);
                   },
                   {-1, 0, 0, 1, 2, 5}},
        BoundsCase{"sphereRadius",
                   [](BoundsTable &t) -> ANARIObject {
                     // Centres at x = 0 and x = 2, widened by 0.5, give -0.5 to 2.5 in x and -0.5
                     // to 0.5 in y and z.
                     ANARIGeometry g = t.geometry("sphere", {0, 0, 0, 2, 0, 0});
                     const float r = 0.5f;
                     anariSetParameter(t.dev(), g, "radius", ANARI_FLOAT32, &r);
                     return g;
                   },
                   {-0.5f, -0.5f, -0.5f, 2.5f, 0.5f, 0.5f}},
        BoundsCase{"sphereDefaultRadius",
                   [](BoundsTable &t) -> ANARIObject {
                     // No radius is set, and the expected box is widened by 1 on each side: x runs
                     // from 0 - 1 to 2 + 1.
                     return t.geometry("sphere", {0, 0, 0, 2, 0, 0});
                   },
                   {-1, -1, -1, 3, 1, 1}},
        BoundsCase{"spherePerVertexRadius",
                   [](BoundsTable &t) -> ANARIObject {
                     ANARIGeometry g = t.geometry("sphere", {0, 0, 0, 2, 0, 0});
                     // The spheres span -1 to 1 and 0 to 4 in x, together -1 to 4; y and z follow
                     // the larger radius, 2.
                     t.set(g, "vertex.radius", t.floatArray({1, 2}));
                     return g;
                   },
                   {-1, -2, -2, 4, 2, 2}},
        BoundsCase{
            "cylinderWidestPrimitiveRadius",
            [](BoundsTable &t) -> ANARIObject {
              ANARIGeometry g = t.geometry("cylinder", {0, 0, 0, 0, 0, 4});
              // The two positions make one cylinder, yet both radii count: the wider, 0.5, pads
              // the box on all axes, also past the ends, so z runs from -0.5 to 4.5.
              t.set(g, "primitive.radius", t.floatArray({0.25f, 0.5f}));
              return g;
            },
            {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 4.5f}},
        BoundsCase{"activeRangeOnly",
                   [](BoundsTable &t) -> ANARIObject {
                     ANARIGeometry g =
                         t.own(anariNewGeometry(t.dev(), "triangle"));
                     // The first of the four points lies far outside the triangle. Starting at
                     // element 1 leaves it out; were the range ignored, the upper corner would be
                     // (100, 100, 100).
                     std::vector<float> xyz = {100, 100, 100};
                     xyz.insert(xyz.end(), triangle.begin(), triangle.end());
                     ANARIArray1D a =
                         t.own(anariNewArray1D(t.dev(), nullptr, nullptr,
                                               nullptr, ANARI_FLOAT32_VEC3, 4));
                     std::memcpy(anariMapArray(t.dev(), a), xyz.data(),
                                 xyz.size() * sizeof(float));
                     anariUnmapArray(t.dev(), a);
                     const uint64_t begin = 1;
                     anariSetParameter(t.dev(), a, "begin", ANARI_UINT64,
                                       &begin);
                     // The range is a parameter of the array itself, so the array needs its own
                     // commit.
                     anariCommitParameters(t.dev(), a);
                     t.set(g, "vertex.position", a);
                     return g;
                   },
                   {-1, 0, 0, 1, 2, 5}},
        BoundsCase{"surfaceOfItsGeometry",
                   [](BoundsTable &t) -> ANARIObject {
                     return t.surface(t.geometry("triangle", triangle));
                   },
                   {-1, 0, 0, 1, 2, 5}},
        BoundsCase{"groupOfItsSurfaces",
                   [](BoundsTable &t) -> ANARIObject {
                     // The second geometry repeats the point (3, 3, 3), which raises the upper
                     // corner in x and y while z keeps the triangle's 5.
                     return t.group(
                         {t.surface(t.geometry("triangle", triangle)),
                          t.surface(t.geometry("triangle", {3, 3, 3}))});
                   },
                   {-1, 0, 0, 3, 3, 5}},
        BoundsCase{"instanceTransformsItsGroup",
                   [](BoundsTable &t) -> ANARIObject {
                     ANARIInstance i = t.triangleInstance();
                     // Scales by 2, then moves by (10, 0, 0); column-major.
                     const float m[16] = {2, 0, 0, 0, 0,  2, 0, 0,
                                          0, 0, 2, 0, 10, 0, 0, 1};
                     // In x, -1 becomes -2 + 10 = 8 and 1 becomes 2 + 10 = 12; y and z only
                     // double, to 4 and 10.
                     anariSetParameter(t.dev(), i, "transform",
                                       ANARI_FLOAT32_MAT4, m);
                     return i;
                   },
                   {8, 0, 0, 12, 4, 10}},
        BoundsCase{"worldOfInstancesAndSurfaces",
                   [](BoundsTable &t) -> ANARIObject {
                     ANARIInstance i = t.triangleInstance();
                     anariCommitParameters(t.dev(), i);
                     ANARIWorld w = t.own(anariNewWorld(t.dev()));
                     t.set(w, "instance", t.objectArray(ANARI_INSTANCE, {i}));
                     // The point at x = -4 sets the lower corner and the instance sets the upper
                     // one, so leaving out either list changes the box. The instance has no
                     // transform and keeps the triangle's place.
                     t.set(w, "surface",
                           t.objectArray(ANARI_SURFACE,
                                         {t.surface(t.geometry("triangle",
                                                               {-4, 0, 0}))}));
                     return w;
                   },
                   {-4, 0, 0, 1, 2, 5}}),
    [](const ::testing::TestParamInfo<BoundsCase> &info) {
      return std::string(info.param.label);
    });

TEST_F(Bounds, FollowCommitsAsTheWaitFlagSays)
{
  ANARIGeometry g = geometry("triangle", triangle);
  anariCommitParameters(device, g);
  // Without waiting, the commit has not been applied yet: nothing to measure.
  EXPECT_FALSE(bounds(g, ANARI_NO_WAIT).first);
  EXPECT_EQ(bounds(g, ANARI_WAIT),
            std::make_pair(true, Box{-1, 0, 0, 1, 2, 5}));

  // Waiting applies commits that are pending, not parameters that are merely set, so the old box
  // has to come back first.
  setArray(g, "vertex.position", floats(ANARI_FLOAT32_VEC3, {7, 8, 9}, 3));
  EXPECT_EQ(bounds(g).second, (Box{-1, 0, 0, 1, 2, 5})); // not committed
  anariCommitParameters(device, g);
  EXPECT_EQ(bounds(g).second, (Box{7, 8, 9, 7, 8, 9}));
}

TEST_F(Bounds, WithoutMeasurableContentNothingIsAnswered)
{
  ANARIWorld empty = keep(anariNewWorld(device));
  ANARIGeometry noPositions = keep(anariNewGeometry(device, "triangle"));
  ANARIInstance noGroup = keep(anariNewInstance(device, "transform"));
  ANARISurface noGeometry = keep(anariNewSurface(device));
  for (ANARIObject o : {ANARIObject(empty), ANARIObject(noPositions),
                        ANARIObject(noGroup), ANARIObject(noGeometry)}) {
    anariCommitParameters(device, o);
    Box box;
    // A marker value: finding 42 afterwards shows that the failed query did not write to the box's
    // first element.
    box.fill(42);
    EXPECT_EQ(anariGetProperty(device, o, "bounds", ANARI_FLOAT32_BOX3,
                               box.data(), sizeof(box), ANARI_WAIT),
              0);
    EXPECT_EQ(box[0], 42);
  }
  // Another type or a smaller destination is not answered either.
  ANARIGeometry g = geometry("triangle", triangle);
  anariCommitParameters(device, g);
  // Three floats are 12 bytes, half of the 24 that a box takes.
  float small[3];
  EXPECT_EQ(anariGetProperty(device, g, "bounds", ANARI_FLOAT32_BOX3, small,
                             sizeof(small), ANARI_WAIT),
            0);
  // Large enough for six doubles, so only the type asked for can be the reason for the refusal.
  double wide[6];
  EXPECT_EQ(anariGetProperty(device, g, "bounds", ANARI_FLOAT64_BOX3, wide,
                             sizeof(wide), ANARI_WAIT),
            0);
}

} // namespace
