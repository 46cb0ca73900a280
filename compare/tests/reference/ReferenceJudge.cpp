/*
 * Judges whether two captures agree under the given options and counts their differences. A Judge
 * runs once: both texts are parsed, each capture is checked as a whole, and only then are
 * extensions, the object graph from the frame down, warnings and call counts compared. A capture
 * found unusable throws BadCapture from whatever depth, and run turns that into status 2. The
 * graph walk keeps one-to-one pairs of object ids in two maps, so the result for a reference
 * depends on what was visited before it. Ignore and tolerance rules are looked up by the path that
 * led to a value.
 */
#include "ReferenceJudge.h"

#include "StrictValues.h"

#include "CaptureModel.h"
#include "capture_text/BlobName.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <vector>

namespace velcomp_reference {

namespace {

using anari::velcomp::Capture;
using anari::velcomp::DiffOptions;
using anari::velcomp::PathTolerance;
using anari::velcomp::detail::Block;
using anari::velcomp::detail::Entry;
using anari::velcomp::detail::isObjectType;
using anari::velcomp::detail::layoutOf;
using anari::velcomp::detail::Model;
using Layout = capture_text::Layout;

// A capture that cannot be compared; ends the judgement with status 2.
struct BadCapture : std::runtime_error
{
  using std::runtime_error::runtime_error;
};

// Side 0 is expected and side 1 is actual, the same numbering that indexes m_captures and
// m_models.
const char *sideName(int side)
{
  return side == 0 ? "the expected capture" : "the actual capture";
}

// ---- Paths and path patterns ------------------------------------------

struct Segment
{
  std::string name;
  bool hasIndex{false};
  uint64_t index{0};
};

// "world.surface[2].geometry" gives world, surface with index 2, geometry;
// an index written "*" is no index.
std::vector<Segment> segmentsOf(const std::string &text)
{
  std::vector<Segment> out;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    // After the last dot, dot is npos and the length passed is far too large; substr clips it to
    // the rest of the text.
    const std::string part = text.substr(start, dot - start);
    Segment segment;
    const size_t bracket = part.find('[');
    segment.name = part.substr(0, bracket);
    if (bracket != std::string::npos) {
      // Drops the bracket and the closing one: in "surface[12]" the bracket is at 7 of 11
      // characters, so 11 - 7 - 2 = 2 characters remain, "12".
      const std::string index =
          part.substr(bracket + 1, part.size() - bracket - 2);
      if (index != "*") {
        segment.hasIndex = true;
        segment.index = std::stoull(index);
      }
    }
    out.push_back(segment);
    if (dot == std::string::npos)
      return out;
    start = dot + 1;
  }
}

// A pattern without an index accepts a segment with or without one, so "surface" covers both
// "surface" and "surface[2]". A pattern with an index needs that very index: "surface[2]" covers
// neither "surface" nor "surface[3]".
bool segmentMatches(const Segment &pattern, const Segment &path)
{
  return pattern.name == path.name &&
         (!pattern.hasIndex || (path.hasIndex && pattern.index == path.index));
}

// The pattern matches the first segments of the path (all of them when
// exact is set).
bool patternMatches(const std::string &pattern, const std::string &path,
                    bool exact)
{
  const std::vector<Segment> p = segmentsOf(pattern);
  const std::vector<Segment> s = segmentsOf(path);
  // A pattern longer than the path can never match. With exact unset, "world.surface" covers
  // "world.surface[2].geometry"; with exact set it does not, as the segment counts are 2 and 3.
  if (p.size() > s.size() || (exact && p.size() != s.size()))
    return false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (!segmentMatches(p[i], s[i]))
      return false;
  }
  return true;
}

std::string join(const std::string &path, const std::string &name)
{
  // The frame is compared at the empty path, so its parameters get paths without a leading dot.
  return path.empty() ? name : path + "." + name;
}

std::string indexed(const std::string &path, size_t i)
{
  return path + "[" + std::to_string(i) + "]";
}

// ---- Floats -------------------------------------------------------------

struct Tolerance
{
  double absTol{0};
  double relTol{0};
  uint32_t ulps{0};
};

// Neighbouring representable values have neighbouring keys.
uint64_t orderedKey(double value, bool isDouble)
{
  // Negative values have all bits flipped, so larger magnitudes get smaller keys; the others get
  // the top bit set and so lie above them. In single precision -0 becomes 0x7FFFFFFF and +0
  // becomes 0x80000000, which keeps the order unbroken across zero.
  if (isDouble) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    return (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63);
  }
  const float single = static_cast<float>(value);
  uint32_t bits;
  std::memcpy(&bits, &single, 4);
  return (bits >> 31) ? uint32_t(~bits) : bits | (uint32_t(1) << 31);
}

bool floatsMatch(double x, double y, const Tolerance &t, bool isDouble)
{
  // NaN compares unequal to everything, itself included, so it has to be settled before the tests
  // below. Two NaNs match whatever their bits are.
  if (std::isnan(x) || std::isnan(y))
    return std::isnan(x) && std::isnan(y);
  if (x == y)
    return true; // -0 == +0 too
  // Equal infinities have already matched above. Without this exit, an infinity against a finite
  // number would give an infinite distance and an infinite relative bound, and any positive relTol
  // would accept it.
  if (std::isinf(x) || std::isinf(y))
    return false;
  const double d = std::fabs(x - y);
  if (d <= t.absTol)
    return true;
  // The bound scales with the larger magnitude, so swapping x and y changes nothing. With relTol
  // 0.01, 100 and 101 lie 1 apart and the bound is 1.01, so they match. The tolerances are
  // alternatives: passing one is enough.
  if (d <= t.relTol * std::max(std::fabs(x), std::fabs(y)))
    return true;
  if (t.ulps == 0)
    return false;
  // The keys are unsigned, so the smaller is subtracted from the larger to avoid wrapping round.
  // The precision must be that of the stored type, as one step in single precision spans very many
  // steps in double.
  const uint64_t kx = orderedKey(x, isDouble), ky = orderedKey(y, isDouble);
  return (kx > ky ? kx - ky : ky - kx) <= t.ulps;
}

// Both vectors must hold values of the same layout, since only the length of x is looked at.
// Tolerances apply to floats alone; integers and the remaining kinds must be equal. One component
// out of tolerance makes the whole value differ.
bool numbersMatch(const Layout &layout, const std::vector<Number> &x,
                  const std::vector<Number> &y, const Tolerance &t)
{
  for (size_t k = 0; k < x.size(); ++k) {
    switch (layout.kind) {
    case Layout::Float:
      if (!floatsMatch(x[k].f, y[k].f, t, layout.componentBytes == 8))
        return false;
      break;
    case Layout::Int:
      if (x[k].i != y[k].i)
        return false;
      break;
    default:
      if (x[k].u != y[k].u)
        return false;
    }
  }
  return true;
}

// ---- Reading blocks -------------------------------------------------------

const Entry *entryOf(const Block &block, const std::string &name)
{
  // Returns the first entry of that name. In the blocks that checkNamesUnique has passed it is
  // also the only one.
  for (const Entry &entry : block.entries) {
    if (std::string(entry.name) == name)
      return &entry;
  }
  return nullptr;
}

std::string fieldOf(const Block &block, const std::string &name)
{
  const Entry *entry = entryOf(block, name);
  return entry ? std::string(entry->value) : std::string();
}

// "(4)", "(640, 480)", "(4, 4, 2)"; empty when the text is none of those.
std::vector<uint64_t> dimensionsOf(const std::string &text)
{
  // The shortest valid text has one digit between the parentheses, hence three characters. An
  // empty result can serve as the sign of failure because a valid text yields at least one size.
  if (text.size() < 3 || text.front() != '(' || text.back() != ')')
    return {};
  std::vector<uint64_t> sizes;
  std::string rest = text.substr(1, text.size() - 2);
  while (true) {
    const size_t comma = rest.find(", ");
    std::vector<Number> size;
    if (!readValue("ANARI_UINT64", rest.substr(0, comma), size))
      return {};
    sizes.push_back(size[0].u);
    if (comma == std::string::npos)
      break;
    rest = rest.substr(comma + 2);
  }
  return sizes.size() <= 3 ? sizes : std::vector<uint64_t>();
}

uint64_t elementCount(const std::vector<uint64_t> &sizes)
{
  uint64_t count = 1;
  for (uint64_t size : sizes) {
    // Tests by division before multiplying, since the product itself would wrap round unnoticed. A
    // size of 0 is let through first, both to avoid dividing by it and because an empty array is
    // allowed.
    if (size != 0 && count > UINT64_MAX / size)
      throw BadCapture("an array too large");
    count *= size;
  }
  return count;
}

// ---- The judge --------------------------------------------------------------

class Judge
{
public:
  Judge(const Capture &expected, const Capture &actual,
        const DiffOptions &options)
      : m_captures{&expected, &actual}, m_options(options)
  {
  }

  // Only BadCapture is caught here. Other exceptions, such as the std::logic_error of
  // compareUnordered, reach the caller of judge.
  Verdict run()
  {
    Verdict verdict;
    try {
      for (int side = 0; side < 2; ++side) {
        std::string error;
        if (!anari::velcomp::detail::parseCapture(m_captures[side]->text,
                                                  m_models[side], error))
          throw BadCapture(std::string(sideName(side)) + ": " + error);
      }
      // Both captures must pass before anything is compared, because the comparison ignores the
      // results of readValue and dereferences entries such as "data" without testing them.
      for (int side = 0; side < 2; ++side)
        checkCapture(side);
      uint64_t total = compareExtensions();
      // The walk starts at the two frames, so objects that cannot be reached from them are checked
      // but never compared.
      total += compareRef("", m_models[0].frameId, m_models[1].frameId);
      total += compareWarnings();
      total += compareCalls();
      verdict.status = total > 0 ? 1 : 0;
      verdict.differences = total;
      verdict.countCertain = m_countCertain;
    } catch (const BadCapture &bad) {
      // Discards whatever was filled in so far, so that a failed judgement carries only the status
      // and the error.
      verdict = Verdict{};
      verdict.status = 2;
      verdict.error = bad.what();
    }
    return verdict;
  }

private:
  // ---- Checks of one capture, before anything is compared ----

  void checkCapture(int side)
  {
    const Model &model = m_models[side];
    checkNamesUnique(side, model.device);
    checkNamesUnique(side, model.calls);
    if (const Entry *extensions = entryOf(model.device, "extensions")) {
      if (std::string(extensions->type) != "ANARI_STRING_LIST")
        fail(side, "the extensions are not a string list");
    }
    for (const Entry &entry : model.device.entries)
      checkParameter(side, entry);
    for (const Entry &entry : model.calls.entries) {
      std::vector<Number> count;
      if (!readValue("ANARI_UINT64", entry.value, count))
        fail(side, "a call count is no count");
    }
    // Warnings get no check for repeated names: compareWarnings goes by position and reads only
    // the values.
    for (const Entry &entry : model.warnings.entries) {
      if (!isQuotedString(entry.value))
        fail(side, "a warning is no quoted text");
    }
    for (const auto &[id, block] : model.objects) {
      checkNamesUnique(side, block);
      if (block.isArray())
        checkArray(side, block);
      else {
        for (const Entry &entry : block.entries)
          checkParameter(side, entry);
      }
    }
  }

  [[noreturn]] void fail(int side, const std::string &what) const
  {
    throw BadCapture(std::string(sideName(side)) + ": " + what);
  }

  void checkNamesUnique(int side, const Block &block) const
  {
    std::set<std::string> names;
    for (const Entry &entry : block.entries) {
      if (!names.insert(entry.name).second)
        fail(side, "'" + entry.name + "' is given twice in '" + block.id + "'");
    }
  }

  void checkParameter(int side, const Entry &entry) const
  {
    const std::string type = entry.type;
    // Being a list and having the string list type must go together; either one alone is refused.
    // compareParameter relies on this when it tests only one side for being a list.
    if (entry.isList || type == "ANARI_STRING_LIST") {
      if (!entry.isList || type != "ANARI_STRING_LIST")
        fail(side, "'" + entry.name + "' is no string list");
      for (const auto &item : entry.items) {
        if (!isQuotedString(item))
          fail(side, "'" + entry.name + "' holds an item that is no string");
      }
      return;
    }
    std::vector<Number> numbers;
    if (!readValue(type, entry.value, numbers))
      fail(side, "'" + entry.value + "' is not a value of type " + type);
  }

  void checkArray(int side, const Block &block) const
  {
    const Entry *type = entryOf(block, "elementType");
    const Entry *dims = entryOf(block, "dimensions");
    const Entry *data = entryOf(block, "data");
    const Entry *blob = entryOf(block, "blob");
    std::vector<Number> none;
    if (!type || !readValue("ANARI_DATA_TYPE", type->value, none))
      fail(side, "'" + block.id + "' has no element type");
    const std::vector<uint64_t> sizes =
        dims ? dimensionsOf(dims->value) : std::vector<uint64_t>();
    if (sizes.empty())
      fail(side, "'" + block.id + "' has no dimensions");
    // Equal truth values mean that both entries are present or both are missing; exactly one is
    // required.
    if ((data != nullptr) == (blob != nullptr))
      fail(side, "'" + block.id + "' holds neither data nor one blob");
    const uint64_t count = elementCount(sizes);
    const std::string elementType = type->value;
    if (data) {
      // The list must be as long as the product of the dimensions: "(2, 3)" needs 6 items.
      if (!data->isList || data->items.size() != count)
        fail(side, "'" + block.id + "' does not list its elements");
      std::vector<Number> numbers;
      for (const auto &item : data->items) {
        if (!readValue(elementType, item, numbers))
          fail(side, "'" + item + "' is not an element of " + elementType);
      }
      return;
    }
    const std::string name = blob->value;
    const Layout layout = layoutOf(elementType);
    // Object references and types without numeric layout must be listed inline. compareArray and
    // elementTexts depend on it, as they read "data" for those types without looking for a blob.
    if (isObjectType(elementType) || layout.kind == Layout::Other)
      fail(side, "'" + block.id + "' keeps elements of that type in a blob");
    // Checked before blobSize, which builds a file path out of the name.
    if (!capture_text::isBlobName(name))
      fail(side, "'" + name + "' is no blob name");
    // For example, 4 elements of three 4-byte components need 4 * 3 * 4 = 48 bytes.
    const uint64_t bytes = count * layout.components * layout.componentBytes;
    if (blobSize(side, name) != int64_t(bytes))
      fail(side, "the blob '" + name + "' is missing or has the wrong size");
  }

  // The size of a blob of a capture, or -1 when it has none of that name.
  int64_t blobSize(int side, const std::string &name) const
  {
    const Capture &capture = *m_captures[side];
    const auto held = capture.blobs.find(name);
    // A blob held in memory takes precedence over a file of the same name; blobBytes keeps the
    // same order, so the size checked is that of the bytes read later.
    if (held != capture.blobs.end())
      return int64_t(held->second.size());
    if (capture.blobDir.empty())
      return -1;
    const std::filesystem::path path =
        std::filesystem::path(capture.blobDir) / (name + ".bin");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
      return -1;
    // On an error file_size returns the largest unsigned value, which becomes -1 here and so also
    // means that there is no blob.
    return int64_t(std::filesystem::file_size(path, error));
  }

  std::vector<uint8_t> blobBytes(int side, const std::string &name) const
  {
    const Capture &capture = *m_captures[side];
    const auto held = capture.blobs.find(name);
    if (held != capture.blobs.end())
      return held->second;
    const std::filesystem::path path =
        std::filesystem::path(capture.blobDir) / (name + ".bin");
    std::vector<uint8_t> bytes(std::filesystem::file_size(path));
    FILE *file = std::fopen(path.string().c_str(), "rb");
    if (!file)
      throw BadCapture("cannot read the blob '" + name + "'");
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // A short read ends the judgement with status 2 rather than comparing a partly filled buffer.
    if (got != bytes.size())
      throw BadCapture("cannot read the blob '" + name + "'");
    return bytes;
  }

  // ---- Path rules ----

  bool ignored(const std::string &path) const
  {
    // Patterns must match the full path, yet ignoring an object's path also drops what lies below
    // it, because callers skip an ignored path instead of descending into it.
    for (const std::string &pattern : m_options.ignorePaths) {
      if (patternMatches(pattern, path, true))
        return true;
    }
    return false;
  }

  // The most specific --tol rule at or above the path, or the global
  // tolerances.
  Tolerance toleranceAt(const std::string &path) const
  {
    const PathTolerance *best = nullptr;
    size_t bestSegments = 0, bestIndexes = 0;
    for (const PathTolerance &rule : m_options.pathTolerances) {
      if (!patternMatches(rule.pattern, path, false))
        continue;
      const std::vector<Segment> segments = segmentsOf(rule.pattern);
      size_t indexes = 0;
      for (const Segment &segment : segments)
        indexes += segment.hasIndex ? 1 : 0;
      // More segments win, then more indexes, and in a full tie the later rule. For
      // "world.surface[2].color", the rule "world.surface[2]" beats "world.surface", as both have
      // two segments but only the first has an index.
      if (!best || segments.size() > bestSegments ||
          (segments.size() == bestSegments && indexes >= bestIndexes)) {
        best = &rule;
        bestSegments = segments.size();
        bestIndexes = indexes;
      }
    }
    // The chosen rule replaces all three global tolerances; they are not combined with it.
    if (best)
      return {best->absTol, best->relTol, best->ulps};
    return {m_options.absTol, m_options.relTol, m_options.ulps};
  }

  bool unordered(const std::string &path, const std::string &type) const
  {
    // Only arrays of objects can be unordered. Numeric arrays are compared by position even when
    // allArraysUnordered is set.
    if (!isObjectType(type))
      return false;
    if (m_options.allArraysUnordered)
      return true;
    for (const std::string &pattern : m_options.unorderedArrays) {
      if (patternMatches(pattern, path, true))
        return true;
    }
    return false;
  }

  // ---- The object graph ----

  const Block &block(int side, const std::string &id) const
  {
    const Model &model = m_models[side];
    // checkCapture does not look for undefined references. They come out only when a lookup during
    // the comparison meets one, and the verdict then becomes status 2.
    if (model.objects.count(id) == 0)
      throw BadCapture(std::string(sideName(side)) + " refers to '" + id +
                       "', which it does not define");
    return model.objects.at(id);
  }

  // The differences between the objects two references at path name.
  uint64_t compareRef(const std::string &path, const std::string &e,
                      const std::string &a)
  {
    if (e == "null" || a == "null") {
      // The object against null must exist all the same.
      if (e != "null")
        block(0, e);
      if (a != "null")
        block(1, a);
      return e == a ? 0 : 1;
    }
    // An object met before is not walked again, so its differences count once, under the path that
    // reached it first, and only that path decides which rules apply. Here the question is just
    // whether it still faces the same partner.
    const auto pairedE = m_toActual.find(e);
    if (pairedE != m_toActual.end())
      return pairedE->second == a ? 0 : 1;
    // Keeps the pairing one-to-one: if the expected capture has two objects where the actual one
    // shares a single object, the second reference counts as a difference.
    if (m_toExpected.count(a))
      return 1;
    // The pair is entered before its contents are compared. Objects that refer back to each other
    // then end at the lookup above instead of recursing forever.
    m_toActual[e] = a;
    m_toExpected[a] = e;
    const Block &bE = block(0, e);
    const Block &bA = block(1, a);
    // The pair stays recorded, so a later reference to the same two objects adds no second
    // difference.
    if (std::string(bE.type) != std::string(bA.type))
      return 1; // objects of two kinds
    if (bE.isArray())
      return compareArray(path, bE, bA);
    uint64_t differences = 0;
    if (bE.hasSubtype != bA.hasSubtype ||
        std::string(bE.subtype) != std::string(bA.subtype)) {
      if (!ignored(join(path, "@subtype")))
        ++differences;
    }
    std::set<std::string> names;
    for (const Entry &entry : bE.entries)
      names.insert(entry.name);
    for (const Entry &entry : bA.entries)
      names.insert(entry.name);
    // The set gives the union of both sides' names in sorted order. That makes the walk, and with
    // it the first path to a shared object, independent of the order in which a capture lists its
    // parameters.
    for (const std::string &name : names) {
      const std::string p = join(path, name);
      if (!ignored(p))
        differences +=
            compareParameter(p, entryOf(bE, name), entryOf(bA, name));
    }
    return differences;
  }

  uint64_t compareParameter(const std::string &path, const Entry *x,
                            const Entry *y)
  {
    // The name came from at least one side, so a null entry means a parameter that only one
    // capture has.
    if (!x || !y)
      return 1;
    const std::string type = x->type;
    if (type != std::string(y->type))
      return 1;
    if (isObjectType(type))
      return compareRef(path, x->value, y->value);
    if (x->isList) {
      // String lists are compared in order and item by item, but any mismatch counts as one
      // difference for the whole list.
      std::vector<std::string> itemsE(x->items.begin(), x->items.end());
      std::vector<std::string> itemsA(y->items.begin(), y->items.end());
      return itemsE == itemsA ? 0 : 1;
    }
    std::vector<Number> numbersE, numbersA;
    readValue(type, x->value, numbersE);
    readValue(type, y->value, numbersA);
    const Layout layout = layoutOf(type);
    if (layout.kind == Layout::Other)
      return std::string(x->value) == std::string(y->value) ? 0 : 1;
    return numbersMatch(layout, numbersE, numbersA, toleranceAt(path)) ? 0 : 1;
  }

  uint64_t compareArray(const std::string &path, const Block &bE,
                        const Block &bA)
  {
    const std::string type = fieldOf(bE, "elementType");
    if (type != fieldOf(bA, "elementType"))
      return ignored(join(path, "@elementType")) ? 0 : 1;
    const bool sameSize = dimensionsOf(fieldOf(bE, "dimensions")) ==
                          dimensionsOf(fieldOf(bA, "dimensions"));
    // A shape can differ while the element count agrees, as with "(2, 3)" and "(3, 2)". Ignoring
    // "@dimensions" drops this difference only; the exits below still test sameSize.
    const uint64_t sizeDifference =
        sameSize || ignored(join(path, "@dimensions")) ? 0 : 1;
    if (isObjectType(type)) {
      std::vector<std::string> itemsE, itemsA;
      for (const auto &item : entryOf(bE, "data")->items)
        itemsE.push_back(item);
      for (const auto &item : entryOf(bA, "data")->items)
        itemsA.push_back(item);
      // Unordered arrays are paired even when the sizes differ. With 3 and 4 elements this gives
      // 2: one for the dimensions and one for the pairing that cannot succeed.
      if (unordered(path, type))
        return sizeDifference + compareUnordered(path, itemsE, itemsA);
      // From here on elements are matched by index, which needs equal shapes on both sides.
      if (!sameSize)
        return sizeDifference;
      uint64_t differences = 0;
      for (size_t j = 0; j < itemsE.size(); ++j) {
        if (!ignored(indexed(path, j)))
          differences += compareRef(indexed(path, j), itemsE[j], itemsA[j]);
      }
      return differences;
    }
    if (!sameSize)
      return sizeDifference;
    const Entry *blobE = entryOf(bE, "blob");
    const Entry *blobA = entryOf(bA, "blob");
    if (blobE && blobA &&
        std::string(blobE->value) == std::string(blobA->value))
      return 0; // a blob's name stands for its content
    const Layout layout = layoutOf(type);
    const std::vector<std::string> textsE = elementTexts(0, bE);
    const std::vector<std::string> textsA = elementTexts(1, bA);
    // Inline items and blob bytes are both turned into Number values, so an array given inline on
    // one side can be compared with a blob on the other.
    const std::vector<std::vector<Number>> numbersE = elementNumbers(0, bE);
    const std::vector<std::vector<Number>> numbersA = elementNumbers(1, bA);
    uint64_t differences = 0;
    // For each type only one of the two forms is filled and the other stays empty, so the larger
    // size is the element count.
    const size_t count = std::max(textsE.size(), numbersE.size());
    for (size_t i = 0; i < count; ++i) {
      const std::string p = indexed(path, i);
      if (ignored(p))
        continue;
      const bool match =
          layout.kind == Layout::Other
              ? textsE[i] == textsA[i]
              : numbersMatch(layout, numbersE[i], numbersA[i], toleranceAt(p));
      differences += match ? 0 : 1;
    }
    return differences;
  }

  // The texts of the elements of an array of a type without numeric
  // layout (inline only, as checkArray makes sure).
  std::vector<std::string> elementTexts(int, const Block &block) const
  {
    std::vector<std::string> texts;
    if (layoutOf(fieldOf(block, "elementType")).kind != Layout::Other)
      return texts;
    for (const auto &item : entryOf(block, "data")->items)
      texts.push_back(item);
    return texts;
  }

  std::vector<std::vector<Number>> elementNumbers(int side,
                                                  const Block &block) const
  {
    const std::string type = fieldOf(block, "elementType");
    const Layout layout = layoutOf(type);
    std::vector<std::vector<Number>> elements;
    if (layout.kind == Layout::Other)
      return elements;
    if (const Entry *data = entryOf(block, "data")) {
      for (const auto &item : data->items) {
        elements.emplace_back();
        readValue(type, item, elements.back());
      }
      return elements;
    }
    const std::vector<uint8_t> bytes = blobBytes(side, fieldOf(block, "blob"));
    const size_t size = layout.components * layout.componentBytes;
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
      elements.emplace_back();
      for (size_t k = 0; k < layout.components; ++k)
        elements.back().push_back(
            decode(layout, bytes.data() + at + k * layout.componentBytes));
    }
    return elements;
  }

  static Number decode(const Layout &layout, const uint8_t *bytes)
  {
    uint64_t raw = 0; // little-endian
    // Built up by shifts, the value does not depend on the byte order of the machine running the
    // judge.
    for (size_t b = 0; b < layout.componentBytes; ++b)
      raw |= uint64_t(bytes[b]) << (8 * b);
    const unsigned bits = unsigned(layout.componentBytes * 8);
    Number n;
    switch (layout.kind) {
    case Layout::Float:
      if (bits == 64) {
        std::memcpy(&n.f, &raw, 8);
      } else if (bits == 32) {
        const uint32_t word = uint32_t(raw);
        float single;
        std::memcpy(&single, &word, 4);
        n.f = single;
      } else {
        n.f = halfValue(uint16_t(raw));
      }
      break;
    case Layout::Int:
      // Moves the sign bit to the top and shifts back so that it fills the upper bits. The byte
      // 0xFE is 254 in raw and comes out as -2.
      n.i = bits == 64 ? int64_t(raw)
                       : int64_t(raw << (64 - bits)) >> (64 - bits);
      break;
    case Layout::Bool:
      // Any nonzero value counts as true, so 1 and 255 compare equal.
      n.u = raw != 0 ? 1 : 0;
      break;
    default:
      n.u = raw;
    }
    return n;
  }

  static double halfValue(uint16_t bits)
  {
    // Half precision has 5 exponent bits and 10 fraction bits. For 0x3C00 they are 15 and 0,
    // giving 1024 * 2^-10 = 1; 0x0001 has exponent 0 and gives 2^-24, the smallest positive value.
    const int exponent = (bits >> 10) & 31;
    const int fraction = bits & 1023;
    double value;
    if (exponent == 31)
      value = fraction == 0 ? INFINITY : NAN;
    else if (exponent == 0)
      value = std::ldexp(fraction, -24);
    else
      value = std::ldexp(fraction + 1024, exponent - 25);
    return (bits & 0x8000) ? -value : value;
  }

  // Whether some one-to-one pairing of the elements has no difference:
  // the pairings are tried in the order of the permutations of the actual
  // elements, each pair compared with what the pairs before it paired.
  uint64_t compareUnordered(const std::string &path,
                            const std::vector<std::string> &e,
                            const std::vector<std::string> &a)
  {
    // The search may go through all permutations, 40320 for 8 elements. The exception is no
    // BadCapture, so it leaves run instead of becoming a status.
    if (e.size() > 8)
      throw std::logic_error("an unordered array too large for the judge");
    std::vector<bool> used(a.size(), false);
    const auto before = std::make_pair(m_toActual, m_toExpected);
    // On success the pairs found stay in the maps and bind every later comparison that meets the
    // same objects.
    if (e.size() == a.size() && pairFrom(path, e, a, 0, used))
      return 0;
    m_toActual = before.first;
    m_toExpected = before.second;
    // A failed pairing counts as 1 however many elements disagree, so the total no longer tells
    // the exact number of differences.
    m_countCertain = false;
    // Every element must still refer to objects its capture defines.
    for (int side = 0; side < 2; ++side) {
      for (const std::string &item : side == 0 ? e : a) {
        if (item != "null")
          block(side, item);
      }
    }
    return 1;
  }

  // Backtracking search: gives expected element i some unused actual element, then does the same
  // for the rest. It needs lists of equal length, and returns true with the maps holding the pairs
  // of the first full match.
  bool pairFrom(const std::string &path, const std::vector<std::string> &e,
                const std::vector<std::string> &a, size_t i,
                std::vector<bool> &used)
  {
    if (i == e.size())
      return true;
    const std::string p = indexed(path, i);
    for (size_t k = 0; k < a.size(); ++k) {
      if (used[k])
        continue;
      // compareRef enters pairs even when it finds differences, so both maps are copied before
      // each attempt and put back after a failed one. m_countCertain is restored too, since a
      // nested unordered array may have cleared it in an attempt that is then given up.
      const auto before = std::make_pair(m_toActual, m_toExpected);
      const bool certain = m_countCertain;
      // At an ignored index any unused element will do, and the two objects are not paired. The
      // path uses the position in the expected array, not in the actual one.
      if ((ignored(p) || compareRef(p, e[i], a[k]) == 0)) {
        used[k] = true;
        if (pairFrom(path, e, a, i + 1, used))
          return true;
        used[k] = false;
      }
      m_toActual = before.first;
      m_toExpected = before.second;
      m_countCertain = certain;
    }
    return false;
  }

  // ---- Outside the object graph ----

  uint64_t compareExtensions() const
  {
    if (ignored("device.extensions"))
      return 0;
    std::multiset<std::string> e, a;
    if (const Entry *list = entryOf(m_models[0].device, "extensions"))
      e.insert(list->items.begin(), list->items.end());
    if (const Entry *list = entryOf(m_models[1].device, "extensions"))
      a.insert(list->items.begin(), list->items.end());
    uint64_t differences = 0;
    // Each copy that one side lists more often than the other counts.
    std::set<std::string> names(e.begin(), e.end());
    names.insert(a.begin(), a.end());
    for (const std::string &name : names) {
      const size_t x = e.count(name), y = a.count(name);
      // The subtraction is unsigned, so the larger count goes first. Lists "A, A, B" and "A, B, B"
      // give 1 for A and 1 for B, 2 in all.
      differences += x > y ? x - y : y - x;
    }
    return differences;
  }

  uint64_t compareWarnings() const
  {
    const auto &e = m_models[0].warnings.entries;
    const auto &a = m_models[1].warnings.entries;
    uint64_t differences = 0;
    // Warnings are matched by position, so one inserted at the front shifts all that follow.
    // Beyond the shorter list, each warning left over counts as a difference.
    for (size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
      const bool same = i < e.size() && i < a.size() &&
                        std::string(e[i].value) == std::string(a[i].value);
      if (!same && !ignored("warnings[" + std::to_string(i) + "]"))
        ++differences;
    }
    return differences;
  }

  uint64_t compareCalls() const
  {
    const Model &e = m_models[0];
    const Model &a = m_models[1];
    if (!m_options.compareCalls || ignored("calls") ||
        (!e.hasCalls && !a.hasCalls))
      return 0;
    // If just one capture recorded calls, that is a single difference and no counts are compared.
    if (e.hasCalls != a.hasCalls)
      return 1;
    std::set<std::string> names;
    for (const Entry &entry : e.calls.entries)
      names.insert(entry.name);
    for (const Entry &entry : a.calls.entries)
      names.insert(entry.name);
    // A side that does not list "total" counts as 0 there, so adding the name is harmless when
    // neither has it.
    names.insert("total");
    uint64_t differences = 0;
    for (const std::string &name : names) {
      const uint64_t x = countOf(e.calls, name), y = countOf(a.calls, name);
      // With callNamesOnly just the use of a call matters: 3 against 5 agrees, 0 against 5
      // differs, and a missing name equals a count of 0. The total is left out, as it is no call
      // of its own.
      const bool differ = m_options.callNamesOnly
                              ? name != "total" && (x == 0) != (y == 0)
                              : x != y;
      if (differ && !ignored(join("calls", name)))
        ++differences;
    }
    return differences;
  }

  static uint64_t countOf(const Block &calls, const std::string &name)
  {
    std::vector<Number> count;
    if (const Entry *entry = entryOf(calls, name))
      readValue("ANARI_UINT64", entry->value, count);
    return count.empty() ? 0 : count[0].u;
  }

  // The captures and the options are not copied, so they must outlive the Judge.
  const Capture *m_captures[2];
  const DiffOptions &m_options;
  Model m_models[2];
  // Each map is the inverse of the other; they must be changed, saved and restored together.
  std::map<std::string, std::string> m_toActual, m_toExpected;
  bool m_countCertain{true};
};

} // namespace

Verdict judge(const Capture &expected, const Capture &actual,
              const DiffOptions &options)
{
  // Each judgement needs a new Judge, because run does not reset the pairs or m_countCertain.
  return Judge(expected, actual, options).run();
}

} // namespace velcomp_reference
