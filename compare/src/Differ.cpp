#include "Differ.h"

#include "EntriesByName.h"
#include "EntryText.h"
#include "InvalidCapture.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace anari::velcomp {

using detail::Block;
using detail::Entry;

namespace {

const char *sideName(int side)
{
  return side == 0 ? "expected" : "actual";
}

} // namespace

const char *const kToolLimitPrefix = "limit of this tool: ";

void Differ::exceedLimit(const std::string &what)
{
  throw InvalidCapture(kToolLimitPrefix + what);
}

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

Differ::Differ(const Capture &expected, const Capture &actual,
               const detail::Model &expectedModel,
               const detail::Model &actualModel, const DiffOptions &options,
               DiffResult *result, const EngineLimits &limits)
    : m_captures{&expected, &actual}, m_models{&expectedModel, &actualModel},
      m_options(options), m_result(result), m_index{ObjectIndex(expectedModel),
                                                    ObjectIndex(actualModel)},
      m_limits(limits), m_rules(options)
{
  for (int side = 0; side < 2; ++side)
    m_visits[side].resize(m_index[side].size());
  // A model compared with itself, without unordered arrays, pairs each
  // object with itself only, so no first path is ever reported: none is
  // kept, though their bytes still count against the limit.
  m_keepPaths = &expectedModel != &actualModel ||
                !options.unorderedArrays.empty() || options.allArraysUnordered;
}

Differ::Visit &Differ::visit(int side, Id id)
{
  return visitAt(side, m_index[side].find(id), id);
}

Differ::Visit &Differ::visitAt(int side, size_t index, Id id)
{
  return index == ObjectIndex::kNone ? m_undefinedVisits[side][id]
                                     : m_visits[side][index];
}

void Differ::compareAll()
{
  compareExtensions();
  compareRef("", m_rules.root(), m_models[0]->frameId, m_models[1]->frameId);
  compareWarnings();
  if (m_options.compareCalls)
    compareCalls();
  m_result->unusedUnorderedPatterns = m_rules.unusedUnordered();
  m_result->unusedIgnorePatterns = m_rules.unusedIgnored();
  m_result->unusedTolerancePatterns = m_rules.unusedTolerances();
}

void Differ::add(const std::string &path, std::string_view expectedText,
                 std::string_view actualText)
{
  if (m_probing) {
    ++m_probeCount;
    return;
  }
  ++m_result->total;
  if (m_result->differences.size() >= m_options.maxDifferences)
    return;
  m_result->differences.push_back(
      Difference{path, std::string(expectedText), std::string(actualText), {}});
}

void Differ::addNote(const std::string &path, const std::string &note)
{
  if (m_probing) {
    ++m_probeCount;
    return;
  }
  ++m_result->total;
  if (m_result->differences.size() >= m_options.maxDifferences)
    return;
  m_result->differences.push_back(Difference{path, {}, {}, note});
}

bool Differ::countedOnly()
{
  if (m_probing) {
    ++m_probeCount;
    return true;
  }
  if (m_result->differences.size() < m_options.maxDifferences)
    return false;
  ++m_result->total;
  return true;
}

const Block &Differ::block(int side, std::string_view id) const
{
  return blockAt(side, m_index[side].find(id), id);
}

const Block &Differ::blockAt(int side, size_t index, std::string_view id) const
{
  if (index == ObjectIndex::kNone) {
    throw InvalidCapture(std::string("the ") + sideName(side) +
                         " capture refers to '" + std::string(id) +
                         "', which it does not define");
  }
  return m_index[side].block(index);
}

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

bool Differ::isReference(std::string_view item)
{
  // The device writes "<opaque>" for the handles of arrays that hold no
  // references to their objects (2D and 3D arrays of objects).
  return item != "null" && item != "<opaque>";
}

std::string Differ::describeItem(int side, std::string_view item) const
{
  return isReference(item) ? describe(side, item) : std::string(item);
}

std::vector<std::string> Differ::itemsOf(const Block &block,
                                         std::string_view name)
{
  const Entry *entry = block.find(name);
  if (!entry)
    return {};
  return std::vector<std::string>(entry->items.begin(), entry->items.end());
}

std::string_view Differ::fieldOf(const Block &block, std::string_view name)
{
  const Entry *entry = block.find(name);
  return entry ? std::string_view(entry->value) : std::string_view();
}

void Differ::compareRef(const std::string &path, const At &at,
                        std::string_view e, std::string_view a)
{
  const size_t base = m_frames.size();
  m_path = path;
  enterRef(e, a, at);
  run(base);
}

void Differ::run(size_t base)
{
  while (m_frames.size() > base) {
    const size_t level = m_frames.size() - 1;
    switch (m_frames[level].kind) {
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
  if (!isReference(e) || !isReference(a)) {
    if (e != a)
      reportNullMismatch(m_path, e, a);
    return;
  }

  // Each ID is looked up once; visits stay where they are while others
  // are added.
  const size_t indexE = m_index[0].find(e);
  Visit &visitE = visitAt(0, indexE, e);
  if (visitE.paired) {
    if (visitE.partner != a)
      reportPairedElsewhere(m_path, 0, e);
    return;
  }
  // A model compared with itself pairs each object with itself.
  const size_t indexA =
      m_models[0] == m_models[1] && e == a ? indexE : m_index[1].find(a);
  Visit &visitA = visitAt(1, indexA, a);
  if (visitA.paired) {
    reportPairedElsewhere(m_path, 1, a);
    return;
  }

  if (m_frames.size() >= m_limits.maxDepth) {
    exceedLimit("the objects are nested more than " +
                std::to_string(m_limits.maxDepth) + " levels deep");
  }
  if (m_probing)
    countTrialWork(kObjectWork);
  if (m_path.size() > m_limits.maxPathLength) {
    exceedLimit("a path in the object graph is longer than " +
                std::to_string(m_limits.maxPathLength) + " characters");
  }
  const size_t node = addNode();
  pair(visitE, a, node);
  pair(visitA, e, node);
  // Only a trial takes its pairings back.
  if (m_probing)
    m_pairLog.emplace_back(e, a);

  const Block &bE = blockAt(0, indexE, e);
  const Block &bA = blockAt(1, indexA, a);
  // Objects of two kinds share nothing worth comparing, and neither side
  // may decide how the other is read.
  if (bE.type != bA.type) {
    reportKinds(m_path, e, a);
    return;
  }
  if (bE.isArray())
    enterArray(node, bE, bA, at);
  else
    enterObject(node, bE, bA, at);
}

void Differ::pushFrame(FrameKind kind, size_t node, const At &at)
{
  m_frames.emplace_back();
  Frame &frame = m_frames.back();
  frame.kind = kind;
  frame.pathLength = m_path.size();
  frame.node = node;
  frame.at = at;
}

bool Differ::ignoresBelow(const At &at, std::string_view name)
{
  if (!PathRules::alive(at))
    return false;
  const size_t mark = m_rules.mark();
  const bool ignored = m_rules.ignores(m_rules.name(at, name));
  m_rules.release(mark);
  return ignored;
}

void Differ::appendName(size_t pathLength, std::string_view name)
{
  if (pathLength != 0)
    m_path += '.';
  m_path += name;
}

void Differ::appendIndex(size_t index)
{
  m_path += '[';
  m_path += std::to_string(index);
  m_path += ']';
}

size_t Differ::addNode()
{
  const bool top = m_frames.empty();
  const size_t from = top ? 0 : m_frames.back().pathLength;
  const size_t size = m_path.size() - from;
  const size_t stored = m_keepPaths ? m_segments.size() : m_pathBytes;
  if (stored + size > m_limits.maxStoredPaths) {
    exceedLimit("the paths of the object graph take more than " +
                std::to_string(m_limits.maxStoredPaths) + " bytes");
  }
  if (!m_keepPaths) {
    m_pathBytes += size;
    return kNoNode;
  }
  // Visits keep node numbers in 32 bits; that many nodes would take a
  // hundred gigabytes.
  if (m_nodes.size() >= kNoPath)
    throw std::length_error("too many path nodes");
  m_nodes.push_back(
      PathNode{top ? kNoNode : m_frames.back().node, m_segments.size(), size});
  m_segments.append(m_path, from, size);
  return m_nodes.size() - 1;
}

std::string Differ::pathOf(size_t node) const
{
  std::vector<size_t> chain;
  for (; node != kNoNode; node = m_nodes[node].parent)
    chain.push_back(node);
  std::string path;
  for (auto n = chain.rbegin(); n != chain.rend(); ++n)
    path.append(m_segments, m_nodes[*n].begin, m_nodes[*n].size);
  return path;
}

void Differ::enterObject(size_t node, const Block &bE, const Block &bA,
                         const At &at)
{
  // A block met on both sides (a model compared with itself) can only
  // differ in what it refers to.
  if (!ignoresBelow(at, "@subtype") && &bE != &bA &&
      (bE.hasSubtype != bA.hasSubtype || bE.subtype != bA.subtype))
    reportSubtype(m_path, bE, bA);
  pushFrame(FrameKind::Object, node, at);
  Frame &frame = m_frames.back();
  frame.namesE = EntriesByName(bE);
  frame.sameBlock = &bE == &bA;
  if (!frame.sameBlock)
    frame.namesA = EntriesByName(bA);
}

void Differ::stepObject(size_t level)
{
  Frame &frame = m_frames[level];
  m_path.resize(frame.pathLength);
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
    if (m_probing)
      countTrialWork(kObjectWork);
    // An entry facing itself holds no difference, but the rules are told
    // of its place.
    if (x == y && !detail::isObjectType(x->type) && !rules)
      continue;
    const std::string_view name = x ? x->name : y->name;
    const At at = m_rules.name(frame.at, name);
    if (x == y && !detail::isObjectType(x->type)) {
      m_rules.release(frame.at.end);
      continue;
    }
    appendName(frame.pathLength, name);
    if (!m_rules.ignores(at)) {
      if (x && y && x->type == y->type && detail::isObjectType(x->type)) {
        // The level of the referenced objects goes on top; this one goes
        // on with its next entry once that is done.
        enterRef(x->value, y->value, at);
        return;
      }
      compareValueEntry(m_path, x, y, m_rules.tolerances(at));
    }
    m_rules.release(frame.at.end);
    m_path.resize(frame.pathLength);
  }
  m_frames.pop_back();
}

void Differ::reportNullMismatch(const std::string &path, std::string_view e,
                                std::string_view a)
{
  countStructure();
  // The object against null must exist whether or not the difference is
  // kept: the verdict never depends on the report limit.
  if (isReference(e))
    block(0, e);
  if (isReference(a))
    block(1, a);
  if (countedOnly())
    return;
  add(path, describeItem(0, e), describeItem(1, a));
}

void Differ::pair(Visit &visit, Id partner, size_t node)
{
  visit.paired = true;
  visit.partner = partner;
  if (visit.firstPath == kNoPath)
    visit.firstPath = uint32_t(node);
}

void Differ::unpair(Visit &visit)
{
  visit.paired = false;
  visit.firstPath = kNoPath;
}

void Differ::reportPairedElsewhere(const std::string &path, int side,
                                   std::string_view id)
{
  countStructure();
  if (countedOnly())
    return;
  const Visit &visit = this->visit(side, id);
  std::string where = pathOf(visit.firstPath);
  if (where.empty())
    where = "the frame";
  if (side == 0) {
    addNote(path,
            "expected the object also at " + where + ", got another object");
  } else {
    addNote(path, "expected another object, got the object also at " + where);
  }
}

void Differ::reportKinds(const std::string &path, std::string_view e,
                         std::string_view a)
{
  countStructure();
  if (!countedOnly())
    add(path, describe(0, e), describe(1, a));
}

void Differ::reportSubtype(const std::string &path, const Block &bE,
                           const Block &bA)
{
  const std::string at = join(path, "@subtype");
  countStructure();
  if (countedOnly())
    return;
  add(at,
      bE.hasSubtype ? std::string_view(bE.subtype) : std::string_view("<none>"),
      bA.hasSubtype ? std::string_view(bA.subtype)
                    : std::string_view("<none>"));
}

void Differ::compareValueEntry(const std::string &p, const Entry *x,
                               const Entry *y, const DiffOptions &tolerances)
{
  // The texts of a difference are built only when it will be kept.
  if (!x || !y) {
    countStructure();
    if (!countedOnly()) {
      add(p, x ? describeEntry(*x) : std::string("<absent>"),
          y ? describeEntry(*y) : std::string("<absent>"));
    }
  } else if (x->type != y->type) {
    countStructure();
    if (!countedOnly())
      add(p, "type " + std::string(x->type), y->type);
  } else if (x->isList || y->isList) {
    if ((x->items != y->items || x->isList != y->isList) && !countedOnly())
      add(p, describeEntry(*x), describeEntry(*y));
  } else if (x->type.compare(0, 11, "ANARI_FLOAT") == 0) {
    if (!valuesMatch(*x, *y, tolerances)) {
      noteTupleDeviations(p, x->type, x->value, y->value);
      add(p, x->value, y->value);
    }
  } else if (x->value != y->value) {
    add(p, x->value, y->value);
  }
}

bool Differ::ignoresFixed(const std::string &path)
{
  if (!PathRules::alive(m_rules.root()))
    return false;
  const size_t mark = m_rules.mark();
  const bool ignored = m_rules.ignores(m_rules.path(path));
  m_rules.release(mark);
  return ignored;
}

void Differ::compareExtensions()
{
  std::vector<std::string> e = itemsOf(m_models[0]->device, "extensions");
  std::vector<std::string> a = itemsOf(m_models[1]->device, "extensions");
  std::sort(e.begin(), e.end());
  std::sort(a.begin(), a.end());
  std::vector<std::string> onlyExpected, onlyActual;
  std::set_difference(e.begin(), e.end(), a.begin(), a.end(),
                      std::back_inserter(onlyExpected));
  std::set_difference(a.begin(), a.end(), e.begin(), e.end(),
                      std::back_inserter(onlyActual));
  if (ignoresFixed("device.extensions"))
    return;
  for (const std::string &name : onlyExpected)
    add("device.extensions", name, "<absent>");
  for (const std::string &name : onlyActual)
    add("device.extensions", "<absent>", name);
}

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
    if (!ignoresFixed(path) && x != y)
      add(path, x, y);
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
    addNote("calls", std::string("the ") +
                         (e.hasCalls ? "actual" : "expected") +
                         " capture has no call counts (format version 1)");
    return;
  }

  const auto valueOf = [](const Entry *entry) {
    return entry ? std::string_view(entry->value) : std::string_view("0");
  };
  // With callNamesOnly a count matters only as zero or not: a call made on
  // one side only differs, a call made more or less often does not.
  const auto isZero = [](std::string_view count) {
    return count.find_first_not_of('0') == std::string_view::npos;
  };
  const auto differ = [&](std::string_view x, std::string_view y) {
    return m_options.callNamesOnly ? isZero(x) != isZero(y) : x != y;
  };
  const Entry *totalE = e.calls.find("total");
  const Entry *totalA = a.calls.find("total");
  if (!ignoresFixed("calls.total") && !m_options.callNamesOnly &&
      valueOf(totalE) != valueOf(totalA))
    add("calls.total", valueOf(totalE), valueOf(totalA));
  const bool rules = PathRules::alive(m_rules.root());
  forEachName(EntriesByName(e.calls), EntriesByName(a.calls),
              [&](std::string_view name, const Entry *x, const Entry *y) {
                if (name == "total")
                  return;
                const bool differs = differ(valueOf(x), valueOf(y));
                if (!differs && !rules)
                  return;
                const std::string path = join("calls", name);
                if (!ignoresFixed(path) && differs)
                  add(path, valueOf(x), valueOf(y));
              });
}

} // namespace anari::velcomp
