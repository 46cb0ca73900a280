#include "UnorderedMatcher.h"

#include "Differ.h"
#include "InvalidCapture.h"
#include "ToleranceCandidates.h"

#include <algorithm>

namespace anari::velcomp {

void UnorderedMatcher::countWork(uint64_t units)
{
  m_work += units;
  const uint64_t most = m_differ.m_options.maxTrialWork;
  if (m_work > most) {
    exceedLimit("matching the elements of the unordered array at '" +
                m_rootPath + "' takes more than " + std::to_string(most) +
                " units of trial work");
  }
}

UnorderedMatcher::TrialCost UnorderedMatcher::trialCost(const std::string &path,
                                                        const At &at,
                                                        std::string_view e,
                                                        std::string_view a)
{
  return runTrial(path, at, e, a, nullptr);
}

bool UnorderedMatcher::matchByTrial(const std::string &path, const At &at,
                                    std::string_view e, std::string_view a)
{
  bool kept = false;
  if (runTrial(path, at, e, a, &kept).differences != 0)
    return false;
  if (!kept)
    m_differ.compareRef(path, at, e, a);
  return true;
}

UnorderedMatcher::TrialCost
UnorderedMatcher::runTrial(const std::string &path, const At &at,
                           std::string_view e, std::string_view a, bool *kept)
{
  GraphWalk &walk = m_differ.m_walk;
  const size_t logLength = walk.pairings.mark();
  const PathTree::Mark nodes = walk.paths.mark();
  const bool wasInTrial = m_inTrial;
  const size_t unorderedArrays = m_arraysMet;
  // The differences of a trial are its own: an enclosing trial counts only
  // the real comparisons made inside it, not the failed attempts of this one.
  CountingSink counting;
  DifferenceSink *const outer = m_differ.m_sink;
  m_differ.m_sink = &counting;
  m_inTrial = true;
  m_differ.compareRef(path, at, e, a);
  m_inTrial = wasInTrial;
  m_differ.m_sink = outer;
  const TrialCost cost{counting.structure(), counting.differences()};
  // A successful trial outside any other walked the two subgraphs as the
  // real comparison would, to the same pairings and first paths, and found
  // nothing to record. One that met an unordered array is undone all the
  // same: the real comparison counts the work of that array's trials.
  if (kept && !wasInTrial && cost.differences == 0 &&
      m_arraysMet == unorderedArrays) {
    *kept = true;
    walk.pairings.forget(logLength); // the real comparison keeps no log
    return cost;
  }
  walk.pairings.undo(logLength);
  walk.paths.rollBack(nodes);
  return cost;
}

namespace {

[[gnu::noinline]] std::string elementPath(const std::string &path, size_t index)
{
  return path + "[" + std::to_string(index) + "]";
}

} // namespace

void UnorderedMatcher::compare(const std::string &path, const At &at,
                               const Items &expected, const Items &actual)
{
  // The matching runs nested walks from the machine stack.
  const size_t most = m_differ.m_limits.maxUnorderedDepth;
  if (m_depth >= most) {
    exceedLimit("unordered arrays are nested more than " +
                std::to_string(most) + " levels deep");
  }
  ++m_depth;
  compareUnordered(path, at, expected, actual);
  --m_depth;
}

// Runs once per level of nested object arrays, so the bookkeeping of the two
// passes lives in functions of their own, off the recursion's frames.
void UnorderedMatcher::compareUnordered(const std::string &path, const At &at,
                                        const Items &eItems,
                                        const Items &aItems)
{
  ++m_arraysMet;
  PathRules &rules = m_differ.m_rules;
  std::vector<bool> matchedE(eItems.size(), false);
  std::vector<bool> matchedA(aItems.size(), false);
  const std::vector<size_t> ignored = ignoredElements(at, eItems, matchedE);
  const size_t mark = rules.mark();
  for (const auto &[i, k] : exactMatches(eItems, aItems, matchedE, matchedA)) {
    m_differ.compareRef(elementPath(path, i), rules.index(at, i), eItems[i],
                        aItems[k]);
    rules.release(mark);
  }
  matchWithinTolerance(path, at, eItems, aItems, matchedE, matchedA);
  // A trial only needs to know that something differs; the real comparison
  // tells what by pairing each leftover with its closest partner.
  if (!m_inTrial)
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

std::vector<size_t>
UnorderedMatcher::ignoredElements(const At &at, const Items &eItems,
                                  std::vector<bool> &matchedE)
{
  std::vector<size_t> ignored;
  if (!PathRules::alive(at))
    return ignored;
  PathRules &rules = m_differ.m_rules;
  const size_t mark = rules.mark();
  for (size_t i = 0; i < eItems.size(); ++i) {
    if (rules.ignores(rules.index(at, i))) {
      matchedE[i] = true;
      ignored.push_back(i);
    }
    rules.release(mark);
  }
  return ignored;
}

std::vector<std::pair<size_t, size_t>>
UnorderedMatcher::exactMatches(const Items &eItems, const Items &aItems,
                               std::vector<bool> &matchedE,
                               std::vector<bool> &matchedA)
{
  StructuralHasher &hasher = m_differ.m_hasher;
  // Actual indexes by hash, ascending within a hash. They are taken in that
  // order, so the unmatched ones of a run of equal hashes start at the
  // run's cursor, kept at its first position.
  std::vector<std::pair<uint64_t, size_t>> byHash(aItems.size());
  for (size_t k = 0; k < aItems.size(); ++k)
    byHash[k] = {hasher.hash(1, aItems[k]), k};
  std::sort(byHash.begin(), byHash.end());
  std::vector<size_t> taken(byHash.size(), 0);

  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t i = 0; i < eItems.size(); ++i) {
    if (matchedE[i])
      continue;
    const uint64_t hash = hasher.hash(0, eItems[i]);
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

void UnorderedMatcher::matchWithinTolerance(const std::string &path,
                                            const At &arrayAt,
                                            const Items &eItems,
                                            const Items &aItems,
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
  Pairings &pairings = m_differ.m_walk.pairings;
  ToleranceCandidates candidates(
      m_differ.m_index, m_differ.m_options,
      [&pairings](int side, size_t block) {
        return pairings.pairedAt(side, block);
      },
      m_differ.m_decodedTuples);
  candidates.build(eItems, openE, aItems, openA);
  std::vector<size_t> tried;
  size_t openCount = openA.size();
  for (const size_t i : openE) {
    if (openCount == 0)
      break;
    if (!m_inTrial)
      m_rootPath = path;
    const std::string_view e = eItems[i];
    // An element paired already compares by its partner alone, and an
    // unpaired one never matches a paired or null actual element.
    std::string_view partner;
    const bool paired = e != "null" && pairings.visit(0, e).paired;
    if (paired) {
      partner = pairings.visit(0, e).partner;
      tried.clear();
      for (const size_t k : openA) {
        if (aItems[k] == partner)
          tried.push_back(k);
      }
    } else {
      const uint64_t compared = candidates.comparedFloats();
      candidates.candidates(i, tried);
      countWork((candidates.comparedFloats() - compared) * kBlobElementWork);
    }
    const std::string at = elementPath(path, i);
    PathRules &rules = m_differ.m_rules;
    const size_t mark = rules.mark();
    const At elementAt = rules.index(arrayAt, i);
    for (const size_t k : tried) {
      const std::string_view a = aItems[k];
      if (matchedA[k])
        continue;
      if (!paired && e != "null" &&
          (a == "null" || pairings.visit(1, a).paired))
        continue;
      if (!matchByTrial(at, elementAt, e, a))
        continue;
      matchedE[i] = true;
      matchedA[k] = true;
      --openCount;
      break;
    }
    rules.release(mark);
  }
}

void UnorderedMatcher::reportUnmatched(const std::string &path,
                                       const Items &eItems, const Items &aItems,
                                       const std::vector<bool> &matchedE,
                                       const std::vector<bool> &matchedA)
{
  DifferenceSink &sink = *m_differ.m_sink;
  // Inside a trial, leftovers on both sides would be explained as pairs in
  // the real comparison; only those beyond the other side's differ in
  // structure.
  if (!sink.records()) {
    const auto open = [](const std::vector<bool> &matched) {
      return size_t(std::count(matched.begin(), matched.end(), false));
    };
    const size_t e = open(matchedE), a = open(matchedA);
    sink.countStructure(e > a ? e - a : a - e);
  }
  for (size_t i = 0; i < eItems.size(); ++i) {
    if (!matchedE[i] && !sink.countedOnly()) {
      sink.addNote(elementPath(path, i),
                   "no matching element, expected " +
                       m_differ.describeItem(0, eItems[i]));
    }
  }
  for (size_t k = 0; k < aItems.size(); ++k) {
    if (!matchedA[k] && !sink.countedOnly()) {
      sink.addNote(elementPath(path, k),
                   "unexpected element, " +
                       m_differ.describeItem(1, aItems[k]));
    }
  }
}

} // namespace anari::velcomp
