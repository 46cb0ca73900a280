/*
 * Makes random pairs of small captures, with options to compare them by, from a seed and a set of
 * categories. A scene of objects is built, options are drawn from the paths found in it, and a
 * copy of the scene gets at most two changes; both scenes are then written out as text and blob
 * files. One random source serves all these steps, so adding, dropping or moving a single draw
 * alters what a seed stands for from there on. Objects refer to each other by their index in the
 * scene, with the frame at 0, so changes append objects but do not remove them.
 */
#include "RandomCases.h"

#include "StrictValues.h"

#include "CaptureModel.h"
#include "capture_text/BlobName.h"
#include "capture_text/FloatText.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

namespace velcomp_reference {

namespace {

using anari::velcomp::DiffOptions;
using anari::velcomp::PathTolerance;
using anari::velcomp::detail::layoutOf;
using Layout = capture_text::Layout;

// Read in both directions: categoriesFromText looks up a bit by its name, and categoryNames lists
// names in the order of this table. A category without an entry here cannot be asked for by name.
const std::pair<unsigned, const char *> kCategoryNames[] = {
    {kMalformedValues, "malformed"}, {kDuplicateNames, "duplicates"},
    {kBlobFiles, "blobs"},           {kBlobInfinities, "infblobs"},
    {kElementRules, "elementrules"}, {kBlockKinds, "kinds"},
    {kSingleTexts, "singles"},       {kSharedUnordered, "sharedunordered"},
};

// The numeric element types the scenes use, with their type codes (the
// blob name hashes the code).
struct NumericType
{
  const char *name;
  uint32_t code;
};
// Random draws index this table, so inserting or moving an entry changes the cases of existing
// seeds. An element type has to be listed here before an array of it can be stored as a blob,
// since codeOf searches the same table.
const NumericType kNumericTypes[] = {
    {"ANARI_BOOL", 103},
    {"ANARI_INT8", 1000},
    {"ANARI_INT8_VEC2", 1001},
    {"ANARI_UINT8", 1004},
    {"ANARI_INT16", 1008},
    {"ANARI_UINT16_VEC3", 1014},
    {"ANARI_INT32", 1016},
    {"ANARI_INT32_VEC2", 1017},
    {"ANARI_UINT32", 1020},
    {"ANARI_UINT32_VEC2", 1021},
    {"ANARI_INT64", 1024},
    {"ANARI_UINT64", 1028},
    {"ANARI_FIXED8", 1032},
    {"ANARI_UFIXED8_VEC4", 1039},
    {"ANARI_FIXED16_VEC2", 1041},
    {"ANARI_UFIXED32", 1052},
    {"ANARI_FIXED64", 1056},
    {"ANARI_FLOAT16", 1064},
    {"ANARI_FLOAT16_VEC2", 1065},
    {"ANARI_FLOAT32", 1068},
    {"ANARI_FLOAT32_VEC2", 1069},
    {"ANARI_FLOAT32_VEC3", 1070},
    {"ANARI_FLOAT32_VEC4", 1071},
    {"ANARI_FLOAT64", 1072},
    {"ANARI_FLOAT64_VEC3", 1074},
    {"ANARI_UFIXED8_RGBA_SRGB", 2003},
    {"ANARI_INT32_BOX2", 2005},
    {"ANARI_FLOAT32_BOX3", 2010},
    {"ANARI_FLOAT32_MAT3x4", 2016},
    {"ANARI_FLOAT32_MAT4", 2014},
    {"ANARI_FLOAT32_QUAT_IJKW", 2017},
    {"ANARI_UINT64_REGION2", 2105},
    {"ANARI_FLOAT64_BOX1", 2208},
};

uint32_t codeOf(const std::string &type)
{
  for (const NumericType &t : kNumericTypes) {
    if (type == t.name)
      return t.code;
  }
  // Only arrays of numbers are ever stored as blobs, and their types come from the table, so an
  // object type does not get here.
  throw std::logic_error("no code for " + type);
}

// A value: numbers of a numeric type, a reference, a list or a plain text.
struct Value
{
  // The form decides which of the fields below is read: numbers for Numbers, ref for Ref, items
  // for List and text for Text. The type is kept with each form, because the writer puts it in
  // front of a parameter's value.
  enum Form
  {
    Numbers,
    Ref,
    List,
    Text
  } form{Text};
  std::string type;
  std::vector<Number> numbers;
  int ref{-1}; // object index, -1 for null
  std::vector<std::string> items;
  std::string text;
};

struct Param
{
  std::string name;
  Value value;
};

struct Object
{
  std::string kind;    // "camera", "array1d", ...
  std::string subtype; // quoted; empty for none
  // Kept in the order they were added. SceneBuilder counts on that order when it takes a surface's
  // material from params[1]; the writer sorts by name only for output.
  std::vector<Param> params;
  // Arrays:
  std::string elementType;
  // The product must equal the number of elements. A change that adds or removes an element has to
  // update both.
  std::vector<uint64_t> dims;
  std::vector<Value> elements;
  // Only for arrays of numbers that are not empty. Elements that were turned into plain text
  // cannot be stored this way.
  bool asBlob{false};
  // Changes that make the block something the device never writes.
  std::string rawLine; // an extra entry line, written last
  // These two are looked at by the writer alone. The object keeps its element type and dimensions,
  // so later changes still work on it.
  bool dropElementType{false}, dropDimensions{false};
  // Compares only the first five letters, so that array1d and array2d both count.
  bool isArray() const { return kind.compare(0, 5, "array") == 0; }
};

struct Scene
{
  std::vector<std::string> extensions;
  bool hasCalls{true};
  std::vector<std::pair<std::string, uint64_t>> calls;
  // An index in this list is an object's identity: references store it, and the walk over the
  // paths starts at index 0. Erasing or moving an entry would turn references to other objects.
  std::vector<Object> objects; // the frame first
  std::vector<std::string> warnings;
  std::string rawCallLine;
  // Blob names whose file is left out, or written with a byte too many.
  std::vector<std::string> missingBlobs, longBlobs;
};

// The source of each random decision in a case. The engine's sequence is fixed by the standard,
// but the real distributions and std::shuffle are left to the library, so a seed repeats its case
// only with the same standard library.
class Random
{
public:
  explicit Random(uint64_t seed) : m_engine(seed) {}
  // Yields 0 to n - 1, and 0 for n = 0 without drawing anything.
  uint64_t below(uint64_t n) { return n == 0 ? 0 : m_engine() % n; }
  bool chance(double p)
  {
    return std::uniform_real_distribution<>(0, 1)(m_engine) < p;
  }
  double uniform(double lo, double hi)
  {
    return std::uniform_real_distribution<>(lo, hi)(m_engine);
  }
  // The vector must not be empty: below(0) is 0, and there is no element 0 to return. Callers
  // check this first or build lists that hold at least one entry.
  template <typename T> const T &pick(const std::vector<T> &v)
  {
    return v[below(v.size())];
  }
  // Lets std::shuffle draw from the same sequence, so that shuffles repeat with the seed too.
  std::mt19937_64 &engine() { return m_engine; }

private:
  std::mt19937_64 m_engine;
};

// ---- Numbers ---------------------------------------------------------------

double halfValue(uint16_t bits)
{
  const int exponent = (bits >> 10) & 31;
  const int fraction = bits & 1023;
  // Normal values put the hidden bit back as 1024: 0x3c00 has exponent 15 and fraction 0, so the
  // result is 1024 * 2^-10 = 1. With exponent 0 there is no hidden bit and 0x0001 gives 2^-24.
  double value = exponent == 31  ? (fraction ? NAN : INFINITY)
                 : exponent == 0 ? std::ldexp(fraction, -24)
                                 : std::ldexp(fraction + 1024, exponent - 25);
  return (bits & 0x8000) ? -value : value;
}

// The half nearest to a value that is a half or lies between two.
uint16_t halfBits(double value)
{
  // A NaN has to be dealt with first, since its distance to anything compares as false. Its sign
  // and payload are not kept.
  if (std::isnan(value))
    return 0x7e00;
  uint16_t best = 0;
  double bestDistance = INFINITY;
  // The sign is set aside and put back at the end, so the search runs over magnitudes only and -0
  // keeps its sign.
  const uint16_t sign = std::signbit(value) ? 0x8000 : 0;
  for (uint32_t bits = 0; bits <= 0x7c00; ++bits) {
    const double distance =
        std::fabs(halfValue(uint16_t(bits)) - std::fabs(value));
    if (distance < bestDistance) {
      bestDistance = distance;
      best = uint16_t(bits);
    }
  }
  return best | sign;
}

// A float of the given width: ordinary values mostly, special ones now
// and then.
double randomFloat(Random &r, uint64_t bytes, bool specials)
{
  if (bytes == 2) {
    static const uint16_t kSpecial[] = {0x7c00, 0xfc00, 0x7e00, 0x0001,
                                        0x7bff, 0x8000, 0x0000, 0x3c00};
    if (specials && r.chance(0.15))
      return halfValue(kSpecial[r.below(8)]);
    // Stopping below 0x7c00 leaves out infinity and NaN. The draw is even over bit patterns, not
    // over values, so small magnitudes and subnormals turn up as often as large ones.
    return halfValue(uint16_t(r.below(0x7c00)) | (r.chance(0.5) ? 0x8000 : 0));
  }
  const bool isDouble = bytes == 8;
  if (specials && r.chance(0.12)) {
    const double kSpecial[] = {INFINITY,
                               -INFINITY,
                               NAN,
                               0.0,
                               -0.0,
                               isDouble ? 5e-324 : double(FLT_TRUE_MIN),
                               isDouble ? DBL_MAX : double(FLT_MAX),
                               isDouble ? -DBL_MAX : -double(FLT_MAX)};
    return kSpecial[r.below(8)];
  }
  // About a third are whole numbers from -10 to 10, so equal values do occur; the others are
  // spread between -100 and 100.
  double value =
      r.chance(0.3) ? double(int(r.below(21)) - 10) : r.uniform(-100, 100);
  // Rounding to single here makes the stored double exactly a single, so that the inline text and
  // the blob of one array carry the same number.
  return isDouble ? value : double(float(value));
}

// Fills only the member that belongs to the layout's kind: f for floats, i for signed integers, u
// for unsigned ones and booleans. Readers must choose the member by the same layout.
Number randomNumber(Random &r, const Layout &layout, bool specials)
{
  Number n;
  const unsigned bits = unsigned(layout.componentBytes * 8);
  switch (layout.kind) {
  case Layout::Float:
    n.f = randomFloat(r, layout.componentBytes, specials);
    break;
  case Layout::Int: {
    const int64_t high =
        bits >= 64 ? INT64_MAX : int64_t((uint64_t(1) << (bits - 1)) - 1);
    // One in ten is an end of the type's range, for 8 bits 127 or -128. The others lie between
    // -100 and 99.
    n.i = r.chance(0.1) ? (r.chance(0.5) ? high : -high - 1)
                        : int64_t(r.below(200)) - 100;
    n.i = std::max(std::min(n.i, high), -high - 1);
    break;
  }
  case Layout::UInt: {
    // A shift by 64 would be undefined, so the widest type gets its limit directly. For 8 bits the
    // limit is 255, and a draw such as 280 is cut down to it in the next line.
    const uint64_t high = bits >= 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1;
    n.u = r.chance(0.1) ? high : std::min<uint64_t>(r.below(300), high);
    break;
  }
  case Layout::Bool:
    n.u = r.below(2);
    break;
  default:
    break;
  }
  return n;
}

Value randomNumbers(Random &r, const std::string &type, bool specials)
{
  Value v;
  v.form = Value::Numbers;
  v.type = type;
  const Layout layout = layoutOf(type);
  // One number for each component, so a value of three floats holds three entries.
  for (uint64_t k = 0; k < layout.components; ++k)
    v.numbers.push_back(randomNumber(r, layout, specials));
  return v;
}

std::string componentText(const Layout &layout, const Number &n)
{
  switch (layout.kind) {
  case Layout::Float:
    // Only 8-byte floats are formatted as doubles. Halves take the same way as singles, which can
    // hold each half exactly.
    return capture_text::formatFloat(n.f, layout.componentBytes == 8);
  case Layout::Int:
    return std::to_string(n.i);
  case Layout::Bool:
    return n.u ? "true" : "false";
  default:
    return std::to_string(n.u);
  }
}

// ---- Writing ---------------------------------------------------------------

class Writer
{
public:
  // The writer keeps a reference to the scene, which must outlive it. The constructor draws from
  // r, so even a writer made only to format one value moves the random sequence on.
  Writer(const Scene &scene, Random &r) : m_scene(scene)
  {
    // IDs mean nothing across captures: number each kind in a random order.
    std::map<std::string, std::vector<size_t>> byKind;
    for (size_t i = 0; i < scene.objects.size(); ++i)
      byKind[scene.objects[i].kind].push_back(i);
    m_ids.resize(scene.objects.size());
    for (auto &[kind, objects] : byKind) {
      // Numbers start at 0 for each kind: three materials become material@0 to material@2 in a
      // random assignment. The map visits the kinds in sorted order, which keeps the draws
      // repeatable.
      std::shuffle(objects.begin(), objects.end(), r.engine());
      for (size_t n = 0; n < objects.size(); ++n)
        m_ids[objects[n]] = kind + "@" + std::to_string(n);
    }
    m_order.resize(scene.objects.size());
    for (size_t i = 0; i < m_order.size(); ++i)
      m_order[i] = i;
    // In half of the writers the blocks come in a random order. The frame keeps its place at the
    // front, since the shuffle starts after it.
    if (r.chance(0.5))
      std::shuffle(m_order.begin() + 1, m_order.end(), r.engine());
  }

  CaptureFiles write()
  {
    CaptureFiles files;
    std::string &out = files.text;
    out = "anari-capture 2\n\ndevice {\n  extensions ANARI_STRING_LIST";
    writeItems(out, m_scene.extensions);
    out += "}\n";
    if (m_scene.hasCalls) {
      // The total is summed from the listed calls, so a change to one count alters calls.total as
      // well.
      uint64_t total = 0;
      for (const auto &call : m_scene.calls)
        total += call.second;
      out += "\ncalls {\n  total " + std::to_string(total) + "\n";
      for (const auto &[name, count] : m_scene.calls)
        out += "  " + name + " " + std::to_string(count) + "\n";
      out += m_scene.rawCallLine;
      out += "}\n";
    }
    for (size_t i : m_order)
      writeObject(out, files, m_scene.objects[i]);
    if (!m_scene.warnings.empty()) {
      out += "\nwarnings {\n";
      for (const std::string &warning : m_scene.warnings)
        out += "  " + warning + "\n";
      out += "}\n";
    }
    // Blob names are known only once the objects are written, so files are dropped or lengthened
    // afterwards. A name may be gone if a later change altered the array's contents; erasing it
    // then does nothing.
    for (const std::string &name : m_scene.missingBlobs)
      files.blobs.erase(name);
    for (const std::string &name : m_scene.longBlobs) {
      // Without this test, operator[] would create a file that no array names.
      if (files.blobs.count(name))
        files.blobs[name].push_back(0);
    }
    return files;
  }

  // A single number stands alone and several are put in parentheses, such as (1, 2, 3). Changer
  // uses this too, to get the correct text of a value before spoiling or repeating it.
  std::string valueText(const Value &v) const
  {
    switch (v.form) {
    case Value::Numbers: {
      const Layout layout = layoutOf(v.type);
      if (v.numbers.size() == 1)
        return componentText(layout, v.numbers[0]);
      std::string text = "(";
      for (size_t k = 0; k < v.numbers.size(); ++k)
        text += (k ? ", " : "") + componentText(layout, v.numbers[k]);
      return text + ")";
    }
    case Value::Ref:
      // The ID is the one this writer drew for the target; another writer of the same scene may
      // number it differently.
      return v.ref < 0 ? "null" : m_ids[size_t(v.ref)];
    default:
      return v.text;
    }
  }

private:
  // The caller has left the line open after the type, so both forms begin with a space: an empty
  // list closes on the same line, and others get a line for each item.
  static void writeItems(std::string &out,
                         const std::vector<std::string> &items)
  {
    if (items.empty()) {
      out += " []\n";
      return;
    }
    out += " [\n";
    for (const std::string &item : items)
      out += "    " + item + "\n";
    out += "  ]\n";
  }

  void writeObject(std::string &out, CaptureFiles &files, const Object &o)
  {
    // The index is worked out from the address, so o must be the element inside the scene's list
    // and not a copy of it.
    const size_t index = size_t(&o - m_scene.objects.data());
    out += "\n" + m_ids[index];
    if (!o.subtype.empty())
      out += " " + o.subtype;
    out += " {\n";
    if (o.isArray()) {
      if (!o.dropElementType)
        out += "  elementType " + o.elementType + "\n";
      if (!o.dropDimensions) {
        out += "  dimensions (";
        for (size_t d = 0; d < o.dims.size(); ++d)
          out += (d ? ", " : "") + std::to_string(o.dims[d]);
        out += ")\n";
      }
      if (o.asBlob) {
        const std::vector<uint8_t> bytes = blobBytes(o);
        // The name is computed from the type code, the dimensions and the bytes. Arrays that agree
        // in all of these share one name and one file, and the assignment below then stores the
        // same bytes once more.
        const std::string name = capture_text::blobName(
            codeOf(o.elementType), o.dims.data(), uint32_t(o.dims.size()),
            bytes.data(), bytes.size());
        out += "  count " + std::to_string(o.elements.size()) + "\n";
        out += "  blob " + name + "\n";
        files.blobs[name] = bytes;
      } else {
        out += "  data [\n";
        for (const Value &element : o.elements)
          out += "    " + valueText(element) + "\n";
        out += "  ]\n";
      }
    } else {
      // Pointers are sorted rather than the parameters, since the scene is const here and the
      // order of its parameters has a meaning of its own.
      std::vector<const Param *> params;
      for (const Param &p : o.params)
        params.push_back(&p);
      std::sort(
          params.begin(), params.end(),
          [](const Param *x, const Param *y) { return x->name < y->name; });
      for (const Param *p : params) {
        out += "  " + p->name + " " + p->value.type;
        if (p->value.form == Value::List)
          writeItems(out, p->value.items);
        else
          out += " " + valueText(p->value) + "\n";
      }
    }
    // Comes after the regular entries, so a repeated name is the second one of its block.
    out += o.rawLine;
    out += "}\n";
  }

  static std::vector<uint8_t> blobBytes(const Object &o)
  {
    const Layout layout = layoutOf(o.elementType);
    std::vector<uint8_t> bytes;
    for (const Value &element : o.elements) {
      for (const Number &n : element.numbers) {
        // Each number is first put into the low bits of a 64-bit word and then cut into bytes,
        // lowest first, whatever the byte order of the host. An INT16 of -2 becomes fe ff.
        uint64_t raw = 0;
        if (layout.kind == Layout::Float) {
          if (layout.componentBytes == 8) {
            std::memcpy(&raw, &n.f, 8);
          } else if (layout.componentBytes == 4) {
            const float single = float(n.f);
            uint32_t word;
            std::memcpy(&word, &single, 4);
            raw = word;
          } else {
            raw = halfBits(n.f);
          }
        } else if (layout.kind == Layout::Int) {
          // The conversion extends the sign over all 64 bits, and the loop below takes just as
          // many low bytes as the component has.
          raw = uint64_t(n.i);
        } else {
          raw = n.u;
        }
        for (uint64_t b = 0; b < layout.componentBytes; ++b)
          bytes.push_back(uint8_t(raw >> (8 * b)));
      }
    }
    return bytes;
  }

  const Scene &m_scene;
  std::vector<std::string> m_ids;
  std::vector<size_t> m_order;
};

// ---- Scenes ----------------------------------------------------------------

class SceneBuilder
{
public:
  // Without sharing, no object is reached through two surfaces.
  SceneBuilder(Random &r, bool share) : m_r(r), m_share(share) {}

  // Adds the fixed parts first, then the surfaces with their materials and geometries, and last
  // the arrays that tie them to the world. Each part must exist before something refers to it,
  // because a reference needs the index that add returns.
  Scene build()
  {
    Scene s;
    // Points to the local scene, so the helpers below may be called only while build is running.
    m_scene = &s;
    s.extensions = {"\"ANARI_KHR_CAMERA_PERSPECTIVE\"",
                    "\"ANARI_KHR_GEOMETRY_TRIANGLE\""};
    if (m_r.chance(0.2))
      s.extensions.push_back("\"ANARI_KHR_MATERIAL_MATTE\"");
    s.calls = {{"anariCommitParameters", 8 + m_r.below(3)},
               {"anariNewArray1D", 3},
               {"anariRenderFrame", 1}};
    if (m_r.chance(0.3))
      s.warnings.push_back(
          "\"array1d@2: array is still mapped at render time\"");

    // The frame has to be added first: the walk over the paths starts at index 0, and the writer
    // keeps that entry at the front.
    const int frame = add("frame", "");
    const int camera = add("camera", "\"perspective\"");
    const int renderer = add("renderer", "\"default\"");
    const int world = add("world", "");
    param(frame, "camera", ref("ANARI_CAMERA", camera));
    param(frame, "renderer", ref("ANARI_RENDERER", renderer));
    param(frame, "world", ref("ANARI_WORLD", world));
    param(frame, "size", numbers("ANARI_UINT32_VEC2"));
    param(frame, "channel.color",
          text("ANARI_DATA_TYPE", "ANARI_UFIXED8_RGBA_SRGB"));
    if (m_r.chance(0.3))
      param(frame, "callback",
            text("ANARI_FRAME_COMPLETION_CALLBACK", "<opaque>"));
    param(camera, "aspect", numbers("ANARI_FLOAT32"));
    param(camera, "position", numbers("ANARI_FLOAT32_VEC3"));
    if (m_r.chance(0.5))
      param(camera, "transform", numbers("ANARI_FLOAT32_MAT4"));
    param(renderer, "background", numbers("ANARI_FLOAT32_VEC4"));
    if (m_r.chance(0.5))
      param(renderer, "name",
            text("ANARI_STRING", m_r.chance(0.5) ? "\"a\\tb\"" : "\"plain\""));
    if (m_r.chance(0.3)) {
      Value list;
      list.form = Value::List;
      list.type = "ANARI_STRING_LIST";
      list.items = {"\"x\"", "\"y\""};
      param(renderer, "tags", list);
    }
    randomParams(camera);
    randomParams(renderer);

    std::vector<int> materials, geometries;
    // Between one and two materials, and below one to three geometries, so there is something to
    // pick from when surfaces share. Without sharing both lists stay empty and each surface gets
    // its own; the count is drawn in either case.
    for (uint64_t n = 1 + m_r.below(2); m_share && n > 0; --n)
      materials.push_back(material());
    for (uint64_t n = 1 + m_r.below(3); m_share && n > 0; --n)
      geometries.push_back(geometry());
    std::vector<int> surfaces;
    // One to four surfaces. The number made so far is passed on, so that successive surfaces go
    // through the geometries in turn.
    for (uint64_t n = 1 + m_r.below(4); n > 0; --n)
      surfaces.push_back(surface(geometries, materials, surfaces.size()));
    // A reference cycle: a material that refers back to a surface.
    if (m_r.chance(0.3)) {
      const int back = m_r.pick(surfaces);
      // Without sharing there is no list of materials, so the material is taken from the surface
      // itself. It is params[1] because surface adds the geometry first and the material second.
      const int m = m_share
                        ? m_r.pick(materials)
                        : m_scene->objects[size_t(back)].params[1].value.ref;
      param(m, "next", ref("ANARI_SURFACE", back));
    }
    // A generic reference, to a sampler or an array.
    if (m_r.chance(0.4)) {
      const int sampler = add("sampler", "\"image1D\"");
      param(sampler, "filter", text("ANARI_STRING", "\"linear\""));
      const int m =
          m_share ? m_r.pick(materials)
                  : m_scene->objects[size_t(surfaces[0])].params[1].value.ref;
      // This parameter of type ANARI_OBJECT is what changeKind looks for when it makes a reference
      // name another kind of object.
      param(m, "map", ref("ANARI_OBJECT", sampler));
    }
    param(world, "surface",
          ref("ANARI_ARRAY1D", objectArray("ANARI_SURFACE", surfaces)));
    if (m_r.chance(0.5)) {
      std::vector<int> instances;
      for (uint64_t n = 1 + m_r.below(3); n > 0; --n) {
        const int instance = add("instance", "\"transform\"");
        const int group = add("group", "");
        std::vector<int> members;
        // A group has between zero and three members, so empty object arrays occur, and about one
        // member in five is null.
        for (uint64_t k = m_r.below(4); k > 0; --k) {
          if (m_r.chance(0.2))
            members.push_back(-1);
          else if (m_share)
            members.push_back(m_r.pick(surfaces));
          else
            members.push_back(surface(geometries, materials, 0));
        }
        param(group, "surface",
              ref("ANARI_ARRAY1D", objectArray("ANARI_SURFACE", members)));
        param(instance, "group", ref("ANARI_GROUP", group));
        param(instance, "transform", numbers("ANARI_FLOAT32_MAT3x4"));
        instances.push_back(instance);
      }
      param(world, "instance",
            ref("ANARI_ARRAY1D", objectArray("ANARI_INSTANCE", instances)));
    }
    return s;
  }

private:
  int material()
  {
    const int m = add("material", m_r.chance(0.8) ? "\"matte\"" : "\"pbr\"");
    param(m, "color", numbers("ANARI_FLOAT32_VEC3"));
    randomParams(m);
    return m;
  }

  // A surface of the given geometries and materials (shared ones mostly),
  // or of its own when nothing is shared.
  int surface(const std::vector<int> &geometries,
              const std::vector<int> &materials, size_t n)
  {
    const int sf = add("surface", "");
    if (m_share) {
      // Mostly by position: with two geometries, surfaces 0, 1 and 2 get geometries 0, 1 and 0.
      // The remainder keeps the index in range, and the list must not be empty.
      const int g = m_r.chance(0.7) ? geometries[n % geometries.size()]
                                    : m_r.pick(geometries);
      param(sf, "geometry", ref("ANARI_GEOMETRY", g));
      param(sf, "material", ref("ANARI_MATERIAL", m_r.pick(materials)));
    } else {
      // The geometry goes in before the material. build relies on this order when it reads
      // params[1].
      const int g = geometry();
      param(sf, "geometry", ref("ANARI_GEOMETRY", g));
      const int m = material();
      param(sf, "material", ref("ANARI_MATERIAL", m));
    }
    if (m_r.chance(0.3))
      param(sf, "id", numbers("ANARI_UINT32"));
    return sf;
  }

  // Returns an index and not a reference, since a later call may move the whole list of objects in
  // memory.
  int add(const std::string &kind, const std::string &subtype)
  {
    Object o;
    o.kind = kind;
    o.subtype = subtype;
    m_scene->objects.push_back(o);
    return int(m_scene->objects.size() - 1);
  }

  void param(int object, const std::string &name, const Value &v)
  {
    m_scene->objects[size_t(object)].params.push_back({name, v});
  }

  Value ref(const std::string &type, int target)
  {
    Value v;
    v.form = Value::Ref;
    v.type = type;
    v.ref = target;
    return v;
  }

  Value numbers(const std::string &type)
  {
    return randomNumbers(m_r, type, true);
  }

  static Value text(const std::string &type, const std::string &text)
  {
    Value v;
    v.form = Value::Text;
    v.type = type;
    v.text = text;
    return v;
  }

  void randomParams(int object)
  {
    for (uint64_t n = m_r.below(3); n > 0; --n) {
      const NumericType &t = kNumericTypes[m_r.below(std::size(kNumericTypes))];
      // The name is made from the number of parameters so far, which keeps it unique: a camera
      // with aspect and position gets p2 next.
      const size_t count = m_scene->objects[size_t(object)].params.size();
      param(object, "p" + std::to_string(count), numbers(t.name));
    }
  }

  int objectArray(const std::string &type, const std::vector<int> &items)
  {
    const int a = add("array1d", "");
    // The reference holds only until the next call of add; nothing here adds an object while it is
    // in use.
    Object &o = m_scene->objects[size_t(a)];
    o.elementType = type;
    o.dims = {items.size()};
    // An item of -1 becomes a null element.
    for (int item : items)
      o.elements.push_back(ref(type, item));
    return a;
  }

  int numericArray(const std::string &type, std::vector<uint64_t> dims)
  {
    const int a = add(dims.size() == 1 ? "array1d" : "array2d", "");
    Object &o = m_scene->objects[size_t(a)];
    o.elementType = type;
    o.dims = dims;
    uint64_t count = 1;
    for (uint64_t d : dims)
      count *= d;
    // An empty array is never a blob. For a count of 0 the chance is not even drawn.
    o.asBlob = count > 0 && m_r.chance(0.4);
    for (uint64_t i = 0; i < count; ++i)
      o.elements.push_back(randomNumbers(m_r, type, true));
    return a;
  }

  int geometry()
  {
    const int g =
        add("geometry", m_r.chance(0.7) ? "\"triangle\"" : "\"sphere\"");
    // Zero to six vertices, so an empty array of positions is among the cases.
    param(g, "vertex.position",
          ref("ANARI_ARRAY1D",
              numericArray("ANARI_FLOAT32_VEC3", {m_r.below(7)})));
    for (uint64_t n = m_r.below(3); n > 0; --n) {
      const NumericType &t = kNumericTypes[m_r.below(std::size(kNumericTypes))];
      const bool twoD = m_r.chance(0.2);
      // Two-dimensional arrays measure 2 by 1 to 3 and so are not empty, while the others have
      // zero to five elements. The drawn form must agree with the reference type given below.
      const int a =
          numericArray(t.name, twoD ? std::vector<uint64_t>{2, 1 + m_r.below(3)}
                                    : std::vector<uint64_t>{m_r.below(6)});
      param(g, "attr" + std::to_string(n),
            ref(twoD ? "ANARI_ARRAY2D" : "ANARI_ARRAY1D", a));
    }
    if (m_r.chance(0.5))
      param(g, "radius",
            numbers(m_r.chance(0.5) ? "ANARI_FLOAT32" : "ANARI_FLOAT64"));
    return g;
  }

  Random &m_r;
  bool m_share;
  Scene *m_scene{nullptr};
};

// ---- Paths of a scene
// --------------------------------------------------------

struct PathPlace
{
  // Written from the frame without naming it, as in world.surface[0].geometry.
  std::string path;
  bool numericElement{false}; // an element of an array of numbers
  bool inObjectArray{false};  // an element of an object array lies on the way
  bool objectArray{false};    // the path of an object array
};

// Every place of the walk from the frame, each object entered once.
std::vector<PathPlace> placesOf(const Scene &s)
{
  std::vector<PathPlace> places;
  std::vector<bool> seen(s.objects.size(), false);
  std::function<void(int, const std::string &, bool)> walk =
      [&](int index, const std::string &path, bool inObjectArray) {
        // Stops at null references and at objects already visited. That ends the walk on reference
        // cycles, and it means that a shared object's places are listed only under the path that
        // reaches it first.
        if (index < 0 || seen[size_t(index)])
          return;
        seen[size_t(index)] = true;
        const Object &o = s.objects[size_t(index)];
        if (o.isArray()) {
          // An empty array has no element to tell its kind by and counts as an object array, so an
          // empty array of numbers is marked as one too.
          const bool objects =
              o.elements.empty() || o.elements[0].form == Value::Ref;
          // The last place on the list is the parameter that led to this array, because the walk
          // enters a target right after adding its place.
          if (objects && !places.empty())
            places.back().objectArray = true;
          for (size_t i = 0; i < o.elements.size(); ++i) {
            const std::string p = path + "[" + std::to_string(i) + "]";
            places.push_back({p, !objects, inObjectArray || objects, false});
            if (objects)
              walk(o.elements[i].ref, p, true);
          }
          return;
        }
        // The frame's own path is empty. Its entry is only a placeholder, removed once the walk is
        // done.
        places.push_back({path.empty() ? "" : path + ".@subtype", false,
                          inObjectArray, false});
        for (const Param &p : o.params) {
          const std::string at = path.empty() ? p.name : path + "." + p.name;
          places.push_back({at, false, inObjectArray, false});
          if (p.value.form == Value::Ref)
            walk(p.value.ref, at, inObjectArray);
        }
      };
  walk(0, "", false);
  places.erase(
      std::remove_if(places.begin(), places.end(),
                     [](const PathPlace &p) { return p.path.empty(); }),
      places.end());
  return places;
}

// A pattern for a place: some of its indexes left out or written [*].
std::string patternFor(Random &r, const std::string &path, bool keepIndexes)
{
  // Copies the path and decides on each index by itself. From world.surface[2].material can come
  // world.surface[*].material or world.surface.material, and the path itself only with
  // keepIndexes.
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '[') {
      out += path[i];
      continue;
    }
    const size_t close = path.find(']', i);
    const std::string index = path.substr(i, close - i + 1);
    if (keepIndexes && r.chance(0.6))
      out += index;
    else if (r.chance(0.5))
      out += "[*]";
    // Continues behind the closing bracket, which placesOf writes for each index it opens.
    i = close;
  }
  return out;
}

// ---- Changes ---------------------------------------------------------------

class Changer
{
public:
  // Works directly on the scene it is given. The options are read only for their tolerances, so
  // that floats can be moved by distances around them.
  Changer(Random &r, Scene &s, const DiffOptions &o, unsigned categories,
          bool share)
      : m_r(r), m_s(s), m_o(o), m_categories(categories), m_share(share)
  {
  }

  std::string changes;
  // Collects the categories of the changes that were really made, not of those that were allowed.
  unsigned used{0};

  // An attempt can fail because the scene has nothing that fits or because its category is off;
  // then another kind of change is drawn. After 20 failures the scene stays as it is, without an
  // entry in changes.
  void change()
  {
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (tryChange())
        return;
    }
  }

private:
  bool tryChange()
  {
    // Moving a float has three of the 17 numbers and so comes up most often. The kinds of change
    // return false before they touch the scene, which is what allows change to try again.
    switch (m_r.below(17)) {
    case 0:
    case 1:
    case 2:
      return moveFloat();
    case 3:
      return changeNumber();
    case 4:
      return reorderElements();
    case 5:
      return changeType();
    case 6:
      return changeSubtype();
    case 7:
      return changeDimensions();
    case 8:
      return removeParameter();
    case 9:
      return changeStorage();
    case 10:
      return m_share && retarget();
    case 11:
      return outsideTheGraph();
    case 12:
      return (m_categories & kMalformedValues) && malform();
    case 13:
      return (m_categories & kDuplicateNames) && duplicate();
    case 14:
      return (m_categories & kBlobFiles) && breakBlob();
    case 15:
      return (m_categories & kBlockKinds) && changeKind();
    default:
      return changeElementType();
    }
  }

  void note(const std::string &what, unsigned category = 0)
  {
    changes += what + "\n";
    used |= category;
  }

  // A value of numbers: in a parameter or an element of a numeric array.
  // The array that holds the value found last, or null for a parameter.
  Object *m_owner{nullptr};

  Value *anyNumbers(bool floatsOnly, std::string *where = nullptr)
  {
    struct Found
    {
      Value *first;
      std::string second;
      Object *owner;
    };
    // All candidates are gathered before one is picked, so each number in the scene has the same
    // chance. The pointers lead into the scene and hold only until objects, parameters or elements
    // are added or removed.
    std::vector<Found> found;
    for (size_t i = 0; i < m_s.objects.size(); ++i) {
      Object &o = m_s.objects[i];
      for (Param &p : o.params) {
        if (p.value.form == Value::Numbers)
          found.push_back({&p.value, "parameter " + p.name, nullptr});
      }
      for (size_t k = 0; k < o.elements.size(); ++k) {
        if (o.elements[k].form == Value::Numbers)
          found.push_back({&o.elements[k],
                           "element " + std::to_string(k) + " of array " +
                               std::to_string(i),
                           &o});
      }
    }
    if (floatsOnly) {
      found.erase(std::remove_if(found.begin(), found.end(),
                                 [](const auto &f) {
                                   return layoutOf(f.first->type).kind !=
                                          Layout::Float;
                                 }),
                  found.end());
    }
    if (found.empty())
      return nullptr;
    const Found &chosen = m_r.pick(found);
    if (where)
      *where = chosen.second;
    // Remembers the array along with the value, for malform, which must take an array out of its
    // blob. For a parameter this is null.
    m_owner = chosen.owner;
    return chosen.first;
  }

  // A tolerance in force somewhere: the global ones or a rule's.
  void someTolerance(double &absTol, double &relTol, uint32_t &ulps)
  {
    // Half the time a rule's tolerances replace the global ones. The rule need not apply to the
    // float that is then moved.
    absTol = m_o.absTol;
    relTol = m_o.relTol;
    ulps = m_o.ulps;
    if (!m_o.pathTolerances.empty() && m_r.chance(0.5)) {
      const PathTolerance &t = m_r.pick(m_o.pathTolerances);
      absTol = t.absTol;
      relTol = t.relTol;
      ulps = t.ulps;
    }
  }

  bool moveFloat()
  {
    std::string where;
    Value *v = anyNumbers(true, &where);
    if (!v)
      return false;
    const Layout layout = layoutOf(v->type);
    Number &n = v->numbers[m_r.below(v->numbers.size())];
    double absTol, relTol;
    uint32_t ulps;
    someTolerance(absTol, relTol, ulps);
    // Half a tolerance should stay within it and three times as much should not. With an absolute
    // tolerance of 0.001 the value moves by 0.0005 or 0.003; a tolerance of zero is replaced by
    // 0.001 so that the value still moves.
    const double factor = m_r.chance(0.5) ? 0.5 : 3.0;
    const double sign = m_r.chance(0.5) ? 1 : -1;
    double moved = n.f;
    switch (m_r.below(5)) {
    case 0:
      moved = n.f + sign * factor * (absTol > 0 ? absTol : 1e-3);
      break;
    case 1:
      moved = n.f * (1 + sign * factor * (relTol > 0 ? relTol : 1e-3));
      break;
    case 2: {
      // Representable steps of the value's own precision.
      const uint64_t steps =
          factor < 1 ? std::max<uint32_t>(ulps, 1) : ulps + 2;
      for (uint64_t s = 0; s < steps; ++s) {
        moved =
            layout.componentBytes == 8
                ? std::nextafter(moved, sign * INFINITY)
                : double(std::nextafter(float(moved), float(sign * INFINITY)));
      }
      break;
    }
    case 3:
      // Now and then an infinity for the largest finite value or the other
      // way round, which no tolerance bridges.
      if (m_r.chance(0.4)) {
        const double largest = layout.componentBytes == 8   ? DBL_MAX
                               : layout.componentBytes == 4 ? double(FLT_MAX)
                                                            : 65504.0;
        moved = std::copysign(std::isinf(n.f) ? largest : INFINITY, n.f);
      } else {
        moved = randomFloat(m_r, layout.componentBytes, true);
      }
      break;
    default:
      moved = n.f == 0 ? -n.f : n.f; // -0 for 0, nothing else
    }
    // The result is brought back to the width of the type, so that text and blob describe the same
    // value. A single beyond FLT_MAX is turned into an infinity by hand, because converting such a
    // double to float is undefined.
    if (layout.componentBytes == 2)
      moved = halfValue(halfBits(moved));
    else if (layout.componentBytes == 4 && std::isfinite(moved))
      moved = std::fabs(moved) > FLT_MAX ? std::copysign(INFINITY, moved)
                                         : double(float(moved));
    // Right at the edge of a tolerance the verdict can hang on rounding. Such a move is made only
    // when its category is asked for, and the case is then marked with it.
    if (layout.componentBytes <= 4 && nearBound(n.f, moved)) {
      if (!(m_categories & kSingleTexts))
        return false;
      used |= kSingleTexts;
    }
    n.f = moved;
    note("moved a float of " + where + " to " +
         capture_text::formatFloat(moved, layout.componentBytes == 8));
    return true;
  }

  // Whether the distance of two single-precision values lies within two
  // steps of a tolerance in force.
  bool nearBound(double x, double y) const
  {
    if (!std::isfinite(x) || !std::isfinite(y))
      return false;
    const float top = float(std::max(std::fabs(x), std::fabs(y)));
    // The distance from the larger magnitude to the next single. Near 1 that is about 1.2e-7, so
    // for 1 and 1.001 with an absolute tolerance of 0.001 the distance is well within two steps of
    // the bound, and the pair counts as near.
    const double step = double(std::nextafter(top, INFINITY)) - double(top);
    const double d = std::fabs(x - y);
    std::vector<std::pair<double, double>> tolerances = {
        {m_o.absTol, m_o.relTol}};
    // The tolerances of all rules are tried, whether or not their patterns cover the changed
    // value.
    for (const PathTolerance &t : m_o.pathTolerances)
      tolerances.push_back({t.absTol, t.relTol});
    for (const auto &[absTol, relTol] : tolerances) {
      if (absTol > 0 && std::fabs(d - absTol) <= 2 * step)
        return true;
      if (relTol > 0 && std::fabs(d - relTol * double(top)) <= 2 * step)
        return true;
    }
    return false;
  }

  bool changeNumber()
  {
    Value *v = anyNumbers(false);
    if (!v || layoutOf(v->type).kind == Layout::Float)
      return false;
    Number &n = v->numbers[m_r.below(v->numbers.size())];
    const Layout layout = layoutOf(v->type);
    // Moves by one towards zero, or from zero and below up by one, so the ends of the range cannot
    // overflow: 127 becomes 126 and -128 becomes -127.
    if (layout.kind == Layout::Int)
      n.i = n.i > 0 ? n.i - 1 : n.i + 1;
    else if (layout.kind == Layout::Bool)
      n.u = 1 - n.u;
    else
      n.u = n.u > 0 ? n.u - 1 : 1;
    note("changed a number of type " + v->type);
    return true;
  }

  Object *anyArray(bool objects)
  {
    std::vector<Object *> found;
    for (Object &o : m_s.objects) {
      // Element types whose layout is of the kind Other are taken for object types. The test for
      // an empty type keeps objects that are no arrays away from layoutOf.
      const bool holdsObjects = !o.elementType.empty() &&
                                layoutOf(o.elementType).kind == Layout::Other;
      if (o.isArray() && holdsObjects == objects)
        found.push_back(&o);
    }
    return found.empty() ? nullptr : m_r.pick(found);
  }

  bool reorderElements()
  {
    Object *a = anyArray(m_r.chance(0.7));
    if (!a || a->elements.size() < 2)
      return false;
    // The second index is at least 1, so two different positions are swapped. Their values may
    // still be equal, and then the order changes nothing.
    std::swap(a->elements[0],
              a->elements[1 + m_r.below(a->elements.size() - 1)]);
    note("reordered the elements of an " + a->elementType + " array");
    return true;
  }

  Param *anyParam()
  {
    std::vector<Param *> found;
    for (Object &o : m_s.objects) {
      for (Param &p : o.params)
        found.push_back(&p);
    }
    return found.empty() ? nullptr : m_r.pick(found);
  }

  bool changeType()
  {
    Param *p = anyParam();
    if (!p || p->value.form != Value::Numbers)
      return false;
    const std::pair<const char *, const char *> kSwaps[] = {
        {"ANARI_FLOAT32", "ANARI_FLOAT64"},
        {"ANARI_FLOAT64", "ANARI_FLOAT32"},
        {"ANARI_UINT32", "ANARI_UINT64"},
        {"ANARI_INT32", "ANARI_INT64"},
        {"ANARI_UINT32_VEC2", "ANARI_INT32_VEC2"}};
    for (const auto &[from, to] : kSwaps) {
      if (p->value.type == from) {
        // A finite double beyond FLT_MAX has no single to stand for it. The change is refused
        // before anything was altered.
        if (std::string(to) == "ANARI_FLOAT32") {
          for (const Number &n : p->value.numbers)
            if (std::isfinite(n.f) && std::fabs(n.f) > FLT_MAX)
              return false;
        }
        p->value.type = to;
        if (layoutOf(to).kind == Layout::Int)
          for (Number &n : p->value.numbers)
            n.i = int64_t(std::min<uint64_t>(n.u, INT32_MAX));
        note("changed the type of " + p->name + " to " + to);
        return true;
      }
    }
    return false;
  }

  bool changeSubtype()
  {
    Object &o = m_s.objects[m_r.below(m_s.objects.size())];
    if (o.isArray())
      return false;
    // An object without a subtype gets one; one that has a subtype loses it or gets another, with
    // equal chance.
    o.subtype = o.subtype.empty() ? "\"new\""
                : m_r.chance(0.5) ? ""
                                  : "\"other\"";
    note("changed the subtype of a " + o.kind);
    return true;
  }

  bool changeDimensions()
  {
    Object *a = anyArray(m_r.chance(0.5));
    // Only one dimension can follow the number of elements one by one; in a 2D array a single
    // element more or less would not fit the grid.
    if (!a || a->dims.size() != 1)
      return false;
    if (!a->elements.empty() && m_r.chance(0.6)) {
      a->elements.pop_back();
    } else {
      const bool objects = layoutOf(a->elementType).kind == Layout::Other;
      // For an object array the drawn value is only a shell: its type stays, and form and
      // reference are set below to make it null.
      Value element = randomNumbers(m_r, a->elementType, true);
      if (objects) {
        element.form = Value::Ref;
        element.ref = -1;
      }
      a->elements.push_back(element);
    }
    a->dims[0] = a->elements.size();
    note("gave an " + a->elementType + " array " + std::to_string(a->dims[0]) +
         " elements");
    return true;
  }

  bool changeElementType()
  {
    Object *a = anyArray(false);
    if (!a)
      return false;
    const NumericType &t = kNumericTypes[m_r.below(std::size(kNumericTypes))];
    if (t.name == a->elementType)
      return false;
    a->elementType = t.name;
    // The elements are drawn anew because the old ones may have another number of components or
    // use another member of Number. Count and dimensions stay the same.
    for (Value &v : a->elements)
      v = randomNumbers(m_r, t.name, true);
    note(std::string("changed an element type to ") + t.name);
    return true;
  }

  bool removeParameter()
  {
    Object &o = m_s.objects[m_r.below(m_s.objects.size())];
    if (o.params.empty())
      return false;
    const size_t i = m_r.below(o.params.size());
    // The note has to come before the erase, which takes the name away. The object the parameter
    // referred to stays in the scene, perhaps no longer reachable.
    note("removed the parameter " + o.params[i].name + " of a " + o.kind);
    o.params.erase(o.params.begin() + long(i));
    return true;
  }

  bool changeStorage()
  {
    Object *a = anyArray(false);
    if (!a || a->elements.empty())
      return false;
    // An element that was made malformed exists only as text and could not be written as bytes.
    for (const Value &v : a->elements) {
      if (v.form != Value::Numbers)
        return false;
    }
    a->asBlob = !a->asBlob;
    note(std::string("stored an array ") +
         (a->asBlob ? "as a blob" : "inline"));
    return true;
  }

  bool retarget()
  {
    std::vector<Value *> refs;
    for (Object &o : m_s.objects) {
      // Parameters that refer to arrays or are null are left out, so an array is not swapped or
      // copied here. Elements of object arrays are taken even when null, and can then be made to
      // name an object.
      for (Param &p : o.params)
        if (p.value.form == Value::Ref && p.value.ref >= 0 &&
            !m_s.objects[size_t(p.value.ref)].isArray())
          refs.push_back(&p.value);
      for (Value &v : o.elements)
        if (v.form == Value::Ref)
          refs.push_back(&v);
    }
    if (refs.empty())
      return false;
    Value *v = m_r.pick(refs);
    const int choice = int(m_r.below(3));
    // A null reference has no target to take the kind from, so the kind follows from its type.
    if (v->ref < 0) {
      std::vector<int> fitting;
      for (size_t i = 0; i < m_s.objects.size(); ++i)
        if (m_s.objects[i].kind == kindOf(v->type))
          fitting.push_back(int(i));
      if (fitting.empty())
        return false;
      v->ref = m_r.pick(fitting);
      note("made a null reference name a " + kindOf(v->type));
    } else if (choice == 0) {
      v->ref = -1;
      note("made a reference null");
    } else if (choice == 1) {
      // Another object of the same kind.
      std::vector<int> same;
      for (size_t i = 0; i < m_s.objects.size(); ++i)
        if (m_s.objects[i].kind == m_s.objects[size_t(v->ref)].kind &&
            int(i) != v->ref)
          same.push_back(int(i));
      if (same.empty())
        return false;
      v->ref = m_r.pick(same);
      note("made a reference name another " + m_s.objects[size_t(v->ref)].kind);
    } else {
      // An equal copy, so that what was shared is no more (or the other way
      // round when the copy is on the expected side).
      const Object copy = m_s.objects[size_t(v->ref)];
      m_s.objects.push_back(copy);
      v->ref = int(m_s.objects.size() - 1);
      note("made a reference name an equal copy of a " + copy.kind);
    }
    return true;
  }

  static std::string kindOf(const std::string &type)
  {
    // Cuts off the six letters of ANARI_ and lowers the rest: ANARI_SURFACE becomes surface, the
    // name used for the blocks.
    std::string kind;
    for (char c : type.substr(6))
      kind += char(std::tolower(c));
    return kind;
  }

  bool outsideTheGraph()
  {
    switch (m_r.below(6)) {
    case 0:
      m_s.extensions.push_back("\"ANARI_KHR_LIGHT_POINT\"");
      note("added an extension");
      break;
    case 1:
      // The list cannot be empty here: a scene starts with at least two extensions, and a case
      // makes at most two changes.
      m_s.extensions.pop_back();
      note("removed an extension");
      break;
    case 2:
      m_s.warnings.push_back("\"unknown parameter 'x'\"");
      note("added a warning");
      break;
    case 3:
      m_s.calls[m_r.below(m_s.calls.size())].second += 1;
      note("changed a call count");
      break;
    case 4:
      // The call is added at the front, so a look at the first entry tells whether it is there
      // already. A second one would repeat the name in the block.
      if (m_s.calls.front().first == "anariMapArray")
        return false;
      m_s.calls.insert(m_s.calls.begin(), {"anariMapArray", 1});
      note("added a call");
      break;
    default:
      m_s.hasCalls = false;
      note("left out the call counts");
    }
    return true;
  }

  bool malform()
  {
    Value *v = anyNumbers(false);
    if (!v)
      return false;
    const Layout layout = layoutOf(v->type);
    Writer writer(m_s, m_r);
    // The spoiled texts are made from the correct one, so most of the value still reads well and
    // only the end is wrong.
    const std::string good = writer.valueText(*v);
    std::vector<std::string> bad = {good + "x", good + " 7", good + "garbage"};
    if (layout.kind == Layout::Float) {
      bad.push_back("abc");
      bad.push_back("0x1.8p0");
    }
    if (layout.kind == Layout::Int || layout.kind == Layout::UInt)
      bad.push_back("5z");
    // 4294967360 is 2^32 + 64, too large for a component of 32 bits; cut to 32 bits it would read
    // as 64. The further ones fill the value up to the type's number of components.
    if (layout.kind == Layout::UInt && layout.components > 1 &&
        layout.componentBytes == 4)
      bad.push_back("(96, 4294967360" +
                    std::string(layout.components > 2 ? ", 1" : "") +
                    std::string(layout.components > 3 ? ", 1" : "") + ")");
    // Gives the value the wrong number of components: (1, 2) becomes (1, 2, 1), and a single 5
    // becomes (5, 5).
    if (layout.components > 1)
      bad.push_back(good.substr(0, good.size() - 1) + ", 1)");
    else
      bad.push_back("(" + good + ", " + good + ")");
    // From now on anyNumbers passes over this value, so it is not changed a second time.
    v->form = Value::Text;
    v->text = m_r.pick(bad);
    if (m_owner)
      m_owner->asBlob = false; // a blob holds no texts
    note("wrote the value '" + v->text + "' for a " + v->type,
         kMalformedValues);
    return true;
  }

  bool duplicate()
  {
    Object &o = m_s.objects[m_r.below(m_s.objects.size())];
    if (o.isArray()) {
      o.rawLine = "  elementType " + o.elementType + "\n";
    } else if (!o.params.empty()) {
      const Param &p = m_r.pick(o.params);
      // valueText does not write lists, so a parameter that holds one cannot be repeated this way.
      if (p.value.form == Value::List)
        return false;
      Writer writer(m_s, m_r);
      o.rawLine = "  " + p.name + " " + p.value.type + " " +
                  writer.valueText(p.value) + "\n";
    } else {
      return false;
    }
    note("gave a name twice in a " + o.kind, kDuplicateNames);
    return true;
  }

  bool breakBlob()
  {
    // The array only shows that the scene has a blob. The one that gets broken is the first among
    // the written files and may belong to another array.
    Object *a = anyArray(false);
    if (!a || !a->asBlob)
      return false;
    Writer writer(m_s, m_r);
    // Names come from the contents, so a trial run of the writer tells what the files will be
    // called, whatever IDs it draws. The result may be empty if an earlier change already left out
    // the only blob.
    CaptureFiles files = writer.write();
    if (files.blobs.empty())
      return false;
    const std::string name = files.blobs.begin()->first;
    if (m_r.chance(0.5))
      m_s.missingBlobs.push_back(name);
    else
      m_s.longBlobs.push_back(name);
    note("left out or lengthened the blob " + name, kBlobFiles);
    return true;
  }

  bool changeKind()
  {
    // Three times in ten an array block loses a field; otherwise a generic reference is
    // redirected, provided the scene has one that is not null.
    if (m_r.chance(0.3)) {
      Object *a = anyArray(m_r.chance(0.5));
      if (!a)
        return false;
      (m_r.chance(0.5) ? a->dropElementType : a->dropDimensions) = true;
      note("left a field out of an array block", kBlockKinds);
      return true;
    }
    // A generic reference that names an object of another kind.
    for (Object &o : m_s.objects) {
      for (Param &p : o.params) {
        if (p.value.type != "ANARI_OBJECT" || p.value.ref < 0)
          continue;
        const Object &target = m_s.objects[size_t(p.value.ref)];
        std::vector<int> others;
        // Starts at 1 so that the frame is not chosen. The camera, the renderer and the world are
        // there to pick from, so the list is not empty.
        for (size_t i = 1; i < m_s.objects.size(); ++i)
          if (m_s.objects[i].kind != target.kind)
            others.push_back(int(i));
        p.value.ref = m_r.pick(others);
        note("made a generic reference name a " +
                 m_s.objects[size_t(p.value.ref)].kind,
             kBlockKinds);
        return true;
      }
    }
    return false;
  }

  Random &m_r;
  Scene &m_s;
  const DiffOptions &m_o;
  unsigned m_categories;
  bool m_share; // references may be turned to shared objects
};

// Without the blob infinities, a blob holds every float but those.
void withoutBlobInfinities(Scene &s)
{
  for (Object &o : s.objects) {
    if (!o.asBlob || layoutOf(o.elementType).kind != Layout::Float)
      continue;
    for (Value &v : o.elements) {
      for (Number &n : v.numbers) {
        // Infinities of either sign become 0.5. Arrays written inline are passed over and keep
        // theirs.
        if (std::isinf(n.f))
          n.f = 0.5;
      }
    }
  }
}

DiffOptions randomOptions(Random &r, const Scene &s, unsigned categories,
                          bool unordered)
{
  DiffOptions o;
  const double kAbs[] = {1e-6, 1e-3, 0.5};
  const double kRel[] = {1e-6, 1e-3, 0.1};
  const uint32_t kUlps[] = {1, 4, 100};
  if (r.chance(0.4))
    o.absTol = kAbs[r.below(3)];
  if (r.chance(0.3))
    o.relTol = kRel[r.below(3)];
  if (r.chance(0.3))
    o.ulps = kUlps[r.below(3)];
  // The paths come from the scene before any change, so a rule may point to a place that the
  // actual capture no longer has.
  const std::vector<PathPlace> places = placesOf(s);
  if (unordered && r.chance(0.4)) {
    o.allArraysUnordered = true;
  } else if (unordered) {
    std::vector<const PathPlace *> arrays;
    for (const PathPlace &p : places) {
      if (p.objectArray && r.chance(0.6))
        arrays.push_back(&p);
    }
    // An index names an element of its array only while that array is
    // ordered, that is while no other pattern makes it unordered.
    for (const PathPlace *p : arrays)
      o.unorderedArrays.push_back(patternFor(r, p->path, arrays.size() == 1));
    // No scene has such a parameter. The entry keeps the list from being empty even when no array
    // was picked, and so also turns keepIndexes off below.
    o.unorderedArrays.push_back("world.nothing");
  }
  // Indexes of object array elements only where no array is unordered: the
  // element an index names there is the judge's own choice.
  const bool keepIndexes = !o.allArraysUnordered && o.unorderedArrays.empty();
  const auto somePlace = [&]() -> const PathPlace * {
    // Elements of numeric arrays are skipped unless rules on them are asked for. After ten such
    // draws there is no place, and the caller does without that rule.
    for (int attempt = 0; attempt < 10; ++attempt) {
      const PathPlace &p = r.pick(places);
      if (p.numericElement && !(categories & kElementRules))
        continue;
      return &p;
    }
    return nullptr;
  };
  const auto elementRule = [&](const PathPlace &p, std::string &pattern) {
    pattern = patternFor(r, p.path, keepIndexes);
    // Keep the index of a numeric element when rules on elements are asked
    // for; without them, a pattern ends at the array.
    if (p.numericElement && r.chance(0.7)) {
      // The last index of the pattern is searched for behind the last dot and replaced by the one
      // from the path. For position[3] under world.surface[0].geometry.vertex, a pattern that ends
      // in position[*] is made to end in position[3]. If the index was left out, nothing is found,
      // substr keeps the whole pattern and the index is appended.
      const size_t last = pattern.rfind('.');
      const size_t index =
          pattern.find('[', last == std::string::npos ? 0 : last);
      pattern = pattern.substr(0, index) + p.path.substr(p.path.rfind('['));
    }
  };
  for (uint64_t n = r.below(3); n > 0; --n) {
    const PathPlace *p = somePlace();
    if (!p)
      continue;
    std::string pattern;
    elementRule(*p, pattern);
    if (r.chance(0.2))
      pattern += ".nothing"; // matches nothing
    o.ignorePaths.push_back(pattern);
  }
  const char *kFixed[] = {
      "calls",       "calls.anariCommitParameters", "warnings",
      "warnings[0]", "device.extensions",           "calls.total"};
  if (r.chance(0.15))
    o.ignorePaths.push_back(kFixed[r.below(6)]);
  for (uint64_t n = r.below(3); n > 0; --n) {
    const PathPlace *p = somePlace();
    if (!p)
      continue;
    PathTolerance t;
    elementRule(*p, t.pattern);
    // At or above: drop trailing segments now and then.
    while (!p->numericElement && t.pattern.find('.') != std::string::npos &&
           r.chance(0.3))
      t.pattern = t.pattern.substr(0, t.pattern.rfind('.'));
    // A subtype is no number, so the rule is moved up to the object itself: camera.@subtype
    // becomes camera.
    if (t.pattern.find(".@") != std::string::npos)
      t.pattern = t.pattern.substr(0, t.pattern.find(".@"));
    if (r.chance(0.5))
      t.absTol = kAbs[r.below(3)];
    if (r.chance(0.3))
      t.relTol = kRel[r.below(3)];
    if (r.chance(0.3))
      t.ulps = kUlps[r.below(3)];
    o.pathTolerances.push_back(t);
  }
  // In 15 of 100 cases the calls are not compared at all. One in five of the others compares only
  // their names.
  if (r.chance(0.15))
    o.compareCalls = false;
  else if (r.chance(0.2))
    o.callNamesOnly = true;
  return o;
}

} // namespace

// The names take effect from left to right, so "all,-blobs" leaves out one category while
// "-blobs,all" has them all. Empty text gives no category.
unsigned categoriesFromText(const std::string &text)
{
  unsigned categories = 0;
  std::stringstream in(text);
  std::string name;
  while (std::getline(in, name, ',')) {
    const bool without = !name.empty() && name[0] == '-';
    if (without)
      name = name.substr(1);
    unsigned bits = 0;
    if (name == "all")
      bits = kAllCategories;
    else if (name == "none")
      bits = 0;
    else {
      for (const auto &[bit, known] : kCategoryNames)
        if (name == known)
          bits = bit;
      // An empty name between two commas ends up here too, as it matches no entry of the table.
      if (bits == 0)
        throw std::invalid_argument("unknown category '" + name + "'");
    }
    categories = without ? categories & ~bits : categories | bits;
  }
  return categories;
}

// Joins the names with commas, in a form that categoriesFromText reads back to the same bits; that
// includes "none" for no category.
std::string categoryNames(unsigned categories)
{
  std::string names;
  for (const auto &[bit, name] : kCategoryNames) {
    if (categories & bit)
      names += (names.empty() ? "" : ",") + std::string(name);
  }
  return names.empty() ? "none" : names;
}

RandomCase randomCase(uint64_t seed, unsigned categories)
{
  Random r(seed);
  const bool unordered = r.chance(0.45);
  // Shared objects and unordered arrays come together only when that category is on. With it off,
  // an unordered case has no object reached through two surfaces, and Changer does not retarget
  // references either.
  const bool share = !unordered || (categories & kSharedUnordered);
  Scene expected = SceneBuilder(r, share).build();
  // Has to come before the copy is taken, so that both sides start from the same values.
  if (!(categories & kBlobInfinities))
    withoutBlobInfinities(expected);
  RandomCase c;
  c.options = randomOptions(r, expected, categories, unordered);
  Scene actual = expected;
  Changer changer(r, actual, c.options, categories, share);
  for (uint64_t n = r.below(3); n > 0; --n)
    changer.change();
  // Needed once more, since a change can bring new infinities or turn an inline array that holds
  // some into a blob.
  if (!(categories & kBlobInfinities))
    withoutBlobInfinities(actual);
  c.changes = changer.changes;
  c.categories = changer.used;
  // Kinds of scenes and options, rather than of changes.
  c.categories |= categories & (kBlobInfinities | kElementRules);
  if (unordered && share)
    c.categories |= categories & kSharedUnordered;
  // Each side has its own writer and so its own numbering and order of blocks, even when no change
  // was made. The expected side must be written first to keep the sequence of draws.
  c.expected = Writer(expected, r).write();
  c.actual = Writer(actual, r).write();
  return c;
}

// Lists only the options that differ from an empty set, in the form of command line arguments,
// each with a space in front. A rule may read --tol 'world.surface=0.5,rel=0,ulps=4'; the quotes
// keep a shell from expanding brackets and stars.
std::string optionsText(const DiffOptions &o)
{
  std::ostringstream out;
  // 17 significant digits are enough to read a double back exactly.
  out.precision(17);
  if (o.absTol)
    out << " --abs-tol " << o.absTol;
  if (o.relTol)
    out << " --rel-tol " << o.relTol;
  if (o.ulps)
    out << " --ulps " << o.ulps;
  if (o.allArraysUnordered)
    out << " --all-arrays-unordered";
  for (const std::string &p : o.unorderedArrays)
    out << " --unordered-array '" << p << "'";
  for (const std::string &p : o.ignorePaths)
    out << " --ignore '" << p << "'";
  for (const PathTolerance &t : o.pathTolerances)
    out << " --tol '" << t.pattern << "=" << t.absTol << ",rel=" << t.relTol
        << ",ulps=" << t.ulps << "'";
  if (!o.compareCalls)
    out << " --ignore-calls";
  if (o.callNamesOnly)
    out << " --call-names-only";
  return out.str();
}

} // namespace velcomp_reference
