// Every road by which two floats are compared gives the verdict of
// floatsMatch: the block checks of blobs (both copies of their loops), blob,
// inline and mixed arrays, float parameters, and the candidate search and
// trials of unordered arrays. Pairs are drawn at random from special values
// (infinities, NaN, signed zeros, denormals, the largest finite values and
// their neighbours) and ordinary ones, mostly close to each other, under
// random absolute, relative and ulps tolerances, given as options or as a
// path rule.

#include "CaptureFixtures.h"
#include "FloatBlocks.h"
#include "FloatTolerance.h"
#include "ToleranceCandidates.h"

#include "capture_text/FloatText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
using anari::velcomp::floatsMatch;
using anari::velcomp::parseFloat;
using anari::velcomp::PathTolerance;
using anari::velcomp::ulpStep;
using capture_text::formatFloat;

struct Precision
{
  bool isDouble;
  const char *type; // the element type of one component
};

const Precision kPrecisions[] = {{false, "ANARI_FLOAT32"},
                                 {true, "ANARI_FLOAT64"}};

template <typename T> std::vector<double> specialsOf()
{
  using L = std::numeric_limits<T>;
  const std::vector<double> base{L::infinity(),
                                 L::quiet_NaN(),
                                 0,
                                 L::denorm_min(),
                                 2 * double(L::denorm_min()),
                                 L::min(),
                                 double(L::min()) - double(L::denorm_min()),
                                 L::max(),
                                 double(std::nextafter(L::max(), T(0))),
                                 double(L::max()) / 2,
                                 L::epsilon(),
                                 1,
                                 double(std::nextafter(T(1), T(2))),
                                 double(std::nextafter(T(1), T(0))),
                                 0.1,
                                 1.5,
                                 100,
                                 101,
                                 1e-7,
                                 3e30};
  std::vector<double> values;
  for (const double v : base) {
    values.push_back(double(T(v)));
    values.push_back(-double(T(v)));
  }
  return values;
}

// A value of the precision: one of the special ones or an ordinary one.
class Values
{
public:
  Values(std::mt19937_64 &random, bool isDouble)
      : m_random(random), m_isDouble(isDouble),
        m_specials(isDouble ? specialsOf<double>() : specialsOf<float>())
  {
  }

  double round(double v) const
  {
    return m_isDouble ? v : double(anari::velcomp::roundToSingle(v));
  }

  double any()
  {
    if (pick(2) == 0)
      return m_specials[pick(m_specials.size())];
    const double mantissa = std::uniform_real_distribution<>(-2, 2)(m_random);
    return round(std::ldexp(mantissa, int(pick(40)) - 20));
  }

  // A partner for x under the tolerances: often x itself or a value at the
  // edge of one of the tolerances, on either side of it.
  double partner(double x, const DiffOptions &t)
  {
    const double sign = pick(2) ? 1 : -1;
    switch (pick(8)) {
    case 0:
      return x;
    case 1:
      return any();
    case 2:
      return -x;
    case 3:
      return round(ulpStep(x, pick(4), sign > 0, m_isDouble));
    case 4:
      return round(
          ulpStep(x, uint64_t(t.ulps) + pick(3) - 1, sign > 0, m_isDouble));
    case 5:
      return round(x + sign * t.absTol * (1 + (double(pick(3)) - 1) * 1e-9));
    case 6:
      return round(x *
                   (1 + sign * t.relTol * (1 + (double(pick(3)) - 1) * 1e-9)));
    default:
      return round(ulpStep(x + sign * t.absTol, pick(3), pick(2), m_isDouble));
    }
  }

  size_t pick(size_t n) { return size_t(m_random() % n); }

private:
  std::mt19937_64 &m_random;
  bool m_isDouble;
  std::vector<double> m_specials;
};

struct Tolerances
{
  double absTol{0}, relTol{0};
  uint32_t ulps{0};
};

Tolerances randomTolerances(std::mt19937_64 &random)
{
  const double abs[] = {0,      std::numeric_limits<double>::denorm_min(),
                        1e-300, 1e-7,
                        1e-6,   0.5,
                        1,      3,
                        1e30,   double(std::numeric_limits<float>::max()),
                        1e300,  std::numeric_limits<double>::max()};
  const double rel[] = {0, 1e-12, 1e-7, 1e-3, 0.01, 0.5, 0.99, 1, 1.5, 2, 10};
  const uint32_t ulps[] = {0,         1,         2,          3,
                           100,       1u << 22,  1u << 23,   (1u << 23) + 1,
                           1u << 24,  10u << 23, 200000000u, 1u << 31,
                           UINT32_MAX};
  Tolerances t;
  // Mostly one kind alone, sometimes all three together.
  const unsigned kinds = random() % 4 == 0 ? 7 : 1u << (random() % 3);
  if (kinds & 1)
    t.absTol = abs[random() % std::size(abs)];
  if (kinds & 2)
    t.relTol = rel[random() % std::size(rel)];
  if (kinds & 4)
    t.ulps = ulps[random() % std::size(ulps)];
  return t;
}

// One comparison's tolerances: as options, or as a rule for the path
// `covered` with other tolerances as options.
struct Setting
{
  DiffOptions options;   // what the comparison is given
  DiffOptions effective; // what holds at the floats compared
};

Setting randomSetting(std::mt19937_64 &random, const std::string &covered)
{
  const Tolerances t = randomTolerances(random);
  Setting s;
  s.effective.absTol = t.absTol;
  s.effective.relTol = t.relTol;
  s.effective.ulps = t.ulps;
  if (random() % 2 == 0) {
    s.options = s.effective;
  } else {
    const Tolerances other = randomTolerances(random);
    s.options.absTol = other.absTol;
    s.options.relTol = other.relTol;
    s.options.ulps = other.ulps;
    s.options.pathTolerances.push_back(
        PathTolerance{covered, t.absTol, t.relTol, t.ulps});
  }
  s.options.maxDifferences = size_t(1) << 20;
  s.options.maxElementDifferences = size_t(1) << 20;
  return s;
}

// A value as the capture text gives it back.
double readBack(double v, bool isDouble)
{
  double out = 0;
  EXPECT_TRUE(parseFloat(formatFloat(v, isDouble), out, isDouble ? 8 : 4));
  return out;
}

std::vector<uint8_t> blobOf(const std::vector<double> &values, bool isDouble)
{
  std::vector<uint8_t> bytes;
  for (const double v : values) {
    uint8_t b[8];
    if (isDouble) {
      std::memcpy(b, &v, 8);
      bytes.insert(bytes.end(), b, b + 8);
    } else {
      const float f = float(v);
      std::memcpy(b, &f, 4);
      bytes.insert(bytes.end(), b, b + 4);
    }
  }
  return bytes;
}

std::string arrayBlock(const std::string &id, const Precision &p,
                       const std::vector<double> &values, bool asBlob,
                       const std::string &blobName)
{
  std::string text = id + " {\n  elementType " + p.type + "\n  dimensions (" +
                     std::to_string(values.size()) + ")\n";
  if (asBlob)
    return text + "  count " + std::to_string(values.size()) + "\n  blob " +
           blobName + "\n}\n";
  text += "  data [\n";
  for (const double v : values)
    text += "    " + formatFloat(v, p.isDouble) + "\n";
  return text + "  ]\n}\n";
}

const std::string kBlobE = "00000000000000e1";
const std::string kBlobA = "00000000000000a1";

std::mt19937_64 seeded(uint64_t seed)
{
  return std::mt19937_64(seed);
}

// Fixed seeds, and one that changes from run to run and is printed when
// something fails.
std::vector<uint64_t> seeds()
{
  // 4165318915 once found a subnormal pair the candidate bound left out.
  return {1, 2, 3, 4165318915u, std::random_device()()};
}

TEST(FloatPaths, BlockChecksAcceptOnlyMatchingPairs)
{
  for (const uint64_t seed : seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto random = seeded(seed);
    size_t accepted = 0;
    for (int round = 0; round < 4000; ++round) {
      const Precision &p = kPrecisions[random() % 2];
      Values values(random, p.isDouble);
      const Tolerances t = randomTolerances(random);
      DiffOptions tolerances;
      tolerances.absTol = t.absTol;
      tolerances.relTol = t.relTol;
      tolerances.ulps = t.ulps;
      // A run of pairs that mostly match, so that the block checks see
      // whole runs to accept, with now and then one that may not.
      std::vector<double> xs, ys;
      const size_t n = 1 + values.pick(40);
      bool all = true;
      for (size_t i = 0; i < n; ++i) {
        const double x = values.any();
        const double y = values.pick(16) ? x : values.partner(x, tolerances);
        xs.push_back(x);
        ys.push_back(y);
        all = all && floatsMatch(x, y, p.isDouble, tolerances);
      }
      const std::vector<uint8_t> e = blobOf(xs, p.isDouble);
      const std::vector<uint8_t> a = blobOf(ys, p.isDouble);
      const uint64_t width = p.isDouble ? 8 : 4;
      for (const auto check : {&anari::velcomp::floatsWithin,
                               &anari::velcomp::floatsWithinPlain}) {
        const bool quick =
            check(e.data(), a.data(), n, width, t.absTol, t.relTol);
        accepted += quick;
        if (quick && !all) {
          for (size_t i = 0; i < n; ++i) {
            EXPECT_TRUE(floatsMatch(xs[i], ys[i], p.isDouble, tolerances))
                << p.type << " " << formatFloat(xs[i], true) << " against "
                << formatFloat(ys[i], true) << ", abs " << t.absTol << " rel "
                << t.relTol << " ulps " << t.ulps
                << (check == &anari::velcomp::floatsWithin ? "" : " (plain)");
          }
        }
      }
    }
    // The checks did accept runs: the property above was put to the test.
    EXPECT_GT(accepted, 1000u);
  }
}

// The element indexes of the differences at `path`[i].
std::set<size_t> differingElements(const DiffResult &result,
                                   const std::string &path)
{
  std::set<size_t> found;
  for (const auto &d : result.differences) {
    if (d.path.compare(0, path.size() + 1, path + "[") == 0)
      found.insert(std::stoul(d.path.substr(path.size() + 1)));
  }
  return found;
}

TEST(FloatPaths, ArraysDifferWhereThePredicateSays)
{
  for (const uint64_t seed : seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto random = seeded(seed);
    for (int round = 0; round < 600; ++round) {
      const Precision &p = kPrecisions[random() % 2];
      Values values(random, p.isDouble);
      const Setting s = randomSetting(random, "data");
      const bool blobE = random() % 3 != 0;
      const bool blobA = random() % 3 != 0;
      std::vector<double> xs, ys;
      const size_t n = 1 + values.pick(64);
      for (size_t i = 0; i < n; ++i) {
        const double x = values.any();
        xs.push_back(x);
        ys.push_back(values.pick(3) ? x : values.partner(x, s.effective));
      }
      std::set<size_t> expected;
      for (size_t i = 0; i < n; ++i) {
        // The text of an inline element denotes the value of its
        // precision that it reads back to, the value a blob holds.
        if (!floatsMatch(xs[i], ys[i], p.isDouble, s.effective))
          expected.insert(i);
      }
      const std::string frame =
          "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n";
      Capture e =
          inMemory(frame + arrayBlock("array1d@0", p, xs, blobE, kBlobE));
      Capture a =
          inMemory(frame + arrayBlock("array1d@0", p, ys, blobA, kBlobA));
      if (blobE)
        e.blobs[kBlobE] = blobOf(xs, p.isDouble);
      if (blobA)
        a.blobs[kBlobA] = blobOf(ys, p.isDouble);
      const DiffResult result = anari::velcomp::diffCaptures(e, a, s.options);
      ASSERT_NE(result.status, Outcome::Error) << result.error;
      EXPECT_EQ(differingElements(result, "data"), expected)
          << p.type << (blobE ? " blob" : " inline") << " against "
          << (blobA ? "blob" : "inline") << ", abs " << s.effective.absTol
          << " rel " << s.effective.relTol << " ulps " << s.effective.ulps
          << (s.options.pathTolerances.empty() ? "" : " by a rule") << "\n"
          << result.report();
    }
  }
}

TEST(FloatPaths, ParametersDifferWhereThePredicateSays)
{
  for (const uint64_t seed : seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto random = seeded(seed);
    for (int round = 0; round < 300; ++round) {
      const Precision &p = kPrecisions[random() % 2];
      Values values(random, p.isDouble);
      const Setting s = randomSetting(random, "camera");
      std::string e = "frame@0 {\n  camera ANARI_CAMERA camera@0\n}\n"
                      "camera@0 \"perspective\" {\n";
      std::string a = e;
      std::set<std::string> expected;
      for (int i = 0; i < 16; ++i) {
        const double x = values.any();
        const double y = values.pick(3) ? x : values.partner(x, s.effective);
        const std::string name = "p" + std::to_string(100 + i);
        e += "  " + name + " " + p.type + " " + formatFloat(x, p.isDouble) +
             "\n";
        a += "  " + name + " " + p.type + " " + formatFloat(y, p.isDouble) +
             "\n";
        if (!floatsMatch(readBack(x, p.isDouble), readBack(y, p.isDouble),
                         p.isDouble, s.effective))
          expected.insert("camera." + name);
      }
      const DiffResult result = diffTexts(e + "}\n", a + "}\n", s.options);
      std::set<std::string> found;
      for (const auto &d : result.differences)
        found.insert(d.path);
      EXPECT_EQ(found, expected) << result.report();
    }
  }
}

// An unordered array of one surface on each side, besides surfaces equal on
// both, whose geometry holds the pair as a parameter, in an inline array or
// in a blob: matched by the candidate search and a trial exactly when the
// predicate matches the pair.
TEST(FloatPaths, UnorderedElementsMatchWhereThePredicateSays)
{
  for (const uint64_t seed : seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto random = seeded(seed);
    for (int round = 0; round < 2000; ++round) {
      const Precision &p = kPrecisions[random() % 2];
      Values values(random, p.isDouble);
      Setting s = randomSetting(random, "world.surface");
      s.options.unorderedArrays.push_back("world.surface");
      const double x = values.any();
      const double y = values.pick(4) ? x : values.partner(x, s.effective);
      const int road = int(values.pick(3)); // parameter, inline, blob
      const size_t equal = values.pick(3);

      const auto side = [&](double v, const std::string &blob) {
        std::vector<std::string> surfaces;
        std::string objects;
        for (size_t k = 0; k <= equal; ++k) {
          const std::string n = std::to_string(k);
          surfaces.push_back("surface@" + n);
          const bool paired = k == equal;
          const double value = paired ? v : double(k) + 0.5;
          objects += "surface@" + n +
                     " {\n  geometry ANARI_GEOMETRY geometry@" + n +
                     "\n}\ngeometry@" + n + " \"sphere\" {\n";
          if (road == 0) {
            objects += std::string("  radius ") + p.type + " " +
                       formatFloat(value, p.isDouble) + "\n}\n";
          } else {
            objects += "  vertex.position ANARI_ARRAY1D array1d@1" + n +
                       "\n}\n" +
                       arrayBlock("array1d@1" + n, p, {value},
                                  road == 2 && paired, blob);
          }
        }
        Capture c = inMemory(worldWithSurfaces(surfaces) + objects);
        if (road == 2)
          c.blobs[blob] = blobOf({v}, p.isDouble);
        return c;
      };
      // A parameter is the double its text reads as; an element the value
      // of its precision.
      const double rx = road == 0 ? readBack(x, p.isDouble) : x;
      const double ry = road == 0 ? readBack(y, p.isDouble) : y;
      const bool match = floatsMatch(rx, ry, p.isDouble, s.effective);
      const DiffResult result = anari::velcomp::diffCaptures(
          side(x, kBlobE), side(y, kBlobA), s.options);
      EXPECT_EQ(exitStatus(result.status), match ? 0 : 1)
          << p.type << " " << formatFloat(x, true) << " against "
          << formatFloat(y, true) << " by road " << road << ", abs "
          << s.effective.absTol << " rel " << s.effective.relTol << " ulps "
          << s.effective.ulps
          << (s.options.pathTolerances.empty() ? "" : " by a rule") << "\n"
          << result.error << result.report();
    }
  }
}

// The candidates of an expected element hold every open actual element
// whose floats match its own by the predicate, among surfaces of one shape
// that differ in their two float parameters.
TEST(FloatPaths, CandidatesHoldEveryMatch)
{
  for (const uint64_t seed : seeds()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto random = seeded(seed);
    size_t found = 0;
    for (int round = 0; round < 400; ++round) {
      const Precision &p = kPrecisions[random() % 2];
      Values values(random, p.isDouble);
      const Setting s = randomSetting(random, "world.surface");
      const size_t n = 1 + values.pick(8);
      std::vector<std::array<double, 2>> xs(n), ys(n);
      for (size_t i = 0; i < n; ++i) {
        xs[i] = {values.any(), values.any()};
        const auto &from = xs[values.pick(n)];
        ys[i] = {values.partner(from[0], s.effective),
                 values.pick(2) ? from[1]
                                : values.partner(from[1], s.effective)};
      }
      const auto text = [&](const std::vector<std::array<double, 2>> &v) {
        std::vector<std::string> ids;
        std::string objects;
        for (size_t i = 0; i < v.size(); ++i) {
          ids.push_back("surface@" + std::to_string(i));
          objects += ids.back() + " {\n  a " + p.type + " " +
                     formatFloat(v[i][0], p.isDouble) + "\n  b " + p.type +
                     " " + formatFloat(v[i][1], p.isDouble) + "\n}\n";
        }
        return captureText(worldWithSurfaces(ids) + objects);
      };
      const std::string textE = text(xs), textA = text(ys);
      anari::velcomp::detail::Model modelE, modelA;
      std::string error;
      ASSERT_TRUE(anari::velcomp::detail::parseCapture(textE, modelE, error));
      ASSERT_TRUE(anari::velcomp::detail::parseCapture(textA, modelA, error));
      const std::array<anari::velcomp::ObjectIndex, 2> index{
          anari::velcomp::ObjectIndex(modelE),
          anari::velcomp::ObjectIndex(modelA)};
      anari::velcomp::DecodedTuples tuples;
      anari::velcomp::ToleranceCandidates candidates(
          index, s.options, [](int, size_t) { return false; }, tuples);
      const auto &itemsE = modelE.objects.at("array1d@0").find("data")->items;
      const auto &itemsA = modelA.objects.at("array1d@0").find("data")->items;
      std::vector<size_t> open(n);
      for (size_t i = 0; i < n; ++i)
        open[i] = i;
      candidates.build(itemsE, open, itemsA, open);
      std::vector<size_t> tried;
      for (size_t i = 0; i < n; ++i) {
        candidates.candidates(i, tried);
        for (size_t k = 0; k < n; ++k) {
          bool match = true;
          for (int c = 0; c < 2; ++c)
            match = match && floatsMatch(readBack(xs[i][c], p.isDouble),
                                         readBack(ys[k][c], p.isDouble),
                                         p.isDouble, s.effective);
          found += match;
          if (match) {
            EXPECT_NE(std::find(tried.begin(), tried.end(), k), tried.end())
                << p.type << " " << formatFloat(xs[i][0], true) << ", "
                << formatFloat(xs[i][1], true) << " against "
                << formatFloat(ys[k][0], true) << ", "
                << formatFloat(ys[k][1], true) << ", abs " << s.effective.absTol
                << " rel " << s.effective.relTol << " ulps "
                << s.effective.ulps;
          }
        }
      }
    }
    EXPECT_GT(found, 100u);
  }
}

} // namespace
