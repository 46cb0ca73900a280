#pragma once

// The comparison engine: walks the object graphs of two parsed captures in
// step from their frames and records every difference in a DiffResult. The
// Differ decides what to compare at each step of the walk (GraphWalk); the
// differences go to a sink (DifferenceSink), object arrays compared as sets
// to the UnorderedMatcher, whose trials swap in a counting sink.

#include "DecodedTuples.h"
#include "DifferenceSink.h"
#include "Elements.h"
#include "GraphWalk.h"
#include "ObjectIndex.h"
#include "PathRules.h"
#include "StructuralHasher.h"
#include "UnorderedMatcher.h"

#include "CaptureModel.h"
#include "velcomp/Compare.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace anari::velcomp {

// Bounds on the engine's memory that keep hostile captures from exhausting
// it; the bound on its time is DiffOptions::maxTrialWork. Exceeding one is a
// limit of this tool (ErrorKind::ToolLimit).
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

private:
  friend class UnorderedMatcher;
  using Items = detail::ModelList<detail::Text>;
  using At = PathRules::At;
  using Id = std::string_view;
  using FrameKind = GraphWalk::FrameKind;

  // Compares the objects that two references at path name, and everything
  // below them; at is what the path rules know of path.
  void compareRef(const std::string &path, const At &at, std::string_view e,
                  std::string_view a);

  const detail::Block &block(int side, std::string_view id) const;
  std::string describe(int side, std::string_view id) const;
  // describe for a reference, the item itself otherwise.
  std::string describeItem(int side, std::string_view item) const;

  // count: the element count the dimensions call for (none when it does not
  // fit in 64 bits); used only for blobs.
  Elements elementsOf(int side, const detail::Block &block,
                      std::string_view elementType,
                      std::optional<uint64_t> count) const;
  // Whether two float entries match; in trials on parts read once.
  bool valuesMatch(const detail::Entry &expected, const detail::Entry &actual,
                   const DiffOptions &tolerances) const;
  // The same for two tuple texts of a type.
  static bool tuplesMatch(std::string_view typeName,
                          std::string_view expectedValue,
                          std::string_view actualValue,
                          const DiffOptions &tolerances);

  // The walk: enterRef compares two references at the walk's path and
  // pushes the level of their objects; run steps the top level until the
  // walk is back at base. The texts of differences are built out of line,
  // so that the machine stack that nested unordered arrays take stays
  // small.
  void enterRef(Id e, Id a, const At &at);
  void run(size_t base);
  void stepObject(size_t level);
  void stepOrderedArray(size_t level);
  void enterObject(size_t node, const detail::Block &expectedBlock,
                   const detail::Block &actualBlock, const At &at);
  void enterArray(size_t node, const detail::Block &expectedBlock,
                  const detail::Block &actualBlock, const At &at);
  // Whether the pseudo name below at is left out; notes the rules it meets.
  bool ignoresBelow(const At &at, std::string_view name);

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
  [[gnu::noinline]] void reportArrayField(const std::string &path,
                                          const char *field,
                                          std::string_view expected,
                                          std::string_view actual);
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
  [[gnu::noinline]] void noteTupleDeviations(const std::string &path,
                                             std::string_view typeName,
                                             std::string_view expected,
                                             std::string_view actual);
  // Counts trial work when a trial is running.
  void countTrialWork(uint64_t units)
  {
    if (m_matcher.inTrial())
      m_matcher.countWork(units);
  }

  std::array<const Capture *, 2> m_captures;
  std::array<const detail::Model *, 2> m_models;
  const DiffOptions &m_options;
  DiffResult *m_result;
  EngineLimits m_limits;
  PathRules m_rules;
  std::vector<PathRules::ElementRule> m_elementRules;
  // Indexed by side: every object block by number.
  std::array<ObjectIndex, 2> m_index;
  // The differences of the real comparison, and where they go at present.
  RecordingSink m_recording;
  DifferenceSink *m_sink;
  GraphWalk m_walk;
  StructuralHasher m_hasher;
  UnorderedMatcher m_matcher;
  // What trials read once per comparison: the elements of inline arrays by
  // block, the parts of float values by their text (which the models hold).
  mutable std::unordered_map<const detail::Block *, DecodedItems>
      m_decodedItems;
  mutable DecodedTuples m_decodedTuples;
};

} // namespace anari::velcomp
