#include "ToleranceCandidates.h"

#include "EntriesByName.h"
#include "FloatTolerance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

namespace anari::velcomp {

using detail::Block;
using detail::Entry;

namespace {

// References are followed this deep into the objects an element refers to;
// below, an object counts only as present.
constexpr size_t kMaxShapeDepth = 64;
// Floats tried as the sort key of a bucket, from the first one on.
constexpr size_t kSortPositions = 8;

// The lowest and highest value that may match x under the tolerances; wider
// than needed, never narrower.
std::pair<double, double> reach(double x, bool isDouble,
                                const DiffOptions &options)
{
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double d = options.absTol;
  if (options.relTol >= 1)
    return {-kInf, kInf};
  if (options.relTol > 0)
    d = std::max(d, options.relTol * std::fabs(x) / (1 - options.relTol));
  // The predicate's own product rounds, and among subnormals it may round
  // up by half the smallest step: a few of those keep the bound wide.
  d = d * (1 + 1e-9) + 4 * std::numeric_limits<double>::denorm_min();
  double lo = x - d, hi = x + d;
  if (options.ulps != 0) {
    // Counted in the values of the element's own precision; a step beyond
    // keeps the values that round into the range.
    const uint64_t steps = uint64_t(options.ulps) + 1;
    lo = std::min(lo, ulpStep(x, steps, false, isDouble));
    hi = std::max(hi, ulpStep(x, steps, true, isDouble));
  }
  return {std::nextafter(lo, -kInf), std::nextafter(hi, kInf)};
}

size_t slotOf(size_t block)
{
  const uint64_t mixed = uint64_t(block) * 0x9e3779b97f4a7c15ull;
  return size_t(mixed ^ (mixed >> 32));
}

} // namespace

ToleranceCandidates::ToleranceCandidates(
    const std::array<ObjectIndex, 2> &index, const DiffOptions &options,
    IsPaired isPaired, DecodedTuples &tuples)
    : m_index(index), m_loosest(options), m_filter(options.ignorePaths.empty()),
      m_isPaired(std::move(isPaired)), m_tuples(tuples)
{
  for (const PathTolerance &rule : options.pathTolerances) {
    m_loosest.absTol = std::max(m_loosest.absTol, rule.absTol);
    m_loosest.relTol = std::max(m_loosest.relTol, rule.relTol);
    m_loosest.ulps = std::max(m_loosest.ulps, rule.ulps);
  }
}

const size_t *ToleranceCandidates::BlockTable::find(size_t block) const
{
  if (m_slots.empty())
    return nullptr;
  const size_t mask = m_slots.size() - 1;
  for (size_t at = slotOf(block) & mask;; at = (at + 1) & mask) {
    const auto &slot = m_slots[at];
    if (slot.first == 0)
      return nullptr;
    if (slot.first == block + 1)
      return &slot.second;
  }
}

void ToleranceCandidates::BlockTable::set(size_t block, size_t value)
{
  if (2 * (m_used + 1) > m_slots.size()) {
    std::vector<std::pair<size_t, size_t>> old(
        std::max<size_t>(16, 2 * m_slots.size()));
    old.swap(m_slots);
    m_used = 0;
    for (const auto &[key, kept] : old) {
      if (key != 0)
        set(key - 1, kept);
    }
  }
  const size_t mask = m_slots.size() - 1;
  for (size_t at = slotOf(block) & mask;; at = (at + 1) & mask) {
    auto &slot = m_slots[at];
    if (slot.first == block + 1) {
      slot.second = value;
      return;
    }
    if (slot.first == 0) {
      slot = {block + 1, value};
      ++m_used;
      return;
    }
  }
}

bool ToleranceCandidates::own(int side, size_t block)
{
  if (const size_t *owner = m_owner[side].find(block)) {
    if (*owner != m_element)
      m_shared = true;
    return false;
  }
  if (m_isPaired(side, block))
    m_shared = true;
  m_owner[side].set(block, m_element);
  return true;
}

void ToleranceCandidates::ownAll(int side, size_t first)
{
  const ObjectIndex &index = m_index[side];
  std::vector<size_t> stack{first};
  const auto push = [&](std::string_view id) {
    if (id == "null")
      return;
    const size_t block = index.find(id);
    if (block == ObjectIndex::kNone)
      m_shared = true;
    else
      stack.push_back(block);
  };
  while (!stack.empty()) {
    const size_t block = stack.back();
    stack.pop_back();
    if (!own(side, block))
      continue;
    const Block &b = index.block(block);
    if (!b.isArray()) {
      for (const Entry &entry : b.entries) {
        if (detail::isObjectType(entry.type))
          push(entry.value);
      }
      continue;
    }
    const Entry *type = b.find("elementType");
    if (!type || !detail::isObjectType(type->value))
      continue;
    for (const Entry &entry : b.entries) {
      if (!entry.isList)
        continue;
      for (std::string_view item : entry.items)
        push(item);
    }
  }
}

void ToleranceCandidates::shapesOf(int side, const Items &items,
                                   const std::vector<size_t> &open,
                                   std::vector<Shape> &shapes)
{
  shapes.resize(items.size());
  for (const size_t element : open) {
    m_element = element;
    shapeOf(side, items[element], shapes[element]);
    if (m_deep && m_shared)
      return;
  }
}

void ToleranceCandidates::build(const Items &expected,
                                const std::vector<size_t> &openExpected,
                                const Items &actual,
                                const std::vector<size_t> &openActual)
{
  m_openActual = openActual;
  if (!m_filter)
    return;
  // Shapes follow references only while no object is shared between
  // elements or paired already; they are read so at first, and read again
  // without following references when that turns out otherwise.
  m_deep = true;
  shapesOf(0, expected, openExpected, m_expected);
  if (!m_shared)
    shapesOf(1, actual, openActual, m_actual);
  if (m_shared) {
    m_deep = false;
    for (int side = 0; side < 2; ++side) {
      m_floats[side].clear();
      m_isDouble[side].clear();
    }
    shapesOf(0, expected, openExpected, m_expected);
    shapesOf(1, actual, openActual, m_actual);
  }
  for (const size_t k : openActual)
    m_buckets[m_actual[k].hash].members.push_back(k);

  for (auto &[hash, bucket] : m_buckets) {
    const Shape &first = m_actual[bucket.members.front()];
    const size_t floats = first.count;
    if (floats == 0)
      continue;
    // Sort by the float that tells the members apart best: the one whose
    // sorted values fall into the most groups farther apart than the
    // tolerances reach.
    size_t bestGroups = 0;
    std::vector<double> values;
    for (size_t p = 0; p < floats && p < kSortPositions; ++p) {
      values.clear();
      for (const size_t k : bucket.members) {
        const Shape &shape = m_actual[k];
        if (shape.count == floats)
          values.push_back(floatOf(1, shape, p));
      }
      std::sort(values.begin(), values.end());
      const bool isDouble = m_isDouble[1][first.begin + p];
      size_t groups = values.empty() ? 0 : 1;
      for (size_t j = 1; j < values.size(); ++j)
        groups += values[j] > reach(values[j - 1], isDouble, m_loosest).second;
      if (groups > bestGroups) {
        bestGroups = groups;
        bucket.position = p;
      }
    }
    for (const size_t k : bucket.members) {
      const Shape &shape = m_actual[k];
      if (shape.count == floats)
        bucket.byValue.emplace_back(floatOf(1, shape, bucket.position), k);
      else
        bucket.unsorted.push_back(k);
    }
    std::sort(bucket.byValue.begin(), bucket.byValue.end());
  }
}

void ToleranceCandidates::shapeOf(int side, std::string_view id, Shape &shape)
{
  m_tokens.truncate(0);
  shape.begin = m_floats[side].size();
  const size_t block = m_index[side].find(id);
  if (id == "null")
    m_tokens.mark('n');
  else if (block == ObjectIndex::kNone) {
    m_tokens.text('o', id); // "<opaque>": matches the same text only
    m_shared = m_shared || m_deep;
  } else {
    if (m_deep)
      own(side, block);
    tokensOfBlock(side, block, 0);
  }
  shape.count = m_floats[side].size() - shape.begin;
  shape.hash = m_tokens.hashFrom(0);
}

void ToleranceCandidates::tokensOfBlock(int side, size_t block, size_t depth)
{
  const Block &b = m_index[side].block(block);
  if (b.isArray()) {
    // The elements themselves are left to the trial: values may be stored
    // inline on one side and in a blob on the other.
    const Entry *type = b.find("elementType");
    const Entry *dimensions = b.find("dimensions");
    m_tokens.text('A', type ? std::string_view(type->value) : "");
    m_tokens.text('D', dimensions ? std::string_view(dimensions->value) : "");
    if (m_deep && type && detail::isObjectType(type->value)) {
      for (const Entry &entry : b.entries) {
        if (!entry.isList)
          continue;
        for (std::string_view item : entry.items) {
          if (item == "null")
            continue;
          const size_t element = m_index[side].find(item);
          if (element == ObjectIndex::kNone)
            m_shared = true;
          else
            ownAll(side, element);
        }
      }
    }
    return;
  }

  m_computing[side].push_back(block);
  m_tokens.text(b.hasSubtype ? 'S' : 's', b.subtype);
  const EntriesByName entries(b);
  for (size_t n = 0; n < entries.size(); ++n) {
    const Entry &entry = *entries[n];
    m_tokens.text('E', entry.name);
    m_tokens.text('T', entry.type);
    if (detail::isObjectType(entry.type)) {
      if (entry.value == "null") {
        m_tokens.mark('n');
        continue;
      }
      const size_t child = m_index[side].find(entry.value);
      const auto &computing = m_computing[side];
      if (!m_deep || child == ObjectIndex::kNone ||
          std::find(computing.begin(), computing.end(), child) !=
              computing.end()) {
        if (m_deep && child == ObjectIndex::kNone)
          m_shared = true;
        m_tokens.mark('r');
        continue;
      }
      if (depth >= kMaxShapeDepth) {
        ownAll(side, child);
        m_tokens.mark('r');
        continue;
      }
      own(side, child);
      if (const size_t *known = m_known[side].find(child)) {
        // Reached before: the trial compares it by its partner.
        m_tokens.mark('G');
        m_tokens.number(*known);
        continue;
      }
      // The object's own tokens are hashed on their own, so that reaching
      // it again costs only that hash.
      const size_t start = m_tokens.size();
      tokensOfBlock(side, child, depth + 1);
      const uint64_t hash = m_tokens.hashFrom(start);
      m_tokens.truncate(start);
      m_known[side].set(child, hash);
      m_tokens.mark('R');
      m_tokens.number(hash);
    } else if (entry.isList) {
      m_tokens.mark('L');
      for (std::string_view item : entry.items)
        m_tokens.text('I', item);
    } else if (entry.type.compare(0, 11, "ANARI_FLOAT") == 0) {
      // As the trial reads them: item by item, numbers by the tolerances,
      // anything else as text.
      const uint64_t width = detail::layoutOf(entry.type).componentBytes;
      const bool isDouble = width == 8;
      const DecodedTuples::Span parts = m_tuples.decode(entry.value, width);
      m_tokens.mark('F');
      m_tokens.number(parts.size);
      for (size_t p = parts.begin; p < parts.begin + parts.size; ++p) {
        const double value = m_tuples.value(p);
        if (!m_tuples.readable(p))
          m_tokens.text('t', m_tuples.part(p));
        else if (std::isnan(value))
          m_tokens.mark('N');
        else if (std::isinf(value))
          m_tokens.mark(value < 0 ? 'M' : 'P');
        else {
          m_tokens.mark('f');
          m_floats[side].push_back(value);
          m_isDouble[side].push_back(isDouble);
        }
      }
    } else {
      m_tokens.text('V', entry.value);
    }
  }
  m_computing[side].pop_back();
}

bool ToleranceCandidates::floatsMayMatch(const Shape &expected,
                                         const Shape &actual) const
{
  if (expected.count != actual.count)
    return true; // shapes that only share a hash: left to the trial
  const double *x = &m_floats[0][expected.begin];
  const double *y = &m_floats[1][actual.begin];
  const uint8_t *isDouble = &m_isDouble[0][expected.begin];
  for (size_t p = 0; p < expected.count; ++p) {
    if (!floatsMatch(x[p], y[p], isDouble[p], m_loosest)) {
      m_comparedFloats += p + 1;
      return false;
    }
  }
  m_comparedFloats += expected.count;
  return true;
}

void ToleranceCandidates::candidates(size_t i, std::vector<size_t> &out) const
{
  out.clear();
  if (!m_filter) {
    out = m_openActual;
    return;
  }
  const Shape &shape = m_expected.at(i);
  const auto found = m_buckets.find(shape.hash);
  if (found == m_buckets.end())
    return;
  const Bucket &bucket = found->second;
  const size_t floats = m_actual.at(bucket.members.front()).count;
  if (floats == 0 || shape.count != floats) {
    out = bucket.members;
    return;
  }
  const auto [lo, hi] =
      reach(floatOf(0, shape, bucket.position),
            m_isDouble[0][shape.begin + bucket.position], m_loosest);
  auto at = std::lower_bound(bucket.byValue.begin(), bucket.byValue.end(),
                             std::make_pair(lo, size_t(0)));
  for (; at != bucket.byValue.end() && at->first <= hi; ++at) {
    if (floatsMayMatch(shape, m_actual.at(at->second)))
      out.push_back(at->second);
  }
  // Members whose float count differs (a shared hash) go by the trial.
  out.insert(out.end(), bucket.unsorted.begin(), bucket.unsorted.end());
  std::sort(out.begin(), out.end());
}

} // namespace anari::velcomp
