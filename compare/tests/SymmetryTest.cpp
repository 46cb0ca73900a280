// Comparing a with b and b with a must reach the same verdict with the same
// number of differences, over random small scenes and random changes of
// them: values, kinds of objects, subtypes, references, missing entries and
// the order of object arrays.

#include "CaptureFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace velcomp_test;

struct Param
{
  std::string type;
  std::string value; // a value text, or the index of an object as "#i"
};

struct Object
{
  std::string kind; // "frame", "geometry", ..., "array1d"
  std::string subtype;
  std::map<std::string, Param> params; // object blocks: by name
  std::string elementType;             // arrays
  std::vector<std::string> items;      // arrays: value texts or "#i"
};

using Scene = std::vector<Object>; // the frame is object 0

const char *const kKinds[] = {"geometry", "material", "surface", "sampler",
                              "array1d"};

std::string typeOfKind(const std::string &kind)
{
  std::string type = "ANARI_" + kind;
  std::transform(type.begin(), type.end(), type.begin(),
                 [](char c) { return char(std::toupper(c)); });
  return type;
}

class SceneMaker
{
public:
  explicit SceneMaker(uint32_t seed) : m_random(seed) {}

  size_t below(size_t n) { return n == 0 ? 0 : m_random() % n; }
  bool chance(size_t percent) { return below(100) < percent; }
  template <typename T, size_t N> const T &pick(const T (&choices)[N])
  {
    return choices[below(N)];
  }

  Scene scene()
  {
    Scene s(1 + 1 + below(6));
    s[0].kind = "frame";
    for (size_t i = 1; i < s.size(); ++i)
      randomObject(s, i, pick(kKinds));
    for (size_t i = 0; i < s.size(); ++i)
      fillObject(s, i);
    return s;
  }

  // One to three random changes.
  Scene changed(Scene s)
  {
    for (size_t n = 1 + below(3); n > 0; --n)
      change(s);
    return s;
  }

private:
  static std::string reference(size_t target)
  {
    return "#" + std::to_string(target);
  }

  // The declared type for a reference to object i: its own type, or one
  // that allows any kind (rarely one that contradicts it).
  std::string declaredType(const Scene &s, size_t i)
  {
    const std::string &kind = s[i].kind;
    if (chance(3))
      return "ANARI_GEOMETRY";
    if (chance(25))
      return "ANARI_OBJECT";
    if (kind == "array1d" && chance(30))
      return "ANARI_ARRAY";
    return typeOfKind(kind);
  }

  std::string floatText()
  {
    static const char *const values[] = {"0",  "1",   "1.0000001", "1.5",
                                         "-2", "inf", "nan",       "-0"};
    return pick(values);
  }

  void randomObject(Scene &s, size_t i, const std::string &kind)
  {
    Object &o = s[i];
    o = Object{};
    o.kind = kind;
    if (kind == "array1d") {
      static const char *const types[] = {"ANARI_FLOAT32", "ANARI_INT32",
                                          "ANARI_SURFACE", "ANARI_OBJECT"};
      o.elementType = pick(types);
    } else if (kind != "surface" && chance(70)) {
      static const char *const subtypes[] = {"\"sphere\"", "\"cone\"",
                                             "\"matte\""};
      o.subtype = pick(subtypes);
    }
  }

  // Entries and items, once every object has its kind.
  void fillObject(Scene &s, size_t i)
  {
    Object &o = s[i];
    if (o.kind == "array1d") {
      o.items.clear();
      for (size_t n = below(4); n > 0; --n)
        o.items.push_back(item(s, o.elementType));
      return;
    }
    o.params.clear();
    static const char *const names[] = {"a",      "b",    "color",
                                        "radius", "next", "world"};
    for (size_t n = below(5); n > 0; --n)
      o.params[pick(names)] = param(s);
  }

  std::string item(const Scene &s, const std::string &elementType)
  {
    if (elementType == "ANARI_FLOAT32")
      return floatText();
    if (elementType == "ANARI_INT32")
      return std::to_string(below(3));
    // Object arrays hold objects their element type allows, or null.
    std::vector<size_t> fitting;
    for (size_t j = 1; j < s.size(); ++j) {
      if (elementType == "ANARI_OBJECT" || s[j].kind == "surface")
        fitting.push_back(j);
    }
    if (fitting.empty() || chance(10))
      return "null";
    return reference(fitting[below(fitting.size())]);
  }

  Param param(const Scene &s)
  {
    switch (below(5)) {
    case 0:
      return {"ANARI_FLOAT32", floatText()};
    case 1:
      return {"ANARI_FLOAT32_VEC2",
              "(" + floatText() + ", " + floatText() + ")"};
    case 2:
      return {"ANARI_INT32", std::to_string(below(3))};
    default: {
      const size_t target = below(s.size());
      if (chance(10))
        return {typeOfKind(s[target].kind), "null"};
      return {declaredType(s, target), reference(target)};
    }
    }
  }

  void change(Scene &s)
  {
    const size_t i = below(s.size());
    Object &o = s[i];
    switch (below(7)) {
    case 0: // another kind, and what goes with it
      if (i != 0) {
        randomObject(s, i, pick(kKinds));
        fillObject(s, i);
        retypeReferencesTo(s, i);
      }
      break;
    case 1: // another subtype
      if (o.kind != "array1d" && o.kind != "frame")
        o.subtype = chance(30) ? "" : "\"cone\"";
      break;
    case 2: // an entry removed, added or changed
      if (!o.params.empty() && chance(40)) {
        auto it = o.params.begin();
        std::advance(it, below(o.params.size()));
        o.params.erase(it);
      } else if (o.kind != "array1d") {
        static const char *const names[] = {"a", "b", "next", "world"};
        o.params[pick(names)] = param(s);
      }
      break;
    case 3: // the items reordered, one dropped or one replaced
      if (!o.items.empty()) {
        if (chance(50))
          std::shuffle(o.items.begin(), o.items.end(), m_random);
        else if (chance(50))
          o.items.pop_back();
        else
          o.items[below(o.items.size())] = item(s, o.elementType);
      }
      break;
    case 4: // a new object, referred to from another
      if (o.kind != "array1d") {
        s.emplace_back();
        const size_t added = s.size() - 1;
        randomObject(s, added, pick(kKinds));
        fillObject(s, added);
        s[i].params["extra"] = {declaredType(s, added), reference(added)};
      }
      break;
    default: // one value changed
      if (!o.params.empty()) {
        auto it = o.params.begin();
        std::advance(it, below(o.params.size()));
        if (it->second.value[0] != '#' && it->second.value != "null")
          it->second.value = it->second.type == "ANARI_FLOAT32_VEC2"
                                 ? "(" + floatText() + ", 1)"
                             : it->second.type == "ANARI_FLOAT32"
                                 ? floatText()
                                 : std::to_string(below(3));
      }
      break;
    }
  }

  // After object i changed its kind, most references to it are typed
  // anew; the others contradict it.
  void retypeReferencesTo(Scene &s, size_t i)
  {
    for (Object &o : s) {
      for (auto &[name, p] : o.params) {
        if (p.value == reference(i) && chance(80))
          p.type = declaredType(s, i);
      }
    }
  }

  std::mt19937 m_random;
};

// The capture text; object IDs are numbered per kind in an order of their
// own, since IDs mean nothing across captures.
std::string render(const Scene &s, std::mt19937 &random)
{
  std::vector<size_t> order(s.size());
  for (size_t i = 0; i < s.size(); ++i)
    order[i] = i;
  std::shuffle(order.begin() + 1, order.end(), random);
  std::map<std::string, size_t> counts;
  std::vector<std::string> ids(s.size());
  for (size_t i : order)
    ids[i] = s[i].kind + "@" + std::to_string(counts[s[i].kind]++);
  const auto text = [&](const std::string &value) {
    return value[0] == '#' ? ids[std::stoul(value.substr(1))] : value;
  };

  std::string out;
  for (size_t i : order) {
    const Object &o = s[i];
    out += ids[i] + (o.subtype.empty() ? "" : " " + o.subtype) + " {\n";
    if (o.kind == "array1d") {
      out += "  elementType " + o.elementType + "\n  dimensions (" +
             std::to_string(o.items.size()) + ")\n  data [\n";
      for (const std::string &item : o.items)
        out += "    " + text(item) + "\n";
      out += "  ]\n";
    }
    for (const auto &[name, p] : o.params)
      out += "  " + name + " " + p.type + " " + text(p.value) + "\n";
    out += "}\n";
  }
  return out;
}

// Compares random scene pairs both ways under random options; counts the
// verdicts in `verdicts`.
void checkBothOrders(uint32_t seed, int rounds, size_t (&verdicts)[3])
{
  SceneMaker maker(seed);
  std::mt19937 random(seed + 1);
  for (int round = 0; round < rounds; ++round) {
    const Scene e = maker.scene();
    const Scene a = maker.chance(20) ? maker.scene() : maker.changed(e);
    const std::string x = render(e, random), y = render(a, random);
    DiffOptions options;
    options.absTol = maker.chance(50) ? 0.6 : 0.0;
    options.ulps = uint32_t(maker.below(2));
    options.allArraysUnordered = maker.chance(30);
    if (maker.chance(20))
      options.unorderedArrays = {"a", "b", "world", "next"};
    if (maker.chance(20))
      options.ignorePaths = {"a.next"};
    const DiffResult forward = diffTexts(x, y, options);
    const DiffResult backward = diffTexts(y, x, options);
    ASSERT_EQ(forward.status, backward.status)
        << "seed " << seed << ", round " << round << "\n"
        << x << "----\n"
        << y << "----\n"
        << forward.report() << "----\n"
        << backward.report();
    ASSERT_EQ(forward.total, backward.total)
        << "seed " << seed << ", round " << round << "\n"
        << x << "----\n"
        << y << "----\n"
        << forward.report() << "----\n"
        << backward.report();
    ++verdicts[exitStatus(forward.status)];
  }
}

TEST(Symmetry, BothOrdersOfTheArgumentsAgree)
{
  // Fixed seeds, and one that changes from run to run (named on failure).
  std::vector<uint32_t> seeds{1, 2, 3};
  seeds.push_back(std::random_device()());
  size_t verdicts[3] = {};
  for (const uint32_t seed : seeds) {
    checkBothOrders(seed, 2000, verdicts);
    if (HasFatalFailure())
      return;
  }
  // The scenes reach both verdicts, so that neither goes untried.
  EXPECT_GT(verdicts[0], 400u);
  EXPECT_GT(verdicts[1], 400u);
}

} // namespace
