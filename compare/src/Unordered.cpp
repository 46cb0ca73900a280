#include "Differ.h"

#include "Fnv1a.h"
#include "InvalidCapture.h"
#include "ToleranceCandidates.h"

#include <algorithm>

namespace anari::velcomp {

using detail::Block;
using detail::Entry;

namespace {

constexpr uint64_t kNullHash = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kOpaqueHash = 0x6a09e667f3bcc909ull;

} // namespace

namespace {

// The entries of a block in byte order of their names; empty when the block
// already lists them in that order, as the device writes them.
std::vector<const Entry *> sortedByName(const Block &b)
{
  std::vector<const Entry *> entries;
  bool sorted = true;
  for (size_t i = 1; i < b.entries.size() && sorted; ++i)
    sorted = !(b.entries[i].name < b.entries[i - 1].name);
  if (sorted)
    return entries;
  entries.reserve(b.entries.size());
  for (const Entry &entry : b.entries)
    entries.push_back(&entry);
  const auto byName = [](const Entry *x, const Entry *y) {
    return x->name < y->name;
  };
  // The few entries of an array block are put in order in place; a merge
  // sort would take a buffer for them.
  constexpr size_t kInPlace = 16;
  if (entries.size() > kInPlace) {
    std::stable_sort(entries.begin(), entries.end(), byName);
    return entries;
  }
  for (size_t i = 1; i < entries.size(); ++i) {
    for (size_t j = i; j > 0 && byName(entries[j], entries[j - 1]); --j)
      std::swap(entries[j], entries[j - 1]);
  }
  return entries;
}

bool hasObjectItems(const Block &b)
{
  return b.isArray() && detail::isObjectType(Differ::fieldOf(b, "elementType"));
}

} // namespace

bool Differ::knownHash(int side, std::string_view id, uint64_t &hash,
                       size_t &index)
{
  if (id == "null") {
    hash = kNullHash;
    return true;
  }
  if (!isReference(id)) {
    hash = kOpaqueHash;
    return true;
  }
  index = m_index[side].find(id);
  if (index == ObjectIndex::kNone)
    block(side, id); // throws: the capture does not define the ID
  if (m_hashState[side][index] == HashState::Unknown)
    return false;
  // A cycle that leads back to a hash being computed contributes 0.
  hash = m_hashes[side][index];
  return true;
}

void Differ::beginHash(int side, size_t index)
{
  if (m_hashFrames.size() >= m_limits.maxDepth) {
    exceedLimit("the objects are nested more than " +
                std::to_string(m_limits.maxDepth) + " levels deep");
  }
  m_hashState[side][index] = HashState::Computing;
  m_hashes[side][index] = 0;
  const Block &b = m_index[side].block(index);
  m_hashFrames.emplace_back();
  HashFrame &frame = m_hashFrames.back();
  frame.side = side;
  frame.index = index;
  frame.order = sortedByName(b);
  frame.objectItems = hasObjectItems(b);
  Fnv1a &hash = frame.hash;
  hash.bytes(b.type);
  hash.separator();
  if (b.hasSubtype)
    hash.bytes(b.subtype);
  hash.separator();
}

// The hash of an object depends on the hashes of the objects it refers to;
// those are computed first, each on a level of m_hashFrames, so that deep
// graphs take memory rather than stack.
uint64_t Differ::structuralHash(int side, std::string_view id)
{
  // Only unordered arrays need hashes: the tables are made at the first.
  if (m_hashState[side].empty()) {
    m_hashes[side].resize(m_index[side].size());
    m_hashState[side].resize(m_index[side].size(), HashState::Unknown);
  }
  uint64_t known = 0;
  size_t index = 0;
  if (knownHash(side, id, known, index))
    return known;
  const size_t top = index;
  m_hashFrames.clear();
  beginHash(side, top);
  while (!m_hashFrames.empty()) {
    HashFrame &frame = m_hashFrames.back();
    if (!hashEntries(frame, index)) {
      // This level goes on with the same entry once the object it refers
      // to (index) has its hash.
      beginHash(frame.side, index);
      continue;
    }
    m_hashes[frame.side][frame.index] = frame.hash.value();
    m_hashState[frame.side][frame.index] = HashState::Known;
    m_hashFrames.pop_back();
  }
  return m_hashes[side][top];
}

bool Differ::hashEntries(HashFrame &frame, size_t &pending)
{
  const Block &b = m_index[frame.side].block(frame.index);
  Fnv1a &hash = frame.hash;
  uint64_t child = 0;
  for (; frame.entry < b.entries.size(); ++frame.entry) {
    const Entry *entry = frame.order.empty() ? &b.entries[frame.entry]
                                             : frame.order[frame.entry];
    if (!frame.entryStarted) {
      hash.bytes(entry->name);
      hash.separator();
      hash.bytes(entry->type);
      hash.separator();
      frame.entryStarted = true;
      frame.item = 0;
    }
    if (detail::isObjectType(entry->type)) {
      if (!knownHash(frame.side, entry->value, child, pending))
        return false;
      hash.number(child);
      hash.separator();
    } else if (entry->isList) {
      for (; frame.item < entry->items.size(); ++frame.item) {
        const std::string_view item = entry->items[frame.item];
        if (frame.objectItems) {
          if (!knownHash(frame.side, item, child, pending))
            return false;
          hash.number(child);
        } else {
          hash.bytes(item);
        }
        hash.separator();
      }
    } else {
      hash.bytes(entry->value);
      hash.separator();
    }
    frame.entryStarted = false;
  }
  return true;
}

void Differ::countTrialWork(uint64_t units)
{
  m_trialWork += units;
  if (m_trialWork > m_options.maxTrialWork) {
    exceedLimit("matching the elements of the unordered array at '" +
                m_trialRootPath + "' takes more than " +
                std::to_string(m_options.maxTrialWork) +
                " units of trial work");
  }
}

bool Differ::trial(const std::string &path, const At &at, std::string_view e,
                   std::string_view a)
{
  return trialCost(path, at, e, a).differences == 0;
}

Differ::TrialCost Differ::trialCost(const std::string &path, const At &at,
                                    std::string_view e, std::string_view a)
{
  return runTrial(path, at, e, a, nullptr);
}

bool Differ::matchByTrial(const std::string &path, const At &at,
                          std::string_view e, std::string_view a)
{
  bool kept = false;
  if (runTrial(path, at, e, a, &kept).differences != 0)
    return false;
  if (!kept)
    compareRef(path, at, e, a);
  return true;
}

Differ::TrialCost Differ::runTrial(const std::string &path, const At &at,
                                   std::string_view e, std::string_view a,
                                   bool *kept)
{
  const size_t logLength = m_pairLog.size();
  const size_t nodes = m_nodes.size();
  const size_t segments = m_segments.size();
  const bool wasProbing = m_probing;
  const size_t probeCount = m_probeCount;
  const size_t probeStructure = m_probeStructure;
  const size_t unorderedArrays = m_unorderedArraysMet;
  m_probing = true;
  compareRef(path, at, e, a);
  m_probing = wasProbing;
  const TrialCost cost{m_probeStructure - probeStructure,
                       m_probeCount - probeCount};
  // The differences of a trial are its own: an enclosing trial counts only
  // the real comparisons made inside it, not the failed attempts of this one.
  m_probeCount = probeCount;
  m_probeStructure = probeStructure;
  // A successful trial outside any other walked the two subgraphs as the
  // real comparison would, to the same pairings and first paths, and found
  // nothing to record. One that met an unordered array is undone all the
  // same: the real comparison counts the work of that array's trials.
  if (kept && !wasProbing && cost.differences == 0 &&
      m_unorderedArraysMet == unorderedArrays) {
    *kept = true;
    m_pairLog.resize(logLength); // the real comparison keeps no log
    return cost;
  }
  // An object paired inside a trial was never paired for real, so the
  // first path it got belongs to the trial too and goes with its pairing.
  while (m_pairLog.size() > logLength) {
    const auto &[expectedId, actualId] = m_pairLog.back();
    unpair(visit(0, expectedId));
    unpair(visit(1, actualId));
    m_pairLog.pop_back();
  }
  m_nodes.resize(nodes);
  m_segments.resize(segments);
  return cost;
}

namespace {

[[gnu::noinline]] std::string elementPath(const std::string &path, size_t index)
{
  return path + "[" + std::to_string(index) + "]";
}

} // namespace

// Runs once per level of nested object arrays, so the bookkeeping of the two
// passes lives in functions of their own, off the recursion's frames.
void Differ::compareUnordered(const std::string &path, const At &at,
                              const Items &eItems, const Items &aItems)
{
  ++m_unorderedArraysMet;
  std::vector<bool> matchedE(eItems.size(), false);
  std::vector<bool> matchedA(aItems.size(), false);
  const std::vector<size_t> ignored = ignoredElements(at, eItems, matchedE);
  const size_t mark = m_rules.mark();
  for (const auto &[i, k] : exactMatches(eItems, aItems, matchedE, matchedA)) {
    compareRef(elementPath(path, i), m_rules.index(at, i), eItems[i],
               aItems[k]);
    m_rules.release(mark);
  }
  matchWithinTolerance(path, at, eItems, aItems, matchedE, matchedA);
  // A trial only needs to know that something differs; the real comparison
  // tells what by pairing each leftover with its closest partner.
  if (!m_probing)
    explainLeftovers(path, at, eItems, aItems, matchedE, matchedA);
  // The elements left out stand for actual ones left over, in order.
  size_t k = 0;
  for (size_t n = 0; n < ignored.size(); ++n, ++k) {
    while (k < aItems.size() && matchedA[k])
      ++k;
    if (k == aItems.size())
      break;
    matchedA[k] = true;
  }
  reportUnmatched(path, eItems, aItems, matchedE, matchedA);
}

std::vector<size_t> Differ::ignoredElements(const At &at, const Items &eItems,
                                            std::vector<bool> &matchedE)
{
  std::vector<size_t> ignored;
  if (!PathRules::alive(at))
    return ignored;
  const size_t mark = m_rules.mark();
  for (size_t i = 0; i < eItems.size(); ++i) {
    if (m_rules.ignores(m_rules.index(at, i))) {
      matchedE[i] = true;
      ignored.push_back(i);
    }
    m_rules.release(mark);
  }
  return ignored;
}

std::vector<std::pair<size_t, size_t>>
Differ::exactMatches(const Items &eItems, const Items &aItems,
                     std::vector<bool> &matchedE, std::vector<bool> &matchedA)
{
  // Actual indexes by hash, ascending within a hash. They are taken in that
  // order, so the unmatched ones of a run of equal hashes start at the
  // run's cursor, kept at its first position.
  std::vector<std::pair<uint64_t, size_t>> byHash(aItems.size());
  for (size_t k = 0; k < aItems.size(); ++k)
    byHash[k] = {structuralHash(1, aItems[k]), k};
  std::sort(byHash.begin(), byHash.end());
  std::vector<size_t> taken(byHash.size(), 0);

  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i < eItems.size(); ++i) {
    if (matchedE[i])
      continue;
    const uint64_t hash = structuralHash(0, eItems[i]);
    const auto run = std::lower_bound(byHash.begin(), byHash.end(),
                                      std::pair(hash, size_t(0)));
    if (run == byHash.end() || run->first != hash)
      continue;
    const size_t first = size_t(run - byHash.begin());
    const size_t next = first + taken[first];
    if (next == byHash.size() || byHash[next].first != hash)
      continue;
    ++taken[first];
    const size_t k = byHash[next].second;
    matchedE[i] = true;
    matchedA[k] = true;
    pairs.emplace_back(i, k);
  }
  return pairs;
}

void Differ::matchWithinTolerance(const std::string &path, const At &arrayAt,
                                  const Items &eItems, const Items &aItems,
                                  std::vector<bool> &matchedE,
                                  std::vector<bool> &matchedA)
{
  std::vector<size_t> openE, openA;
  for (size_t i = 0; i < eItems.size(); ++i) {
    if (!matchedE[i])
      openE.push_back(i);
  }
  for (size_t k = 0; k < aItems.size(); ++k) {
    if (!matchedA[k])
      openA.push_back(k);
  }
  if (openE.empty() || openA.empty())
    return;

  // Trials run only for the actual elements that could match; see
  // ToleranceCandidates. The first success among them is the first success
  // among all open elements.
  ToleranceCandidates candidates(
      m_index, m_options,
      [this](int side, size_t block) { return m_visits[side][block].paired; },
      m_decodedTuples);
  candidates.build(eItems, openE, aItems, openA);
  std::vector<size_t> tried;
  size_t openCount = openA.size();
  for (const size_t i : openE) {
    if (openCount == 0)
      break;
    if (!m_probing)
      m_trialRootPath = path;
    const std::string_view e = eItems[i];
    // An element paired already compares by its partner alone, and an
    // unpaired one never matches a paired or null actual element.
    std::string_view partner;
    const bool paired = e != "null" && visit(0, e).paired;
    if (paired) {
      partner = visit(0, e).partner;
      tried.clear();
      for (const size_t k : openA) {
        if (aItems[k] == partner)
          tried.push_back(k);
      }
    } else {
      const uint64_t compared = candidates.comparedFloats();
      candidates.candidates(i, tried);
      countTrialWork((candidates.comparedFloats() - compared) *
                     kBlobElementWork);
    }
    const std::string at = elementPath(path, i);
    const size_t mark = m_rules.mark();
    const At elementAt = m_rules.index(arrayAt, i);
    for (const size_t k : tried) {
      const std::string_view a = aItems[k];
      if (matchedA[k])
        continue;
      if (!paired && e != "null" && (a == "null" || visit(1, a).paired))
        continue;
      if (!matchByTrial(at, elementAt, e, a))
        continue;
      matchedE[i] = true;
      matchedA[k] = true;
      --openCount;
      break;
    }
    m_rules.release(mark);
  }
}

void Differ::reportUnmatched(const std::string &path, const Items &eItems,
                             const Items &aItems,
                             const std::vector<bool> &matchedE,
                             const std::vector<bool> &matchedA)
{
  // Inside a trial, leftovers on both sides would be explained as pairs in
  // the real comparison; only those beyond the other side's differ in
  // structure.
  if (m_probing) {
    const auto open = [](const std::vector<bool> &matched) {
      return size_t(std::count(matched.begin(), matched.end(), false));
    };
    const size_t e = open(matchedE), a = open(matchedA);
    m_probeStructure += e > a ? e - a : a - e;
  }
  for (size_t i = 0; i < eItems.size(); ++i) {
    if (!matchedE[i] && !countedOnly()) {
      addNote(elementPath(path, i),
              "no matching element, expected " + describeItem(0, eItems[i]));
    }
  }
  for (size_t k = 0; k < aItems.size(); ++k) {
    if (!matchedA[k] && !countedOnly()) {
      addNote(elementPath(path, k),
              "unexpected element, " + describeItem(1, aItems[k]));
    }
  }
}

} // namespace anari::velcomp
