/*
 * Compares two capture models and sends each difference it finds to a sink. compareAll() takes the
 * extensions, the object graph from the frame down, the warnings and the call counts in turn. The
 * graph is walked with an explicit stack: enterRef() pairs two objects and pushes a level for
 * them, and run() steps the topmost level until the stack is back at its starting height. The
 * current path, the pairings and the stack are shared through m_walk, so each step must first
 * restore the path to its own level.
 */
#include "Differ.h"

#include "EntryText.h"
#include "InvalidCapture.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace anari::velcomp {

using detail::Block;
using detail::Entry;

const char *const kToolLimitPrefix = "limit of this tool: ";

// An empty path adds no dot: "" and "world" give "world", while "calls" and "total" give
// "calls.total".
std::string join(const std::string &path, std::string_view name)
{
  std::string joined;
  joined.reserve(path.size() + 1 + name.size());
  if (!path.empty()) {
    joined += path;
    joined += '.';
  }
  joined += name;
  return joined;
}

// Index 0 is the expected side and 1 the actual one in each of these pairs. Captures, models and
// result are held by pointer, so they must outlive this object.
Differ::Differ(const Capture &expected, const Capture &actual,
               const detail::Model &expectedModel,
               const detail::Model &actualModel, const DiffOptions &options,
               DiffResult *result, const EngineLimits &limits)
    : m_captures{&expected, &actual}, m_models{&expectedModel, &actualModel},
      m_options(options), m_result(result), m_limits(limits),
      m_rules(options), m_index{ObjectIndex(expectedModel),
                                ObjectIndex(actualModel)},
      m_recording(*result, options.maxDifferences), m_sink(&m_recording),
      // A model compared with itself, without unordered arrays, pairs each
      // object with itself only, so no first path is ever reported: none is
      // kept, though their bytes still count against the limit.
      m_walk(m_index,
             &expectedModel != &actualModel ||
                 !options.unorderedArrays.empty() || options.allArraysUnordered,
             limits.maxStoredPaths),
      m_hasher(m_index, limits.maxDepth), m_matcher(*this)
{
}

void Differ::compareAll()
{
  compareExtensions();
  compareRef("", m_rules.root(), m_models[0]->frameId, m_models[1]->frameId);
  compareWarnings();
  if (m_options.compareCalls)
    compareCalls();
  // Asked last, because the rules learn which patterns are used from the places named to them
  // during the comparisons above.
  m_result->unusedUnorderedPatterns = m_rules.unusedUnordered();
  m_result->unusedIgnorePatterns = m_rules.unusedIgnored();
  m_result->unusedTolerancePatterns = m_rules.unusedTolerances();
}

// Looking a block up also insists that the object exists; reportNullMismatch() calls this for that
// effect alone.
const Block &Differ::block(int side, std::string_view id) const
{
  return m_index[side].defined(side, m_index[side].find(id), id);
}

// Gives a phrase such as "a world", or "an instance transform" for type "instance" with subtype
// "transform". Only lower-case vowels select "an".
std::string Differ::describe(int side, std::string_view id) const
{
  const Block &b = block(side, id);
  const bool vowel = !b.type.empty() &&
                     std::string("aeiou").find(b.type[0]) != std::string::npos;
  std::string phrase = vowel ? "an " : "a ";
  phrase += b.type;
  if (b.hasSubtype) {
    phrase += ' ';
    phrase += b.subtype;
  }
  return phrase;
}

std::string Differ::describeItem(int side, std::string_view item) const
{
  return isReference(item) ? describe(side, item) : std::string(item);
}

// The stack height is taken before entering, so a call made while other levels are open finishes
// its own levels and leaves those below untouched. If enterRef() pushes nothing, run() returns at
// once.
void Differ::compareRef(const std::string &path, const At &at,
                        std::string_view e, std::string_view a)
{
  const size_t base = m_walk.frames.size();
  m_walk.path = path;
  enterRef(e, a, at);
  run(base);
}

void Differ::run(size_t base)
{
  while (m_walk.frames.size() > base) {
    // Read anew on each turn, since a step may push a level or pop its own.
    const size_t level = m_walk.frames.size() - 1;
    switch (m_walk.frames[level].kind) {
    case FrameKind::Object:
      stepObject(level);
      break;
    case FrameKind::OrderedArray:
      stepOrderedArray(level);
      break;
    }
  }
}

void Differ::enterRef(Id e, Id a, const At &at)
{
  const std::string &path = m_walk.path;
  // Only two references can be paired. Two equal texts that are not references, such as null on
  // both sides, match without a report.
  if (!isReference(e) || !isReference(a)) {
    if (e != a)
      reportNullMismatch(path, e, a);
    return;
  }

  // Each ID is looked up once; visits stay where they are while others
  // are added.
  Pairings &pairings = m_walk.pairings;
  const size_t indexE = m_index[0].find(e);
  Pairings::Visit &visitE = pairings.visitAt(0, indexE, e);
  // An object already met is not walked again, which ends cycles and compares shared objects once.
  // If expected X, X faces actual Y, Z, the second X has partner Y and is reported here.
  if (visitE.paired) {
    if (visitE.partner != a)
      reportPairedElsewhere(path, 0, e);
    return;
  }
  // A model compared with itself pairs each object with itself.
  const size_t indexA =
      m_models[0] == m_models[1] && e == a ? indexE : m_index[1].find(a);
  Pairings::Visit &visitA = pairings.visitAt(1, indexA, a);
  // Here e is new, so a paired a must belong to another expected object. If expected X, W faces
  // actual Y, Y, the second place is reported by this branch.
  if (visitA.paired) {
    reportPairedElsewhere(path, 1, a);
    return;
  }

  // The stack holds the levels already open, so with a limit of 3 an object reached below three
  // open levels is refused.
  if (m_walk.frames.size() >= m_limits.maxDepth) {
    exceedLimit("the objects are nested more than " +
                std::to_string(m_limits.maxDepth) + " levels deep");
  }
  countTrialWork(UnorderedMatcher::kObjectWork);
  if (path.size() > m_limits.maxPathLength) {
    exceedLimit("a path in the object graph is longer than " +
                std::to_string(m_limits.maxPathLength) + " characters");
  }
  // The pairing is recorded before the descent, so a reference leading back to these objects finds
  // them paired. It also stands when the kinds differ below, so meeting the same two again adds no
  // second report.
  const size_t node = m_walk.addNode();
  // Only a trial takes its pairings back.
  pairings.pair(visitE, e, visitA, a, node, m_matcher.inTrial());

  const Block &bE = m_index[0].defined(0, indexE, e);
  const Block &bA = m_index[1].defined(1, indexA, a);
  // Objects of two kinds share nothing worth comparing, and neither side
  // may decide how the other is read.
  if (bE.type != bA.type) {
    reportKinds(path, e, a);
    return;
  }
  // The types are equal by now, so asking the expected block settles it for both.
  if (bE.isArray())
    enterArray(node, bE, bA, at);
  else
    enterObject(node, bE, bA, at);
}

// Asks about a place below at without entering it: the state made for the name is released again
// before returning. Where no rule is alive the answer is false at once.
bool Differ::ignoresBelow(const At &at, std::string_view name)
{
  if (!PathRules::alive(at))
    return false;
  const size_t mark = m_rules.mark();
  const bool ignored = m_rules.ignores(m_rules.name(at, name));
  m_rules.release(mark);
  return ignored;
}

void Differ::enterObject(size_t node, const Block &bE, const Block &bA,
                         const At &at)
{
  // A block met on both sides (a model compared with itself) can only
  // differ in what it refers to.
  if (!ignoresBelow(at, "@subtype") && &bE != &bA &&
      (bE.hasSubtype != bA.hasSubtype || bE.subtype != bA.subtype))
    reportSubtype(m_walk.path, bE, bA);
  // A differing subtype does not end the comparison; the entries are still walked. For a shared
  // block namesA stays unfilled, as stepObject() then reads namesE alone.
  m_walk.pushFrame(FrameKind::Object, node, at);
  GraphWalk::Frame &frame = m_walk.frames.back();
  frame.namesE = EntriesByName(bE);
  frame.sameBlock = &bE == &bA;
  if (!frame.sameBlock)
    frame.namesA = EntriesByName(bA);
}

// Resumable: frame.merge remembers the next entry, so after a referenced object is done run()
// calls this again and the level continues where it stopped. Cutting the path back first removes
// the names the deeper levels appended.
void Differ::stepObject(size_t level)
{
  GraphWalk::Frame &frame = m_walk.frames[level];
  std::string &path = m_walk.path;
  path.resize(frame.pathLength);
  // What the rules made for the places below this level is done with.
  m_rules.release(frame.at.end);
  const bool rules = PathRules::alive(frame.at);
  for (;;) {
    const Entry *x, *y;
    if (frame.sameBlock) {
      // Each entry faces itself: only references remain to be walked.
      if (frame.merge.i == frame.namesE.size())
        break;
      x = y = frame.namesE[frame.merge.i++];
    } else {
      if (frame.merge.done(frame.namesE, frame.namesA))
        break;
      frame.merge.next(frame.namesE, frame.namesA, x, y);
    }
    countTrialWork(UnorderedMatcher::kObjectWork);
    // An entry facing itself holds no difference, but the rules are told
    // of its place.
    if (x == y && !detail::isObjectType(x->type) && !rules)
      continue;
    // For a name found on one side only the other pointer is null, so the name comes from
    // whichever entry exists.
    const std::string_view name = x ? x->name : y->name;
    const At at = m_rules.name(frame.at, name);
    if (x == y && !detail::isObjectType(x->type)) {
      m_rules.release(frame.at.end);
      continue;
    }
    m_walk.appendName(frame.pathLength, name);
    if (!m_rules.ignores(at)) {
      if (x && y && x->type == y->type && detail::isObjectType(x->type)) {
        // The level of the referenced objects goes on top; this one goes
        // on with its next entry once that is done.
        enterRef(x->value, y->value, at);
        // Nothing may touch frame after enterRef(), which can push onto the same stack. The
        // release and path reset skipped here are made up for at the start of the next step.
        return;
      }
      // Besides plain values this takes object entries that are missing on one side or have
      // different types, since those give no two objects to pair.
      compareValueEntry(path, x, y, m_rules.tolerances(at));
    }
    m_rules.release(frame.at.end);
    path.resize(frame.pathLength);
  }
  m_walk.frames.pop_back();
}

// Also reached with two different texts of which neither is a reference; describeItem() then shows
// each as it stands.
void Differ::reportNullMismatch(const std::string &path, std::string_view e,
                                std::string_view a)
{
  m_sink->countStructure();
  // The object against null must exist whether or not the difference is
  // kept: the verdict never depends on the report limit.
  if (isReference(e))
    block(0, e);
  if (isReference(a))
    block(1, a);
  if (m_sink->countedOnly())
    return;
  m_sink->add(path, describeItem(0, e), describeItem(1, a));
}

void Differ::reportPairedElsewhere(const std::string &path, int side,
                                   std::string_view id)
{
  m_sink->countStructure();
  if (m_sink->countedOnly())
    return;
  const Pairings::Visit &visit = m_walk.pairings.visit(side, id);
  std::string where = m_walk.paths.pathOf(Pairings::firstNode(visit));
  // The frame is entered with an empty path, so an empty first path means the frame itself.
  if (where.empty())
    where = "the frame";
  if (side == 0) {
    m_sink->addNote(path, "expected the object also at " + where +
                              ", got another object");
  } else {
    m_sink->addNote(path,
                    "expected another object, got the object also at " + where);
  }
}

void Differ::reportKinds(const std::string &path, std::string_view e,
                         std::string_view a)
{
  m_sink->countStructure();
  if (!m_sink->countedOnly())
    m_sink->add(path, describe(0, e), describe(1, a));
}

void Differ::reportSubtype(const std::string &path, const Block &bE,
                           const Block &bA)
{
  const std::string at = join(path, "@subtype");
  m_sink->countStructure();
  if (m_sink->countedOnly())
    return;
  m_sink->add(at,
              bE.hasSubtype ? std::string_view(bE.subtype)
                            : std::string_view("<none>"),
              bA.hasSubtype ? std::string_view(bA.subtype)
                            : std::string_view("<none>"));
}

// The order of the cases matters: the null test guards every later access, and once the types are
// known to be equal, x->type speaks for both entries.
void Differ::compareValueEntry(const std::string &p, const Entry *x,
                               const Entry *y, const DiffOptions &tolerances)
{
  // The texts of a difference are built only when it will be kept.
  DifferenceSink &sink = *m_sink;
  if (!x || !y) {
    sink.countStructure();
    if (!sink.countedOnly()) {
      sink.add(p, x ? describeEntry(*x) : std::string("<absent>"),
               y ? describeEntry(*y) : std::string("<absent>"));
    }
  } else if (x->type != y->type) {
    sink.countStructure();
    if (!sink.countedOnly())
      sink.add(p, "type " + std::string(x->type), y->type);
  } else if (x->isList || y->isList) {
    if ((x->items != y->items || x->isList != y->isList) && !sink.countedOnly())
      sink.add(p, describeEntry(*x), describeEntry(*y));
  } else if (x->type.compare(0, 11, "ANARI_FLOAT") == 0) {
    if (!valuesMatch(*x, *y, tolerances)) {
      noteTupleDeviations(p, x->type, x->value, y->value);
      sink.add(p, x->value, y->value);
    }
  } else if (x->value != y->value) {
    sink.add(p, x->value, y->value);
  }
}

// For places outside the object graph, whose whole path is known as text: it is resolved from the
// root of the rules, and the state made for it is released afterwards.
bool Differ::ignoresFixed(const std::string &path)
{
  if (!PathRules::alive(m_rules.root()))
    return false;
  const size_t mark = m_rules.mark();
  const bool ignored = m_rules.ignores(m_rules.path(path));
  m_rules.release(mark);
  return ignored;
}

namespace {

// A missing entry gives an empty list, so a device without it compares like one that lists
// nothing. The items are copied because the caller sorts them.
std::vector<std::string> itemsOf(const Block &block, std::string_view name)
{
  const Entry *entry = block.find(name);
  if (!entry)
    return {};
  return std::vector<std::string>(entry->items.begin(), entry->items.end());
}

} // namespace

void Differ::compareExtensions()
{
  std::vector<std::string> e = itemsOf(m_models[0]->device, "extensions");
  std::vector<std::string> a = itemsOf(m_models[1]->device, "extensions");
  // set_difference needs sorted input. Order is thereby ignored but repeats count: a name listed
  // twice on one side and once on the other is left over once.
  std::sort(e.begin(), e.end());
  std::sort(a.begin(), a.end());
  std::vector<std::string> onlyExpected, onlyActual;
  std::set_difference(e.begin(), e.end(), a.begin(), a.end(),
                      std::back_inserter(onlyExpected));
  std::set_difference(a.begin(), a.end(), e.begin(), e.end(),
                      std::back_inserter(onlyActual));
  // Asked even when nothing differs, so that the rules still hear of this place.
  if (ignoresFixed("device.extensions"))
    return;
  for (const std::string &name : onlyExpected)
    m_sink->add("device.extensions", name, "<absent>");
  for (const std::string &name : onlyActual)
    m_sink->add("device.extensions", "<absent>", name);
}

// Warnings are matched by position, not by text. Expected A, B against actual B gives two
// differences: A against B at index 0, and B against "<absent>" at index 1.
void Differ::compareWarnings()
{
  const auto &e = m_models[0]->warnings.entries;
  const auto &a = m_models[1]->warnings.entries;
  const size_t n = std::max(e.size(), a.size());
  constexpr std::string_view kAbsent = "<absent>";
  for (size_t i = 0; i < n; ++i) {
    const std::string_view x = i < e.size() ? e[i].value : kAbsent;
    const std::string_view y = i < a.size() ? a[i].value : kAbsent;
    if (x == y && !PathRules::alive(m_rules.root()))
      continue;
    const std::string path = "warnings[" + std::to_string(i) + "]";
    // The rules are asked before the texts are compared, so a pattern for this place is noticed
    // even when the warnings agree.
    if (!ignoresFixed(path) && x != y)
      m_sink->add(path, x, y);
  }
}

void Differ::compareCalls()
{
  const detail::Model &e = *m_models[0];
  const detail::Model &a = *m_models[1];
  if (!e.hasCalls && !a.hasCalls)
    return;
  if (ignoresFixed("calls"))
    return;
  if (e.hasCalls != a.hasCalls) {
    m_sink->addNote("calls", std::string("the ") +
                                 (e.hasCalls ? "actual" : "expected") +
                                 " capture has no call counts (format "
                                 "version 1)");
    return;
  }

  // A call without an entry counts as "0", so a missing call equals one recorded with "0".
  const auto valueOf = [](const Entry *entry) {
    return entry ? std::string_view(entry->value) : std::string_view("0");
  };
  // With callNamesOnly a count matters only as zero or not: a call made on
  // one side only differs, a call made more or less often does not.
  const auto isZero = [](std::string_view count) {
    // Works on the text, so no count is too large: "0" and "000" are zero, "10" is not. Counts of
    // 3 and 5 thus agree under callNamesOnly, while 3 and a missing entry differ.
    return count.find_first_not_of('0') == std::string_view::npos;
  };
  const auto differ = [&](std::string_view x, std::string_view y) {
    return m_options.callNamesOnly ? isZero(x) != isZero(y) : x != y;
  };
  const Entry *totalE = e.calls.find("total");
  const Entry *totalA = a.calls.find("total");
  // The total is left out under callNamesOnly, as it says nothing about which calls were made.
  if (!ignoresFixed("calls.total") && !m_options.callNamesOnly &&
      valueOf(totalE) != valueOf(totalA))
    m_sink->add("calls.total", valueOf(totalE), valueOf(totalA));
  const bool rules = PathRules::alive(m_rules.root());
  forEachName(EntriesByName(e.calls), EntriesByName(a.calls),
              [&](std::string_view name, const Entry *x, const Entry *y) {
                // The total was handled above and is not a call of its own.
                if (name == "total")
                  return;
                const bool differs = differ(valueOf(x), valueOf(y));
                if (!differs && !rules)
                  return;
                const std::string path = join("calls", name);
                if (!ignoresFixed(path) && differs)
                  m_sink->add(path, valueOf(x), valueOf(y));
              });
}

} // namespace anari::velcomp
