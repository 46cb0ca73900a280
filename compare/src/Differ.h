#pragma once

// The comparison engine: walks the object graphs of two parsed captures in
// step from their frames and records every difference in a DiffResult.

#include "DecodedTuples.h"
#include "Elements.h"
#include "EntriesByName.h"
#include "Fnv1a.h"
#include "ObjectIndex.h"
#include "PathPattern.h"
#include "PathRules.h"

#include "velcomp/CaptureModel.h"
#include "velcomp/Compare.h"

#include <array>
#include <cstdint>
#include <memory>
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
  // Levels of nested objects (references and object arrays) and of nested
  // structural hashes. The walk keeps its levels in memory, not on the
  // machine stack, at some hundred bytes each.
  size_t maxDepth{250000};
  // Characters of one path; the walk keeps the path it is at, and every
  // kept difference a copy of its own.
  size_t maxPathLength{size_t(1) << 24};
  // Bytes of the path segments kept for the first paths of all objects.
  size_t maxStoredPaths{size_t(256) << 20};
  // Levels of nested unordered object arrays, whose matching takes some
  // machine stack per level.
  size_t maxUnorderedDepth{1000};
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

  // Compares the objects that two references at path name, and everything
  // below them; at is what the path rules know of path.
  using At = PathRules::At;
  void compareRef(const std::string &path, const At &at, std::string_view e,
                  std::string_view a);
  void add(const std::string &path, std::string_view expectedText,
           std::string_view actualText);
  void addNote(const std::string &path, const std::string &note);
  // Counts a difference the result would not keep (or any difference during
  // a trial) and says so; callers then skip building its texts.
  bool countedOnly();

  const detail::Block &block(int side, std::string_view id) const;
  // The same for the block of this number (ObjectIndex::kNone: none).
  const detail::Block &blockAt(int side, size_t index,
                               std::string_view id) const;
  std::string describe(int side, std::string_view id) const;
  // False for the items that name no object: "null" and "<opaque>".
  static bool isReference(std::string_view item);
  // describe for a reference, the item itself otherwise.
  std::string describeItem(int side, std::string_view item) const;
  static std::vector<std::string> itemsOf(const detail::Block &block,
                                          std::string_view name);
  static std::string_view fieldOf(const detail::Block &block,
                                  std::string_view name);

  // count: the element count the dimensions call for (none when it does not
  // fit in 64 bits); used only for blobs.
  Elements elementsOf(int side, const detail::Block &block,
                      std::string_view elementType,
                      std::optional<uint64_t> count) const;
  bool tuplesMatch(std::string_view typeName, std::string_view expectedValue,
                   std::string_view actualValue) const;
  // tuplesMatch of two float entries; in trials on parts read once.
  bool valuesMatch(const detail::Entry &expected, const detail::Entry &actual,
                   const DiffOptions &tolerances) const;
  // The same under the tolerances of the given options.
  bool tuplesMatch(std::string_view typeName, std::string_view expectedValue,
                   std::string_view actualValue,
                   const DiffOptions &tolerances) const;

  uint64_t structuralHash(int side, std::string_view id);
  void compareUnordered(const std::string &path, const At &at,
                        const Items &expectedItems, const Items &actualItems);

private:
  // Object IDs are views of the models' texts, which outlive the Differ.
  using Id = std::string_view;
  static constexpr size_t kNoNode = size_t(-1);

  // What the walk knows of one object of one side: its partner while the
  // two are paired, and the path at which the walk first paired it (a node
  // of m_nodes). A trial's undo takes back both.
  // There is one for every object block of each side, so it is kept small.
  static constexpr uint32_t kNoPath = UINT32_MAX;
  struct Visit
  {
    Id partner;
    uint32_t firstPath{kNoPath};
    bool paired{false};
  };

  // The paths of all paired objects as a tree: each node is the path of its
  // parent followed by a segment (".name" or "[i]") kept in m_segments, so
  // that a deep graph keeps no copy of the long paths of its levels.
  struct PathNode
  {
    size_t parent;
    size_t begin;
    size_t size;
  };

  // One level of the walk of the object graphs. The walk keeps its levels
  // here rather than on the machine stack, so that the depth of a graph is
  // bounded by memory (EngineLimits::maxDepth), not by the stack. Unordered
  // object arrays are the exception: their matching runs nested walks from
  // the machine stack, one level of it per unordered array
  // (EngineLimits::maxUnorderedDepth).
  enum class FrameKind : uint8_t
  {
    Object,
    OrderedArray
  };
  struct Frame
  {
    FrameKind kind{FrameKind::Object};
    size_t pathLength{0}; // m_path up to here is the path of this level
    size_t node{kNoNode}; // and this its node
    At at;                // and this what the path rules know of it
    // Object: the entries of both blocks by name, walked together; of one
    // block alone when it is met on both sides.
    EntriesByName namesE, namesA;
    bool sameBlock{false};
    NameMerge merge;
    // Ordered object array: the items and the next index.
    const Items *itemsE{nullptr};
    const Items *itemsA{nullptr};
    size_t next{0}, count{0};
  };

  // One level of the structural hash of an object.
  struct HashFrame
  {
    int side{0};
    size_t index{0};
    Fnv1a hash;
    std::vector<const detail::Entry *> order; // empty: the block's order
    size_t entry{0};
    size_t item{0};
    bool entryStarted{false};
    bool objectItems{false};
  };

  // The walk: enterRef compares two references at m_path and pushes the
  // level of their objects; run steps the top level until the walk is back
  // at base. The texts of differences are built out of line, so that the
  // machine stack that nested unordered arrays take stays small.
  void enterRef(Id e, Id a, const At &at);
  void run(size_t base);
  void pushFrame(FrameKind kind, size_t node, const At &at);
  void stepObject(size_t level);
  void stepOrderedArray(size_t level);
  void enterObject(size_t node, const detail::Block &expectedBlock,
                   const detail::Block &actualBlock, const At &at);
  void enterArray(size_t node, const detail::Block &expectedBlock,
                  const detail::Block &actualBlock, const At &at);
  // Whether the pseudo name below at is left out; notes the rules it meets.
  bool ignoresBelow(const At &at, std::string_view name);
  // Appends ".name" (or the name at the frame) or "[index]" to m_path.
  void appendName(size_t pathLength, std::string_view name);
  void appendIndex(size_t index);

  size_t addNode();
  std::string pathOf(size_t node) const;

  void beginHash(int side, size_t index);
  // The hash of id when it is known (or being computed); false with the
  // block number of id when it still has to be computed.
  bool knownHash(int side, std::string_view id, uint64_t &hash, size_t &index);
  // Feeds the entries of a level to its hash; false, with the block number
  // of the object whose hash it needs first, when it has to wait for one.
  bool hashEntries(HashFrame &frame, size_t &pending);

  [[gnu::noinline]] void compareValueEntry(const std::string &path,
                                           const detail::Entry *expected,
                                           const detail::Entry *actual,
                                           const DiffOptions &tolerances);
  [[gnu::noinline]] void reportNullMismatch(const std::string &path,
                                            std::string_view e,
                                            std::string_view a);
  [[gnu::noinline]] void reportPairedElsewhere(const std::string &path,
                                               int side, std::string_view id);
  [[gnu::noinline]] void reportKinds(const std::string &path,
                                     std::string_view e, std::string_view a);
  [[gnu::noinline]] void reportSubtype(const std::string &path,
                                       const detail::Block &expectedBlock,
                                       const detail::Block &actualBlock);
  [[gnu::noinline]] void compareValueArray(const std::string &path,
                                           const detail::Block &expectedBlock,
                                           const detail::Block &actualBlock,
                                           std::string_view elementType,
                                           std::string_view dimensions,
                                           const At &at);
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
  matchWithinTolerance(const std::string &path, const At &at,
                       const Items &expectedItems, const Items &actualItems,
                       std::vector<bool> &matchedExpected,
                       std::vector<bool> &matchedActual);
  // The expected elements of an unordered array that the rules leave out:
  // they take part in no matching and stand for the actual elements left
  // over in the end.
  [[gnu::noinline]] std::vector<size_t>
  ignoredElements(const At &at, const Items &expectedItems,
                  std::vector<bool> &matchedExpected);
  bool trial(const std::string &path, const At &at, std::string_view e,
             std::string_view a);
  [[gnu::noinline]] void reportArrayField(const std::string &path,
                                          const char *field,
                                          std::string_view expected,
                                          std::string_view actual);
  Visit &visit(int side, Id id);
  Visit &visitAt(int side, size_t index, Id id);
  void pair(Visit &visit, Id partner, size_t node);
  void unpair(Visit &visit);
  // Whether the rules leave out a fixed path outside the object graph.
  bool ignoresFixed(const std::string &path);
  void compareExtensions();
  void compareWarnings();
  void compareCalls();
  // rules: the elements that path rules treat apart, by index.
  [[gnu::noinline]] void
  compareElements(const std::string &path, const Elements &expected,
                  const Elements &actual, const DiffOptions &tolerances,
                  const std::vector<PathRules::ElementRule> &rules);
  // Elements i in [begin, end) that differ, in order, are passed to
  // onDifference; false when it asks to stop.
  template <typename OnDifference>
  bool forEachDifferingElement(const Elements &expected, const Elements &actual,
                               uint64_t begin, uint64_t end,
                               const DiffOptions &tolerances,
                               OnDifference &&on);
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
  // Keeps the largest deviations of two differing float values, component
  // k of n, found at the path `where` gives.
  template <typename Where>
  void noteDeviation(double expected, double actual, size_t k, size_t n,
                     Where &&where);
  [[gnu::noinline]] void noteTupleDeviations(const std::string &path,
                                             std::string_view typeName,
                                             std::string_view expected,
                                             std::string_view actual);
  // Counts a difference of structure met during a trial.
  void countStructure()
  {
    if (m_probing)
      ++m_probeStructure;
  }
  // After both passes of compareUnordered: pairs each leftover element with
  // its closest leftover partner and compares the two for real.
  [[gnu::noinline]] void explainLeftovers(const std::string &path, const At &at,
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
  std::vector<PathNode> m_nodes;
  std::string m_segments;
  bool m_keepPaths{true};
  size_t m_pathBytes{0}; // of the paths not kept
  std::vector<std::pair<Id, Id>> m_pairLog;
  // The levels of the walk, and the path of its top level (with the name or
  // index of the entry at hand appended).
  std::vector<Frame> m_frames;
  std::string m_path;
  // The structural hash cache, by block number, and the levels of the hash
  // being computed.
  enum class HashState : uint8_t
  {
    Unknown,
    Computing,
    Known
  };
  std::array<std::vector<uint64_t>, 2> m_hashes;
  std::array<std::vector<HashState>, 2> m_hashState;
  std::vector<HashFrame> m_hashFrames;
  bool m_probing{false};
  // What trials read once per comparison: the elements of inline arrays by
  // block, the parts of float values by their text (which the models hold).
  mutable std::unordered_map<const detail::Block *, DecodedItems>
      m_decodedItems;
  mutable DecodedTuples m_decodedTuples;
  size_t m_probeCount{0};
  size_t m_probeStructure{0}; // the structural share of m_probeCount

  EngineLimits m_limits;
  PathRules m_rules;
  std::vector<PathRules::ElementRule> m_elementRules;
  uint64_t m_trialWork{0};
  size_t m_unorderedDepth{0};
  size_t m_unorderedArraysMet{0}; // compareUnordered calls so far
  std::string m_trialRootPath;    // the array whose trials are running
};

} // namespace anari::velcomp
