#pragma once

// The comparison engine: walks the object graphs of two parsed captures in
// step from their frames and records every difference in a DiffResult.

#include "Elements.h"
#include "ObjectIndex.h"
#include "PathPattern.h"
#include "PathRules.h"

#include "velcomp/CaptureModel.h"
#include "velcomp/Compare.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace anari::velcomp {

// Bounds on the engine's memory that keep hostile captures from exhausting
// it; the bound on its time is DiffOptions::maxTrialWork. Exceeding one is a
// limit of this tool (see kToolLimitPrefix).
struct EngineLimits
{
  // Nested object comparisons and hash computations; each level costs stack.
  size_t maxDepth{1000};
  // Paths are copied once per level and kept for every object, so crafted
  // long names could otherwise fill the memory.
  size_t maxPathLength{65536};
  size_t maxStoredPaths{size_t(256) << 20}; // bytes of all first paths
};

// diffCaptures with explicit limits.
DiffResult diffCapturesWithLimits(const Capture &expected,
                                  const Capture &actual,
                                  const DiffOptions &options,
                                  const EngineLimits &limits);

// path + "." + name, or name alone at the frame.
std::string join(const std::string &path, std::string_view name);

class Differ
{
public:
  Differ(const Capture &expected, const Capture &actual,
         const detail::Model &expectedModel, const detail::Model &actualModel,
         const DiffOptions &options, DiffResult *result,
         const EngineLimits &limits = {});

  // Extensions, the object graph, warnings and call counts.
  void compareAll();

  // The object lists of the model: IDs or "null".
  using Items = detail::ModelList<detail::Text>;

  void compareRef(const std::string &path, std::string_view e,
                  std::string_view a);
  void add(const std::string &path, std::string_view expectedText,
           std::string_view actualText);
  void addNote(const std::string &path, const std::string &note);
  // Counts a difference the result would not keep (or any difference during
  // a trial) and says so; callers then skip building its texts.
  bool countedOnly();

  const detail::Block &block(int side, std::string_view id) const;
  std::string describe(int side, std::string_view id) const;
  // False for the items that name no object: "null" and "<opaque>".
  static bool isReference(std::string_view item);
  // describe for a reference, the item itself otherwise.
  std::string describeItem(int side, std::string_view item) const;
  static std::vector<std::string> itemsOf(const detail::Block &block,
                                          std::string_view name);
  static std::string_view fieldOf(const detail::Block &block,
                                  std::string_view name);

  // Arrays and float tolerances.
  void compareArray(const std::string &path, const detail::Block &expectedBlock,
                    const detail::Block &actualBlock);
  // count: the element count the dimensions call for (none when it does not
  // fit in 64 bits); used only for blobs.
  Elements elementsOf(int side, const detail::Block &block,
                      std::string_view elementType,
                      std::optional<uint64_t> count) const;
  bool tuplesMatch(std::string_view typeName, std::string_view expectedValue,
                   std::string_view actualValue) const;
  // The same under the tolerances of the given options.
  bool tuplesMatch(std::string_view typeName, std::string_view expectedValue,
                   std::string_view actualValue,
                   const DiffOptions &tolerances) const;

  // Unordered object arrays.
  [[gnu::noinline]] bool isUnordered(const std::string &path,
                                     std::string_view elementType) const;
  uint64_t structuralHash(int side, std::string_view id);
  void compareUnordered(const std::string &path, const Items &expectedItems,
                        const Items &actualItems);

private:
  // Object IDs are views of the models' texts, which outlive the Differ.
  using Id = std::string_view;
  // What the walk knows of one object of one side: its partner while the
  // two are paired, and the path at which the walk first paired it. A
  // trial's undo takes back both.
  struct Visit
  {
    bool paired{false};
    Id partner;
    bool hasFirstPath{false};
    size_t firstPathBegin{0}; // in m_paths
    size_t firstPathSize{0};
  };

  // Counts one level of nesting for as long as it lives.
  class DepthGuard
  {
  public:
    explicit DepthGuard(Differ &differ);
    ~DepthGuard() { --m_differ.m_depth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

  private:
    Differ &m_differ;
  };

  void compareObject(const std::string &path,
                     const detail::Block &expectedBlock,
                     const detail::Block &actualBlock);
  void compareEntry(const std::string &path, const detail::Entry *expected,
                    const detail::Entry *actual);
  // Kept out of line so that the frames of the recursion stay small.
  [[gnu::noinline]] void compareValueEntry(const std::string &path,
                                           const detail::Entry *expected,
                                           const detail::Entry *actual);
  [[gnu::noinline]] void reportNullMismatch(const std::string &path,
                                            std::string_view e,
                                            std::string_view a);
  [[gnu::noinline]] void reportPairedElsewhere(const std::string &path,
                                               int side, std::string_view id);
  [[gnu::noinline]] void reportSubtype(const std::string &path,
                                       const detail::Block &expectedBlock,
                                       const detail::Block &actualBlock);
  [[gnu::noinline]] void compareValueArray(const std::string &path,
                                           const detail::Block &expectedBlock,
                                           const detail::Block &actualBlock,
                                           std::string_view elementType,
                                           std::string_view dimensions);
  [[gnu::noinline]] void
  reportUnmatched(const std::string &path, const Items &expectedItems,
                  const Items &actualItems,
                  const std::vector<bool> &matchedExpected,
                  const std::vector<bool> &matchedActual);
  [[gnu::noinline]] std::vector<std::pair<size_t, size_t>>
  exactMatches(const Items &expectedItems, const Items &actualItems,
               std::vector<bool> &matchedExpected,
               std::vector<bool> &matchedActual);
  [[gnu::noinline]] void
  matchWithinTolerance(const std::string &path, const Items &expectedItems,
                       const Items &actualItems,
                       std::vector<bool> &matchedExpected,
                       std::vector<bool> &matchedActual);
  [[gnu::noinline]] void reportArrayField(const std::string &path,
                                          const char *field,
                                          std::string_view expected,
                                          std::string_view actual);
  Visit &visit(int side, Id id);
  void pair(Visit &visit, Id partner, const std::string &path);
  void unpair(Visit &visit);
  void compareExtensions();
  void compareWarnings();
  void compareCalls();
  [[gnu::noinline]] void compareElements(const std::string &path,
                                         const Elements &expected,
                                         const Elements &actual);
  // Elements i that differ, in order, are passed to onDifference; returns
  // false when it asks to stop.
  template <typename OnDifference>
  void forEachDifferingElement(const Elements &expected, const Elements &actual,
                               const DiffOptions &tolerances,
                               OnDifference &&on);
  bool trial(const std::string &path, std::string_view e, std::string_view a);
  // Work of trial comparisons, in the units of DiffOptions::maxTrialWork.
  static constexpr uint64_t kObjectWork = 64;
  static constexpr uint64_t kInlineElementWork = 32;
  static constexpr uint64_t kBlobElementWork = 1;
  void countTrialWork(uint64_t units);
  [[noreturn]] static void exceedLimit(const std::string &what);
  // What a trial comparison found: differences of structure (subtypes,
  // parameters present on one side, types, references, array shapes) and
  // all differences.
  struct TrialCost
  {
    size_t structure{0};
    size_t differences{0};
  };
  TrialCost trialCost(const std::string &path, std::string_view e,
                      std::string_view a);
  // Counts a difference of structure met during a trial.
  void countStructure()
  {
    if (m_probing)
      ++m_probeStructure;
  }
  // After both passes of compareUnordered: pairs each leftover element with
  // its closest leftover partner and compares the two for real.
  [[gnu::noinline]] void explainLeftovers(const std::string &path,
                                          const Items &expectedItems,
                                          const Items &actualItems,
                                          std::vector<bool> &matchedExpected,
                                          std::vector<bool> &matchedActual);
  // Hashes of an object's entries (name, type and content), the evidence
  // explainLeftovers pairs leftovers by.
  std::vector<uint64_t> entrySignatures(int side, std::string_view id);

  std::array<const Capture *, 2> m_captures;
  std::array<const detail::Model *, 2> m_models;
  const DiffOptions &m_options;
  DiffResult *m_result;
  // Indexed by side: every object block by number, what the walk knows of
  // each, and of IDs that refer to no block.
  std::array<ObjectIndex, 2> m_index;
  std::array<std::vector<Visit>, 2> m_visits;
  std::array<std::unordered_map<Id, Visit>, 2> m_undefinedVisits;
  std::string m_paths; // all first paths, one after the other
  std::vector<std::pair<Id, Id>> m_pairLog;
  // The structural hash cache, by block number.
  enum class HashState : uint8_t
  {
    Unknown,
    Computing,
    Known
  };
  std::array<std::vector<uint64_t>, 2> m_hashes;
  std::array<std::vector<HashState>, 2> m_hashState;
  bool m_probing{false};
  size_t m_probeCount{0};
  size_t m_probeStructure{0}; // the structural share of m_probeCount

  EngineLimits m_limits;
  PathRules m_rules;
  std::vector<std::vector<Segment>> m_patterns;
  // Which patterns of m_patterns matched an object array the walk reached.
  mutable std::vector<bool> m_patternUsed;
  size_t m_depth{0};
  uint64_t m_trialWork{0};
  std::string m_trialRootPath; // the array whose trials are running
};

} // namespace anari::velcomp
