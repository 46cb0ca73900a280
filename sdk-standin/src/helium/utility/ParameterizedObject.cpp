/*
 * Keeps parameters as name and value pairs in the order they were first set, found by linear
 * search. Setters and removers change m_live, and commitParameterSnapshot() copies that list to
 * m_snapshot. Reads by name use whichever list m_readSnapshot selects: inside a ReadCommittedScope
 * that is the last snapshot, so changes made after the commit call stay out of the running commit.
 */
#include "helium/utility/ParameterizedObject.h"

#include <algorithm>

namespace helium {

namespace {

using Entry = std::pair<std::string, AnariAny>;

// The entry of this name in a parameter list, or the list's end.
template <typename Entries>
auto entryNamed(Entries &entries, const std::string &name)
{
  auto sameName = [&name](const Entry &e) { return e.first == name; };
  return std::find_if(entries.begin(), entries.end(), sameName);
}

// Largest value a typed getParam copies: a 4x4 matrix of floats.
constexpr size_t largestPlainValue = 16 * sizeof(float);

} // namespace

const AnariAny *ParameterizedObject::visibleValue(const std::string &name) const
{
  const ParameterList &visible = m_readSnapshot.load() ? m_snapshot : m_live;
  auto found = entryNamed(visible, name);
  return found != visible.end() ? &found->second : nullptr;
}

const AnariAny *ParameterizedObject::visibleValue(const std::string &name,
                                                  ANARIDataType type) const
{
  const AnariAny *value = visibleValue(name);
  return value != nullptr && value->is(type) ? value : nullptr;
}

bool ParameterizedObject::hasParam(const std::string &name) const
{
  return visibleValue(name) != nullptr;
}

bool ParameterizedObject::hasParam(const std::string &name,
                                   ANARIDataType type) const
{
  const AnariAny *value = visibleValue(name);
  // Compares the stored type code itself, while getParam() goes through AnariAny::is().
  return value != nullptr && value->type() == type;
}

// Returns whether the stored value changed, so that a caller can stamp a change only when there is
// one: setting 2 twice gives true, then false.
bool ParameterizedObject::setParam(const std::string &name, ANARIDataType type,
                                   const void *v)
{
  AnariAny incoming(type, v);
  auto found = entryNamed(m_live, name);
  if (found == m_live.end()) {
    m_live.emplace_back(name, std::move(incoming));
    return true;
  }
  if (found->second == incoming)
    return false;
  // Replaced in place, so the parameter keeps its position in paramNames().
  found->second = std::move(incoming);
  return true;
}

// Overwrites without comparing and returns nothing, so the caller cannot learn here whether the
// value changed.
void ParameterizedObject::setParamDirect(const std::string &name,
                                         const AnariAny &v)
{
  auto found = entryNamed(m_live, name);
  if (found == m_live.end())
    m_live.emplace_back(name, v);
  else
    found->second = v;
}

bool ParameterizedObject::getParam(const std::string &name, ANARIDataType type,
                                   void *v) const
{
  // A raw copy does not suit these. For a string, data() points at the characters, so copying
  // sizeOf(ANARI_STRING) bytes would yield text where the caller expects a pointer.
  const bool plain = type != ANARI_STRING && type != ANARI_STRING_LIST &&
                     !anari::isObject(type);
  if (v == nullptr || !plain)
    return false;
  const AnariAny *value = visibleValue(name, type);
  if (value == nullptr)
    return false;
  // The caller's buffer needs room for the type, such as 12 bytes for ANARI_FLOAT32_VEC3. On each
  // false return above it is untouched, so a default placed there beforehand survives.
  std::memcpy(v, value->data(),
              std::min(anari::sizeOf(type), largestPlainValue));
  return true;
}

std::string
ParameterizedObject::getParamString(const std::string &name,
                                    const std::string &valIfNotFound) const
{
  const AnariAny *value = visibleValue(name);
  if (value == nullptr)
    return valIfNotFound;
  return value->getString();
}

AnariAny ParameterizedObject::getParamDirect(const std::string &name) const
{
  const AnariAny *value = visibleValue(name);
  return value != nullptr ? *value : AnariAny();
}

bool ParameterizedObject::removeParam(const std::string &name)
{
  const size_t before = m_live.size();
  m_live.erase(
      std::remove_if(m_live.begin(), m_live.end(),
                     [&name](const Entry &e) { return e.first == name; }),
      m_live.end());
  return m_live.size() != before;
}

bool ParameterizedObject::removeAllParams()
{
  const bool hadAny = !m_live.empty();
  m_live.clear();
  return hadAny;
}

// Waits while another thread reads the snapshot. The mutex is not recursive, so a thread inside a
// ReadCommittedScope of this object must neither take a snapshot nor open a second scope on it.
void ParameterizedObject::commitParameterSnapshot()
{
  std::lock_guard<std::mutex> inUse(m_snapshotInUse);
  m_snapshot = m_live;
}

void ParameterizedObject::readFromSnapshot(bool on)
{
  // The flag only changes while the snapshot is held, so a reader that sees
  // it set reads a snapshot nobody replaces.
  if (on)
    m_snapshotInUse.lock();
  m_readSnapshot.store(on);
  if (!on)
    m_snapshotInUse.unlock();
}

ParameterizedObject::ReadCommittedScope::ReadCommittedScope(
    ParameterizedObject *obj)
    : m_owner(*obj)
{
  m_owner.readFromSnapshot(true);
}

// Also runs when a commit throws, so reads return to m_live and the mutex is freed.
ParameterizedObject::ReadCommittedScope::~ReadCommittedScope()
{
  m_owner.readFromSnapshot(false);
}

// Walks the live list even inside a ReadCommittedScope, unlike paramNames(). Adding or removing
// parameters can invalidate the iterators.
ParameterizedObject::ParameterList::iterator ParameterizedObject::params_begin()
{
  return m_live.begin();
}

ParameterizedObject::ParameterList::iterator ParameterizedObject::params_end()
{
  return m_live.end();
}

std::vector<std::string> ParameterizedObject::paramNames() const
{
  const ParameterList &visible = m_readSnapshot.load() ? m_snapshot : m_live;
  std::vector<std::string> names;
  names.reserve(visible.size());
  for (const Entry &entry : visible)
    names.push_back(entry.first);
  return names;
}

} // namespace helium
