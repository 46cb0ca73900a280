#include "Differ.h"

#include "EntryText.h"
#include "InvalidCapture.h"

#include <algorithm>
#include <iterator>

namespace anari::velcomp {

using detail::Block;
using detail::Entry;

namespace {

const char *sideName(int side)
{
  return side == 0 ? "expected" : "actual";
}

// The first entry of every name, ordered by name: what Block::find gives for
// each name, without a linear search per name.
std::vector<const Entry *> firstEntriesByName(const Block &block)
{
  std::vector<const Entry *> entries;
  entries.reserve(block.entries.size());
  for (const Entry &entry : block.entries)
    entries.push_back(&entry);
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const Entry *x, const Entry *y) { return x->name < y->name; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const Entry *x, const Entry *y) {
                              return x->name == y->name;
                            }),
                entries.end());
  return entries;
}

// Walks two name-ordered entry lists together, giving every name once with
// its entry on each side (null where a side has none).
template <typename Visit>
void forEachName(const std::vector<const Entry *> &expected,
                 const std::vector<const Entry *> &actual, Visit &&visit)
{
  size_t i = 0, j = 0;
  while (i < expected.size() || j < actual.size()) {
    if (j == actual.size() ||
        (i < expected.size() && expected[i]->name < actual[j]->name)) {
      visit(expected[i]->name, expected[i], nullptr);
      ++i;
    } else if (i == expected.size() || actual[j]->name < expected[i]->name) {
      visit(actual[j]->name, nullptr, actual[j]);
      ++j;
    } else {
      visit(expected[i]->name, expected[i], actual[j]);
      ++i;
      ++j;
    }
  }
}

} // namespace

std::string join(const std::string &path, const std::string &name)
{
  return path.empty() ? name : path + "." + name;
}

Differ::DepthGuard::DepthGuard(Differ &differ) : m_differ(differ)
{
  if (m_differ.m_depth >= m_differ.m_limits.maxDepth) {
    throw InvalidCapture("the objects are nested more than " +
                         std::to_string(m_differ.m_limits.maxDepth) +
                         " levels deep");
  }
  ++m_differ.m_depth;
}

Differ::Differ(const Capture &expected, const Capture &actual,
               const detail::Model &expectedModel,
               const detail::Model &actualModel, const DiffOptions &options,
               DiffResult *result, const EngineLimits &limits)
    : m_captures{&expected, &actual}, m_models{&expectedModel, &actualModel},
      m_options(options), m_result(result), m_limits(limits)
{
  for (const std::string &pattern : options.unorderedArrays)
    m_patterns.push_back(segments(pattern));
}

void Differ::compareAll()
{
  compareExtensions();
  compareRef("", m_models[0]->frameId, m_models[1]->frameId);
  compareWarnings();
  if (m_options.compareCalls)
    compareCalls();
}

void Differ::add(const std::string &path, const std::string &expectedText,
                 const std::string &actualText)
{
  if (m_probing) {
    ++m_probeCount;
    return;
  }
  ++m_result->total;
  if (m_result->differences.size() >= m_options.maxDifferences)
    return;
  m_result->differences.push_back(
      Difference{path, expectedText, actualText, {}});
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

const Block &Differ::block(int side, const std::string &id) const
{
  const auto &objects = m_models[side]->objects;
  const auto found = objects.find(id);
  if (found == objects.end()) {
    throw InvalidCapture(std::string("the ") + sideName(side) +
                         " capture refers to '" + id +
                         "', which it does not define");
  }
  return found->second;
}

std::string Differ::describe(int side, const std::string &id) const
{
  const Block &b = block(side, id);
  const bool vowel = !b.type.empty() &&
                     std::string("aeiou").find(b.type[0]) != std::string::npos;
  std::string phrase = (vowel ? "an " : "a ") + b.type;
  if (b.hasSubtype)
    phrase += " " + b.subtype;
  return phrase;
}

std::vector<std::string> Differ::itemsOf(const Block &block,
                                         const std::string &name)
{
  const Entry *entry = block.find(name);
  return entry ? entry->items : std::vector<std::string>{};
}

std::string Differ::fieldOf(const Block &block, const std::string &name)
{
  const Entry *entry = block.find(name);
  return entry ? entry->value : std::string();
}

// The recursion of compareRef runs through compareObject and compareEntry
// (or compareArray) once per level of the object graph; the texts of
// differences are built in separate functions so that these frames stay
// small.
void Differ::compareRef(const std::string &path, const std::string &e,
                        const std::string &a)
{
  if (e == "null" || a == "null") {
    if (e != a)
      reportNullMismatch(path, e, a);
    return;
  }

  const auto paired = m_expectedToActual.find(e);
  if (paired != m_expectedToActual.end()) {
    if (paired->second != a)
      reportPairedElsewhere(path, 0, e);
    return;
  }
  if (m_actualToExpected.count(a) != 0) {
    reportPairedElsewhere(path, 1, a);
    return;
  }

  DepthGuard depth(*this);
  if (m_probing)
    countTrialSteps(1);
  m_expectedToActual.emplace(e, a);
  m_actualToExpected.emplace(a, e);
  m_expectedFirstPath.emplace(e, path);
  m_actualFirstPath.emplace(a, path);
  m_pairLog.emplace_back(e, a);

  const Block &bE = block(0, e);
  const Block &bA = block(1, a);
  if (bE.isArray())
    compareArray(path, bE, bA);
  else
    compareObject(path, bE, bA);
}

void Differ::reportNullMismatch(const std::string &path, const std::string &e,
                                const std::string &a)
{
  add(path, e == "null" ? "null" : describe(0, e),
      a == "null" ? "null" : describe(1, a));
}

void Differ::reportPairedElsewhere(const std::string &path, int side,
                                   const std::string &id)
{
  const std::string &first =
      side == 0 ? m_expectedFirstPath[id] : m_actualFirstPath[id];
  const std::string where = first.empty() ? "the frame" : first;
  if (side == 0) {
    addNote(path,
            "expected the object also at " + where + ", got another object");
  } else {
    addNote(path, "expected another object, got the object also at " + where);
  }
}

void Differ::compareObject(const std::string &path, const Block &bE,
                           const Block &bA)
{
  if (bE.hasSubtype != bA.hasSubtype || bE.subtype != bA.subtype)
    reportSubtype(path, bE, bA);
  forEachName(firstEntriesByName(bE), firstEntriesByName(bA),
              [this, &path](const std::string &, const Entry *x,
                            const Entry *y) { compareEntry(path, x, y); });
}

void Differ::reportSubtype(const std::string &path, const Block &bE,
                           const Block &bA)
{
  add(join(path, "@subtype"), bE.hasSubtype ? bE.subtype : "<none>",
      bA.hasSubtype ? bA.subtype : "<none>");
}

void Differ::compareEntry(const std::string &path, const Entry *x,
                          const Entry *y)
{
  const std::string p = join(path, x ? x->name : y->name);
  if (x && y && x->type == y->type && detail::isObjectType(x->type))
    compareRef(p, x->value, y->value);
  else
    compareValueEntry(p, x, y);
}

void Differ::compareValueEntry(const std::string &p, const Entry *x,
                               const Entry *y)
{
  if (!x || !y) {
    add(p, x ? describeEntry(*x) : "<absent>",
        y ? describeEntry(*y) : "<absent>");
  } else if (x->type != y->type) {
    add(p, "type " + x->type, y->type);
  } else if (x->isList || y->isList) {
    if (x->items != y->items || x->isList != y->isList)
      add(p, describeEntry(*x), describeEntry(*y));
  } else if (x->type.compare(0, 11, "ANARI_FLOAT") == 0) {
    if (!tuplesMatch(x->type, x->value, y->value))
      add(p, x->value, y->value);
  } else if (x->value != y->value) {
    add(p, x->value, y->value);
  }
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
  static const std::string kAbsent = "<absent>";
  for (size_t i = 0; i < n; ++i) {
    const std::string &x = i < e.size() ? e[i].value : kAbsent;
    const std::string &y = i < a.size() ? a[i].value : kAbsent;
    if (x != y)
      add("warnings[" + std::to_string(i) + "]", x, y);
  }
}

void Differ::compareCalls()
{
  const detail::Model &e = *m_models[0];
  const detail::Model &a = *m_models[1];
  if (!e.hasCalls && !a.hasCalls)
    return;
  if (e.hasCalls != a.hasCalls) {
    addNote("calls", std::string("the ") +
                         (e.hasCalls ? "actual" : "expected") +
                         " capture has no call counts (format version 1)");
    return;
  }

  const auto valueOf = [](const Entry *entry) {
    return entry ? entry->value : std::string("0");
  };
  const Entry *totalE = e.calls.find("total");
  const Entry *totalA = a.calls.find("total");
  if (valueOf(totalE) != valueOf(totalA))
    add("calls.total", valueOf(totalE), valueOf(totalA));
  forEachName(firstEntriesByName(e.calls), firstEntriesByName(a.calls),
              [&](const std::string &name, const Entry *x, const Entry *y) {
                if (name == "total")
                  return;
                if (valueOf(x) != valueOf(y))
                  add(join("calls", name), valueOf(x), valueOf(y));
              });
}

} // namespace anari::velcomp
