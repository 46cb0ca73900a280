// The elements of an unordered array that neither pass matched: each is
// paired with its closest leftover partner, so that the report tells what
// changed instead of one note per side.

#include "UnorderedMatcher.h"

#include "Differ.h"

#include <algorithm>
#include <unordered_map>

namespace anari::velcomp {

using detail::Block;

namespace {

// An entry whose content many leftovers share (a material used by every
// surface) tells none of them apart; such signatures are not looked at,
// which also keeps the pairing linear.
constexpr size_t kMaxSharers = 16;
// Candidates tried by a trial per leftover: the best by shared entries and
// the next one of the same kind in array order.
constexpr size_t kMaxCandidates = 3;

// A pair at the same index on both sides reads as a plain element.
std::string elementPair(const std::string &path, size_t i, size_t k)
{
  if (i == k)
    return path + "[" + std::to_string(i) + "]";
  return path + "[" + std::to_string(i) + "~" + std::to_string(k) + "]";
}

} // namespace

void UnorderedMatcher::explainLeftovers(const std::string &path,
                                        const At &arrayAt, const Items &eItems,
                                        const Items &aItems,
                                        std::vector<bool> &matchedE,
                                        std::vector<bool> &matchedA)
{
  StructuralHasher &hasher = m_differ.m_hasher;
  const auto blockOf = [this](int side, std::string_view id) -> const Block & {
    return m_differ.block(side, id);
  };
  std::vector<size_t> leftE, leftA;
  for (size_t i = 0; i < eItems.size(); ++i) {
    if (!matchedE[i] && isReference(eItems[i]))
      leftE.push_back(i);
  }
  for (size_t k = 0; k < aItems.size(); ++k) {
    if (!matchedA[k] && isReference(aItems[k]))
      leftA.push_back(k);
  }
  if (leftE.empty() || leftA.empty())
    return;

  // The actual leftovers by the signatures of their entries, and by kind in
  // array order.
  std::unordered_map<uint64_t, std::vector<size_t>> bySignature;
  std::unordered_map<uint64_t, std::vector<size_t>> byKind;
  for (size_t k : leftA) {
    for (uint64_t signature :
         hasher.entrySignatures(1, blockOf(1, aItems[k]))) {
      std::vector<size_t> &sharers = bySignature[signature];
      if (sharers.size() <= kMaxSharers &&
          (sharers.empty() || sharers.back() != k))
        sharers.push_back(k);
    }
    byKind[StructuralHasher::kindOf(blockOf(1, aItems[k]))].push_back(k);
  }
  std::unordered_map<uint64_t, size_t> kindCursor;

  std::unordered_map<size_t, size_t> shared; // actual index -> entries shared
  std::vector<std::pair<size_t, size_t>> ranked;
  for (size_t i : leftE) {
    shared.clear();
    for (uint64_t signature :
         hasher.entrySignatures(0, blockOf(0, eItems[i]))) {
      const auto found = bySignature.find(signature);
      if (found == bySignature.end() || found->second.size() > kMaxSharers)
        continue;
      for (size_t k : found->second) {
        if (!matchedA[k])
          ++shared[k];
      }
    }
    ranked.assign(shared.begin(), shared.end());
    std::sort(ranked.begin(), ranked.end(), [](const auto &x, const auto &y) {
      return x.second != y.second ? x.second > y.second : x.first < y.first;
    });
    if (ranked.size() > kMaxCandidates)
      ranked.resize(kMaxCandidates);

    // Without shared entries, the next leftover of the same kind is a
    // partner only if its structure is the same.
    const uint64_t kind = StructuralHasher::kindOf(blockOf(0, eItems[i]));
    size_t sameKind = SIZE_MAX;
    if (const auto found = byKind.find(kind); found != byKind.end()) {
      size_t &cursor = kindCursor[kind];
      while (cursor < found->second.size() && matchedA[found->second[cursor]])
        ++cursor;
      if (cursor < found->second.size())
        sameKind = found->second[cursor];
    }
    if (sameKind != SIZE_MAX &&
        std::none_of(ranked.begin(), ranked.end(),
                     [&](const auto &r) { return r.first == sameKind; }))
      ranked.emplace_back(sameKind, 0);

    // The closest: the fewest differences of structure, then of any kind.
    // A pair is named by both indexes; the rules know it by the expected.
    const std::string at = elementPair(path, i, 0);
    PathRules &rules = m_differ.m_rules;
    const size_t mark = rules.mark();
    const At elementAt = rules.index(arrayAt, i);
    size_t best = SIZE_MAX;
    TrialCost bestCost;
    for (const auto &[k, entries] : ranked) {
      const TrialCost cost = trialCost(at, elementAt, eItems[i], aItems[k]);
      if (entries == 0 && cost.structure > 0)
        continue;
      if (best == SIZE_MAX || cost.structure < bestCost.structure ||
          (cost.structure == bestCost.structure &&
           cost.differences < bestCost.differences)) {
        best = k;
        bestCost = cost;
      }
    }
    if (best != SIZE_MAX) {
      matchedE[i] = true;
      matchedA[best] = true;
      m_differ.compareRef(elementPair(path, i, best), elementAt, eItems[i],
                          aItems[best]);
    }
    rules.release(mark);
  }
}

} // namespace anari::velcomp
