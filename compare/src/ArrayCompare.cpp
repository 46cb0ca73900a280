#include "Differ.h"

#include "FloatBlocks.h"
#include "FloatTolerance.h"
#include "InvalidCapture.h"
#include "TupleParts.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace anari::velcomp {

using detail::Block;
using detail::Entry;
using detail::Layout;

namespace {

[[gnu::noinline]] std::string elementPath(const std::string &path,
                                          uint64_t index)
{
  return path + "[" + std::to_string(index) + "]";
}

// The value of a block's entry, or an empty text.
std::string_view fieldText(const Block &block, const char *name)
{
  const Entry *entry = block.find(name);
  return entry ? std::string_view(entry->value) : std::string_view();
}

const GraphWalk::Items &dataItems(const Block &block)
{
  static const GraphWalk::Items kNone;
  const Entry *data = block.find("data");
  return data ? data->items : kNone;
}

bool isTrue(const uint8_t *p, uint64_t width)
{
  for (uint64_t i = 0; i < width; ++i) {
    if (p[i] != 0)
      return true;
  }
  return false;
}

template <typename T> T load(const uint8_t *p)
{
  T value;
  std::memcpy(&value, p, sizeof(T));
  return value;
}

} // namespace

void Differ::enterArray(size_t node, const Block &bE, const Block &bA,
                        const At &at)
{
  // A block met on both sides (a model compared with itself) matches in
  // its fields and elements; only the objects it holds remain to walk.
  const bool same = &bE == &bA;
  const std::string_view tE = fieldText(bE, "elementType");
  const std::string_view tA = fieldText(bA, "elementType");
  const bool ignoresType = ignoresBelow(at, "@elementType");
  const bool ignoresDimensions = ignoresBelow(at, "@dimensions");
  if (!same && tE != tA) {
    if (!ignoresType)
      reportArrayField(m_walk.path, "@elementType", tE, tA);
    return;
  }

  const bool objects = detail::isObjectType(tE);
  const bool unordered =
      objects && (m_rules.unordered(at) || m_options.allArraysUnordered);
  const std::string_view dE = fieldText(bE, "dimensions");
  const std::string_view dA = fieldText(bA, "dimensions");
  if (!same && dE != dA) {
    if (!ignoresDimensions)
      reportArrayField(m_walk.path, "@dimensions", dE, dA);
    if (!unordered)
      return;
  }

  if (!objects) {
    // Rules that name elements of the array by number; with none (the
    // usual case) the elements are compared as a whole.
    m_elementRules.clear();
    if (PathRules::alive(at)) {
      m_rules.elementRules(at, detail::elementCountOf(dE).value_or(UINT64_MAX),
                           m_elementRules);
    }
    if (!same)
      compareValueArray(m_walk.path, bE, bA, tE, dE, at);
    return;
  }
  const Items &iE = dataItems(bE);
  const Items &iA = dataItems(bA);
  if (unordered) {
    // The matching runs nested walks; it gets a path of its own, since
    // they change the walk's.
    m_matcher.compare(std::string(m_walk.path), at, iE, iA);
    return;
  }
  m_walk.pushFrame(FrameKind::OrderedArray, node, at);
  GraphWalk::Frame &frame = m_walk.frames.back();
  frame.itemsE = &iE;
  frame.itemsA = &iA;
  frame.count = std::min(iE.size(), iA.size());
}

void Differ::stepOrderedArray(size_t level)
{
  GraphWalk::Frame &frame = m_walk.frames[level];
  m_walk.path.resize(frame.pathLength);
  m_rules.release(frame.at.end);
  while (frame.next < frame.count) {
    const size_t j = frame.next++;
    const At at = m_rules.index(frame.at, j);
    if (!m_rules.ignores(at)) {
      m_walk.appendIndex(j);
      enterRef((*frame.itemsE)[j], (*frame.itemsA)[j], at);
      return;
    }
    m_rules.release(frame.at.end);
  }
  m_walk.frames.pop_back();
}

void Differ::reportArrayField(const std::string &path, const char *field,
                              std::string_view expected,
                              std::string_view actual)
{
  const std::string at = join(path, field);
  m_sink->countStructure();
  if (!m_sink->countedOnly())
    m_sink->add(at, expected, actual);
}

void Differ::compareValueArray(const std::string &path, const Block &bE,
                               const Block &bA, std::string_view elementType,
                               std::string_view dimensions, const At &at)
{
  // Blob names are content hashes: equal names mean equal contents.
  const Entry *blobE = bE.find("blob");
  const Entry *blobA = bA.find("blob");
  if (blobE && blobA && blobE->value == blobA->value)
    return;
  // Equal inline texts read as equal elements, so nothing needs reading;
  // a trial still counts the elements as compared.
  if (!blobE && !blobA && dataItems(bE) == dataItems(bA)) {
    countTrialWork(dataItems(bE).size() * UnorderedMatcher::kInlineElementWork);
    return;
  }

  const std::optional<uint64_t> count = detail::elementCountOf(dimensions);
  const Elements eE = elementsOf(0, bE, elementType, count);
  const Elements eA = elementsOf(1, bA, elementType, count);
  compareElements(path, eE, eA, m_rules.tolerances(at), m_elementRules);
}

Elements Differ::elementsOf(int side, const Block &block,
                            std::string_view elementType,
                            std::optional<uint64_t> count) const
{
  Elements elements;
  const ElementLayout layout = elementLayoutOf(elementType);
  elements.layout = layout.layout;
  elements.type = elementType;
  const Entry *blob = block.find("blob");
  if (!blob) {
    elements.items = &dataItems(block);
    elements.elementCount = elements.items->size();
    // Trials meet the same arrays again and again: their elements are read
    // once per comparison.
    if (m_matcher.inTrial() && elements.layout.kind != Layout::Other &&
        elements.layout.components != 0) {
      auto known = m_decodedItems.find(&block);
      if (known == m_decodedItems.end())
        known = m_decodedItems.emplace(&block, elements.decodeItems()).first;
      elements.decoded = &known->second;
    }
    return elements;
  }
  const std::optional<uint64_t> needed = blobBytesFor(elementType, count);
  if (layout.opaque) {
    // Nothing of such a blob is compared; it only has to be there.
    requireBlob(*m_captures[side], side, std::string(blob->value), needed);
    elements.opaque = true;
    elements.fromBlob = true;
    elements.elementCount = count.value_or(0);
    return elements;
  }

  elements.bytes =
      loadBlob(*m_captures[side], side, std::string(blob->value), needed);
  elements.elementCount = count.value_or(0);
  elements.fromBlob = true;
  return elements;
}

template <typename OnDifference>
bool Differ::forEachDifferingElement(const Elements &eE, const Elements &eA,
                                     uint64_t begin, uint64_t end,
                                     const DiffOptions &tolerances,
                                     OnDifference &&onDifference)
{
  uint64_t n = std::min({eE.elementCount, eA.elementCount, end});
  // Two blobs of elements without bytes (kind Other, or a nonsense width)
  // have nothing that could differ, however many elements they claim.
  if (eE.fromBlob && eA.fromBlob && eE.elementBytes() == 0)
    n = 0;
  bool goOn = true;
  const Layout &layout = eE.layout;
  uint64_t visited = 0;

  if (eE.fromBlob && eA.fromBlob && layout.kind != Layout::Other &&
      layout.components != 0) {
    // Both sides are raw bytes of the same layout: decode in place, one
    // block of elements at a time.
    const uint64_t size = eE.elementBytes();
    const uint64_t perBlock = std::max<uint64_t>(
        1, BlobBytes::kBlockBytes / std::max<uint64_t>(size, 1));
    const uint8_t *pE = nullptr;
    const uint8_t *pA = nullptr;
    uint64_t blockEnd = begin;
    const uint64_t width = layout.componentBytes;
    const bool floats = layout.kind == Layout::Float;
    std::vector<Scalar> x, y;
    for (uint64_t i = begin; i < n; ++i, pE += size, pA += size) {
      if (i == blockEnd) {
        const uint64_t inBlock = std::min(perBlock, n - i);
        pE = eE.bytes.bytesAt(i * size, inBlock * size);
        pA = eA.bytes.bytesAt(i * size, inBlock * size);
        blockEnd = i + inBlock;
        // A block of floats that all fit the quick rule holds no difference;
        // any other block goes element by element.
        if (floats &&
            (std::memcmp(pE, pA, size_t(inBlock * size)) == 0 ||
             floatsWithin(pE, pA, size_t(inBlock * layout.components), width,
                          tolerances.absTol, tolerances.relTol))) {
          visited += inBlock;
          i = blockEnd - 1;
          pE += (inBlock - 1) * size;
          pA += (inBlock - 1) * size;
          continue;
        }
      }
      ++visited;
      bool same = true;
      if (floats && (width == 4 || width == 8)) {
        for (uint64_t k = 0; k < layout.components && same; ++k) {
          const double xk =
              width == 4 ? load<float>(pE + 4 * k) : load<double>(pE + 8 * k);
          const double yk =
              width == 4 ? load<float>(pA + 4 * k) : load<double>(pA + 8 * k);
          same = xk == yk || floatsMatch(xk, yk, width == 8, tolerances);
        }
      } else if (layout.kind == Layout::Bool && width <= 8) {
        // Bools by their truth: any non-zero value is true.
        for (uint64_t k = 0; k < layout.components && same; ++k) {
          same = isTrue(pE + k * width, width) == isTrue(pA + k * width, width);
        }
      } else if (!floats && width <= 8) {
        // Integers are compared by their stored values.
        same = std::memcmp(pE, pA, size) == 0;
      } else {
        eE.components(i, x);
        eA.components(i, y);
        for (uint64_t k = 0; k < layout.components && same; ++k) {
          same = floats ? floatsMatch(x[k].floatValue, y[k].floatValue,
                                      width == 8, tolerances)
                        : x[k].intValue == y[k].intValue &&
                              x[k].uintValue == y[k].uintValue;
        }
      }
      if (!same && !onDifference(i)) {
        goOn = false;
        break;
      }
    }
  } else {
    std::vector<Scalar> x, y;
    const bool numeric = layout.kind != Layout::Other && layout.components != 0;
    const bool bothInline = !eE.fromBlob && !eA.fromBlob;
    // The device writes "<opaque>" for an inline element of a type without a
    // numeric layout: such a text stands for whatever the blob holds.
    const Elements *opaqueInline = nullptr;
    if (eE.fromBlob != eA.fromBlob &&
        detail::layoutOf(eE.type).kind == Layout::Other)
      opaqueInline = eE.fromBlob ? &eA : &eE;
    for (uint64_t i = begin; i < n; ++i) {
      ++visited;
      bool same;
      if (bothInline && (*eE.items)[i] == (*eA.items)[i]) {
        // Equal texts read as equal values, or are equal as text.
        same = true;
      } else if (opaqueInline && (*opaqueInline->items)[i] == "<opaque>") {
        same = true;
      } else if (numeric && eE.components(i, x) && eA.components(i, y)) {
        same = true;
        for (uint64_t k = 0; k < layout.components && same; ++k) {
          switch (layout.kind) {
          case Layout::Int:
            same = x[k].intValue == y[k].intValue;
            break;
          case Layout::Float:
            same = floatsMatch(x[k].floatValue, y[k].floatValue,
                               layout.componentBytes == 8, tolerances);
            break;
          default:
            same = x[k].uintValue == y[k].uintValue;
            break;
          }
        }
      } else {
        same = eE.text(i) == eA.text(i);
      }
      if (!same && !onDifference(i)) {
        goOn = false;
        break;
      }
    }
  }
  countTrialWork(visited * (eE.fromBlob && eA.fromBlob
                                ? UnorderedMatcher::kBlobElementWork
                                : UnorderedMatcher::kInlineElementWork));
  return goOn;
}

void Differ::compareElements(const std::string &path, const Elements &eE,
                             const Elements &eA, const DiffOptions &tolerances,
                             const std::vector<PathRules::ElementRule> &rules)
{
  uint64_t differing = 0;
  uint64_t listed = 0;
  const bool floats = eE.layout.kind == Layout::Float;
  DifferenceSink &sink = *m_sink;
  std::vector<Scalar> x, y;
  const auto onDifference = [&](uint64_t i) {
    ++differing;
    if (floats && sink.records() && eE.components(i, x) &&
        eA.components(i, y)) {
      for (size_t k = 0; k < x.size() && k < y.size(); ++k) {
        sink.noteDeviation(x[k].floatValue, y[k].floatValue, k, x.size(),
                           [&] { return elementPath(path, i); });
      }
    }
    if (listed < m_options.maxElementDifferences) {
      if (!sink.countedOnly())
        sink.add(elementPath(path, i), eE.text(i), eA.text(i));
      ++listed;
    } else {
      sink.count();
    }
    // A sink that keeps nothing only needs to know that something differs.
    return sink.records();
  };
  // The runs of elements between those the rules treat apart go as one,
  // the elements treated apart one by one.
  uint64_t from = 0;
  bool goOn = true;
  for (const PathRules::ElementRule &rule : rules) {
    goOn = forEachDifferingElement(eE, eA, from, rule.index, tolerances,
                                   onDifference);
    if (goOn && !rule.ignored) {
      goOn = forEachDifferingElement(eE, eA, rule.index, rule.index + 1,
                                     m_rules.tolerances(rule), onDifference);
    }
    from = rule.index + 1;
    if (!goOn)
      break;
  }
  if (goOn) {
    forEachDifferingElement(eE, eA, from, UINT64_MAX, tolerances, onDifference);
  }

  if (differing > listed)
    sink.addSummary(path, differing - listed);
}

void Differ::noteTupleDeviations(const std::string &path,
                                 std::string_view typeName,
                                 std::string_view expected,
                                 std::string_view actual)
{
  const uint64_t width = detail::layoutOf(typeName).componentBytes;
  if (!m_sink->records())
    return;
  std::vector<std::string_view> pe, pa;
  detail::splitTuple(expected, pe);
  detail::splitTuple(actual, pa);
  if (pe.size() != pa.size())
    return;
  for (size_t k = 0; k < pe.size(); ++k) {
    double x, y;
    if (parseFloat(pe[k], x, width) && parseFloat(pa[k], y, width))
      m_sink->noteDeviation(x, y, k, pe.size(), [&] { return path; });
  }
}

bool Differ::valuesMatch(const Entry &expected, const Entry &actual,
                         const DiffOptions &tolerances) const
{
  if (!m_matcher.inTrial())
    return tuplesMatch(expected.type, expected.value, actual.value, tolerances);
  // In a trial: the same as tuplesMatch, on parts read once per comparison.
  if (expected.value == actual.value)
    return true;
  const DecodedTuples &parts = m_decodedTuples;
  const uint64_t width = detail::layoutOf(expected.type).componentBytes;
  const DecodedTuples::Span pe = m_decodedTuples.decode(expected.value, width);
  const DecodedTuples::Span pa = m_decodedTuples.decode(actual.value, width);
  if (pe.size != pa.size)
    return false;
  const bool isDouble = width == 8;
  for (size_t k = 0; k < pe.size; ++k) {
    const size_t x = pe.begin + k, y = pa.begin + k;
    if (parts.readable(x) && parts.readable(y)) {
      if (!floatsMatch(parts.value(x), parts.value(y), isDouble, tolerances))
        return false;
    } else if (parts.part(x) != parts.part(y)) {
      return false;
    }
  }
  return true;
}

bool Differ::tuplesMatch(std::string_view typeName,
                         std::string_view expectedValue,
                         std::string_view actualValue,
                         const DiffOptions &tolerances)
{
  // Equal texts read as equal numbers, or are equal as text.
  if (expectedValue == actualValue)
    return true;
  // The parts are read in step: tuples of different lengths never match.
  detail::TupleParts pe(expectedValue), pa(actualValue);
  const uint64_t width = detail::layoutOf(typeName).componentBytes;
  const bool isDouble = width == 8;
  for (;;) {
    std::string_view x, y;
    const bool moreE = pe.next(x);
    const bool moreA = pa.next(y);
    if (moreE != moreA)
      return false;
    if (!moreE)
      return true;
    double xValue, yValue;
    if (parseFloat(x, xValue, width) && parseFloat(y, yValue, width)) {
      if (!floatsMatch(xValue, yValue, isDouble, tolerances))
        return false;
    } else if (x != y) {
      return false;
    }
  }
}

} // namespace anari::velcomp
