#include "ToleranceCandidates.h"

#include "EntriesByName.h"
#include "FloatTolerance.h"
#include "Fnv1a.h"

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

// One part of a shape: its kind, and a text that its length delimits.
void token(Fnv1a &signature, char kind, std::string_view text = {})
{
  signature.bytes(std::string_view(&kind, 1));
  signature.number(text.size());
  signature.separator();
  signature.bytes(text);
}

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
  d = d * (1 + 1e-9);
  double lo = x - d, hi = x + d;
  if (options.ulps != 0) {
    // Counted in the values of the element's own precision; a step beyond
    // keeps the values that round into the range.
    double ulpLo, ulpHi;
    if (isDouble) {
      ulpLo = x;
      ulpHi = x;
      for (uint32_t step = 0; step <= options.ulps && step < 64; ++step) {
        ulpLo = std::nextafter(ulpLo, -kInf);
        ulpHi = std::nextafter(ulpHi, kInf);
      }
      if (options.ulps >= 64) {
        const double span =
            std::ldexp(
                std::max(std::fabs(x), std::numeric_limits<double>::min()),
                -52) *
            (double(options.ulps) + 2) * 2;
        ulpLo = std::min(ulpLo, x - span);
        ulpHi = std::max(ulpHi, x + span);
      }
    } else {
      const float f = roundToSingle(x);
      float fLo = f, fHi = f;
      for (uint32_t step = 0; step <= options.ulps && step < 64; ++step) {
        fLo = std::nextafter(fLo, -std::numeric_limits<float>::infinity());
        fHi = std::nextafter(fHi, std::numeric_limits<float>::infinity());
      }
      ulpLo = fLo;
      ulpHi = fHi;
      if (options.ulps >= 64) {
        const double span =
            std::ldexp(std::max(std::fabs(double(f)),
                                double(std::numeric_limits<float>::min())),
                       -23) *
            (double(options.ulps) + 2) * 2;
        ulpLo = std::min(ulpLo, x - span);
        ulpHi = std::max(ulpHi, x + span);
      }
    }
    lo = std::min(lo, ulpLo);
    hi = std::max(hi, ulpHi);
  }
  return {std::nextafter(lo, -kInf), std::nextafter(hi, kInf)};
}

} // namespace

ToleranceCandidates::ToleranceCandidates(
    const std::array<ObjectIndex, 2> &index, const DiffOptions &options,
    IsPaired isPaired)
    : m_index(index), m_loosest(options), m_filter(options.ignorePaths.empty()),
      m_isPaired(std::move(isPaired))
{
  for (const PathTolerance &rule : options.pathTolerances) {
    m_loosest.absTol = std::max(m_loosest.absTol, rule.absTol);
    m_loosest.relTol = std::max(m_loosest.relTol, rule.relTol);
    m_loosest.ulps = std::max(m_loosest.ulps, rule.ulps);
  }
}

// True when no object reachable from an open element is reachable from
// another one too, or is paired already.
bool ToleranceCandidates::disjoint(int side, const Items &items,
                                   const std::vector<size_t> &open) const
{
  const ObjectIndex &index = m_index[side];
  constexpr size_t kNobody = SIZE_MAX;
  std::vector<size_t> owner(index.size(), kNobody);
  std::vector<size_t> stack;
  const auto push = [&](std::string_view id) {
    if (id == "null")
      return true;
    const size_t block = index.find(id);
    if (block == ObjectIndex::kNone || m_isPaired(side, id))
      return false;
    stack.push_back(block);
    return true;
  };
  for (const size_t element : open) {
    if (items[element] != "null" && !push(items[element]))
      return false;
    if (!stack.empty() && owner[stack.back()] != kNobody)
      return false; // listed twice, or reached from another element
    while (!stack.empty()) {
      const size_t block = stack.back();
      stack.pop_back();
      if (owner[block] == element)
        continue;
      if (owner[block] != kNobody)
        return false;
      owner[block] = element;
      const Block &b = index.block(block);
      const bool objectItems =
          b.isArray() && b.find("elementType") &&
          detail::isObjectType(b.find("elementType")->value);
      for (const Entry &entry : b.entries) {
        if (objectItems && entry.isList) {
          for (std::string_view item : entry.items) {
            if (!push(item))
              return false;
          }
        } else if (!b.isArray() && detail::isObjectType(entry.type) &&
                   !push(entry.value)) {
          return false;
        }
      }
    }
  }
  return true;
}

void ToleranceCandidates::build(const Items &expected,
                                const std::vector<size_t> &openExpected,
                                const Items &actual,
                                const std::vector<size_t> &openActual)
{
  m_openActual = openActual;
  if (!m_filter)
    return;
  m_deep =
      disjoint(0, expected, openExpected) && disjoint(1, actual, openActual);
  m_expected.resize(expected.size());
  m_actual.resize(actual.size());
  for (const size_t i : openExpected)
    shapeOf(0, expected[i], m_expected[i]);
  for (const size_t k : openActual) {
    Shape &shape = m_actual[k];
    shapeOf(1, actual[k], shape);
    m_buckets[shape.hash].members.push_back(k);
  }

  for (auto &[hash, bucket] : m_buckets) {
    const Shape &first = m_actual.at(bucket.members.front());
    const size_t floats = first.floats.size();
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
        const Shape &shape = m_actual.at(k);
        if (shape.floats.size() == floats)
          values.push_back(shape.floats[p]);
      }
      std::sort(values.begin(), values.end());
      const bool isDouble = first.isDouble[p];
      size_t groups = values.empty() ? 0 : 1;
      for (size_t j = 1; j < values.size(); ++j)
        groups += values[j] > reach(values[j - 1], isDouble, m_loosest).second;
      if (groups > bestGroups) {
        bestGroups = groups;
        bucket.position = p;
      }
    }
    for (const size_t k : bucket.members) {
      const Shape &shape = m_actual.at(k);
      if (shape.floats.size() == floats)
        bucket.byValue.emplace_back(shape.floats[bucket.position], k);
      else
        bucket.unsorted.push_back(k);
    }
    std::sort(bucket.byValue.begin(), bucket.byValue.end());
  }
}

void ToleranceCandidates::shapeOf(int side, std::string_view id, Shape &shape)
{
  if (id == "null") {
    Fnv1a signature;
    token(signature, 'n');
    shape.hash = signature.value();
    return;
  }
  shapeOfBlock(side, m_index[side].find(id), 0, shape);
}

void ToleranceCandidates::shapeOfBlock(int side, size_t block, size_t depth,
                                       Shape &shape)
{
  Fnv1a signature;
  const Block &b = m_index[side].block(block);
  if (b.isArray()) {
    // The elements themselves are left to the trial: values may be stored
    // inline on one side and in a blob on the other.
    const Entry *type = b.find("elementType");
    const Entry *dimensions = b.find("dimensions");
    token(signature, 'A', type ? std::string_view(type->value) : "");
    token(signature, 'D',
          dimensions ? std::string_view(dimensions->value) : "");
    shape.hash = signature.value();
    return;
  }

  m_computing[side].push_back(block);
  token(signature, b.hasSubtype ? 'S' : 's', b.subtype);
  const EntriesByName entries(b);
  std::vector<std::string_view> parts;
  for (size_t n = 0; n < entries.size(); ++n) {
    const Entry &entry = *entries[n];
    token(signature, 'E', entry.name);
    token(signature, 'T', entry.type);
    if (detail::isObjectType(entry.type)) {
      if (entry.value == "null") {
        token(signature, 'n');
        continue;
      }
      const size_t child = m_index[side].find(entry.value);
      const auto &computing = m_computing[side];
      if (!m_deep || depth >= kMaxShapeDepth || child == ObjectIndex::kNone ||
          std::find(computing.begin(), computing.end(), child) !=
              computing.end()) {
        token(signature, 'r');
        continue;
      }
      auto known = m_known[side].find(child);
      if (known == m_known[side].end()) {
        Shape childShape;
        shapeOfBlock(side, child, depth + 1, childShape);
        known = m_known[side].emplace(child, std::move(childShape)).first;
      }
      token(signature, 'R');
      signature.number(known->second.hash);
      shape.floats.insert(shape.floats.end(), known->second.floats.begin(),
                          known->second.floats.end());
      shape.isDouble.insert(shape.isDouble.end(),
                            known->second.isDouble.begin(),
                            known->second.isDouble.end());
    } else if (entry.isList) {
      token(signature, 'L');
      for (std::string_view item : entry.items)
        token(signature, 'I', item);
    } else if (entry.type.compare(0, 11, "ANARI_FLOAT") == 0) {
      // As the trial reads them: item by item, numbers by the tolerances,
      // anything else as text.
      const bool isDouble = detail::layoutOf(entry.type).componentBytes == 8;
      detail::splitTuple(entry.value, parts);
      token(signature, 'F');
      signature.number(parts.size());
      for (std::string_view part : parts) {
        double value;
        if (!parseFloat(part, value))
          token(signature, 't', part);
        else if (std::isnan(value))
          token(signature, 'N');
        else if (std::isinf(value))
          token(signature, value < 0 ? 'M' : 'P');
        else {
          token(signature, 'f');
          shape.floats.push_back(value);
          shape.isDouble.push_back(isDouble);
        }
      }
    } else {
      token(signature, 'V', entry.value);
    }
  }
  m_computing[side].pop_back();
  shape.hash = signature.value();
}

bool ToleranceCandidates::floatsMayMatch(const Shape &expected,
                                         const Shape &actual) const
{
  if (expected.floats.size() != actual.floats.size())
    return true; // shapes that only share a hash: left to the trial
  for (size_t p = 0; p < expected.floats.size(); ++p) {
    if (!floatsMatch(expected.floats[p], actual.floats[p], expected.isDouble[p],
                     m_loosest)) {
      m_comparedFloats += p + 1;
      return false;
    }
  }
  m_comparedFloats += expected.floats.size();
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
  const size_t floats = m_actual.at(bucket.members.front()).floats.size();
  if (floats == 0 || shape.floats.size() != floats) {
    out = bucket.members;
    return;
  }
  const auto [lo, hi] = reach(shape.floats[bucket.position],
                              shape.isDouble[bucket.position], m_loosest);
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
