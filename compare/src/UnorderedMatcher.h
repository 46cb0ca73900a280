#pragma once

// The comparison of object arrays as unordered sets. Elements of equal
// structural hashes pair at once; the rest are tried against the actual
// elements that could match within the tolerances (ToleranceCandidates),
// each trial a comparison of the two subgraphs that only counts what
// differs and is undone when it fails. What neither pass matched is then
// explained: each leftover is paired with its closest leftover partner and
// the two are compared for real, and what remains is reported unmatched.

#include "PathRules.h"

#include "CaptureModel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace anari::velcomp {

class Differ;

class UnorderedMatcher
{
public:
  using Items = detail::ModelList<detail::Text>;
  using At = PathRules::At;

  // Work of trial comparisons, in the units of DiffOptions::maxTrialWork.
  static constexpr uint64_t kObjectWork = 64;
  static constexpr uint64_t kInlineElementWork = 32;
  static constexpr uint64_t kBlobElementWork = 1;

  // Trials compare through differ, whose walk, pairings and sink they use.
  explicit UnorderedMatcher(Differ &differ) : m_differ(differ) {}

  // Compares the object arrays at path, at is what the rules know of it.
  void compare(const std::string &path, const At &at, const Items &expected,
               const Items &actual);

  // Whether a trial comparison is running: its walk logs its pairings, reads
  // what it meets again and again once, and counts its work.
  bool inTrial() const { return m_inTrial; }
  // Counts work of a trial; exceeding DiffOptions::maxTrialWork is a limit
  // of this tool.
  void countWork(uint64_t units);

private:
  // What a trial comparison found: differences of structure (subtypes,
  // parameters present on one side, types, references, array shapes) and
  // all differences.
  struct TrialCost
  {
    size_t structure{0};
    size_t differences{0};
  };

  void compareUnordered(const std::string &path, const At &at,
                        const Items &expectedItems, const Items &actualItems);
  // The expected elements that the rules leave out: they take part in no
  // matching and stand for the actual elements left over in the end.
  [[gnu::noinline]] std::vector<size_t>
  ignoredElements(const At &at, const Items &expectedItems,
                  std::vector<bool> &matchedExpected);
  [[gnu::noinline]] std::vector<std::pair<size_t, size_t>>
  exactMatches(const Items &expectedItems, const Items &actualItems,
               std::vector<bool> &matchedExpected,
               std::vector<bool> &matchedActual);
  [[gnu::noinline]] void
  matchWithinTolerance(const std::string &path, const At &at,
                       const Items &expectedItems, const Items &actualItems,
                       std::vector<bool> &matchedExpected,
                       std::vector<bool> &matchedActual);
  // After both passes: pairs each leftover element with its closest
  // leftover partner and compares the two for real.
  [[gnu::noinline]] void explainLeftovers(const std::string &path, const At &at,
                                          const Items &expectedItems,
                                          const Items &actualItems,
                                          std::vector<bool> &matchedExpected,
                                          std::vector<bool> &matchedActual);
  [[gnu::noinline]] void
  reportUnmatched(const std::string &path, const Items &expectedItems,
                  const Items &actualItems,
                  const std::vector<bool> &matchedExpected,
                  const std::vector<bool> &matchedActual);

  TrialCost trialCost(const std::string &path, const At &at, std::string_view e,
                      std::string_view a);
  // A trial that, when it succeeds, is followed by the real comparison of
  // the pair; false, with nothing changed, when it fails.
  bool matchByTrial(const std::string &path, const At &at, std::string_view e,
                    std::string_view a);
  // kept: where the pairings of a successful trial may stand as those of
  // the real comparison; set when they do.
  TrialCost runTrial(const std::string &path, const At &at, std::string_view e,
                     std::string_view a, bool *kept);

  Differ &m_differ;
  bool m_inTrial{false};
  uint64_t m_work{0};
  size_t m_depth{0};
  size_t m_arraysMet{0};  // compareUnordered calls so far
  std::string m_rootPath; // the array whose trials are running
};

} // namespace anari::velcomp
