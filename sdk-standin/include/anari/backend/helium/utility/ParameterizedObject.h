#pragma once

// The parameters of an object, as (name, value) pairs kept in the order in
// which each name was first set. There are two sets: the live one that
// setParam and removeParam change, and the snapshot that
// commitParameterSnapshot takes at anariCommitParameters. Reads see the live
// set, except while a ReadCommittedScope is open on the object (its deferred
// commit runs), when they see the snapshot.

#include "AnariAny.h"
// anari
#include "anari/anari_cpp/Traits.h"
// std
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace helium {

struct ParameterizedObject
{
  ParameterizedObject() = default;
  virtual ~ParameterizedObject() = default;

  bool hasParam(const std::string &name) const;
  // Set, and with exactly this type.
  bool hasParam(const std::string &name, ANARIDataType type) const;

  // These return whether the stored value changed.
  bool setParam(const std::string &name, ANARIDataType type, const void *v);
  template <typename T> bool setParam(const std::string &name, const T &v);

  // The value if the parameter holds a T, else valIfNotFound. Objects and
  // strings have getters of their own.
  template <typename T>
  T getParam(const std::string &name, T valIfNotFound) const;
  // Copies a value of exactly this type (not a string or an object) to v;
  // whether it did.
  bool getParam(const std::string &name, ANARIDataType type, void *v) const;

  // The object the parameter holds, or null; adds no reference.
  template <typename T> T *getParamObject(const std::string &name) const;

  // The string of an ANARI_STRING parameter, "" for one of another type,
  // valIfNotFound when there is none.
  std::string getParamString(const std::string &name,
                             const std::string &valIfNotFound) const;

  // A copy of the value, empty when unset; an object value in the copy holds
  // its own reference.
  AnariAny getParamDirect(const std::string &name) const;
  void setParamDirect(const std::string &name, const AnariAny &v);

  // These return whether anything was removed.
  bool removeParam(const std::string &name);
  bool removeAllParams();

  // Replaces the snapshot by the live set.
  void commitParameterSnapshot();

  // While it lives, reads of the object see its snapshot, which meanwhile
  // cannot be replaced.
  struct ReadCommittedScope
  {
    explicit ReadCommittedScope(ParameterizedObject *obj);
    ~ReadCommittedScope();
    ReadCommittedScope(const ReadCommittedScope &) = delete;
    ReadCommittedScope &operator=(const ReadCommittedScope &) = delete;

  private:
    ParameterizedObject &m_owner;
  };

protected:
  using Param = std::pair<std::string, AnariAny>;
  using ParameterList = std::vector<Param>;

  // The live set, in first-set order.
  ParameterList::iterator params_begin();
  ParameterList::iterator params_end();

public:
  // Stand-in addition: the names that reads see now, in first-set order.
  std::vector<std::string> paramNames() const;

private:
  template <typename T> static constexpr ANARIDataType typeCodeOf();

  // The value reads see under this name, or null.
  const AnariAny *visibleValue(const std::string &name) const;
  // Same, but only when it holds this type.
  const AnariAny *visibleValue(const std::string &name,
                               ANARIDataType type) const;

  // Switches reads to the snapshot and back (ReadCommittedScope).
  void readFromSnapshot(bool on);

  ParameterList m_live;
  ParameterList m_snapshot;
  // Held by an open ReadCommittedScope and by commitParameterSnapshot.
  std::mutex m_snapshotInUse;
  std::atomic<bool> m_readSnapshot{false};
};

// Inline template definitions ////////////////////////////////////////////////

template <typename T> constexpr ANARIDataType ParameterizedObject::typeCodeOf()
{
  // bool has no ANARITypeFor entry: ANARI_BOOL is stored as one byte.
  if constexpr (std::is_same_v<T, bool>)
    return ANARI_BOOL;
  else if constexpr (std::is_same_v<T, std::string>)
    return ANARI_STRING;
  else
    return anari::ANARITypeFor<T>::value;
}

template <typename T>
inline bool ParameterizedObject::setParam(const std::string &name, const T &v)
{
  if constexpr (std::is_same_v<T, std::string>) {
    return setParam(name, ANARI_STRING, v.c_str());
  } else if constexpr (std::is_same_v<T, bool>) {
    const uint8_t asByte = v ? 1 : 0;
    return setParam(name, ANARI_BOOL, &asByte);
  } else {
    return setParam(name, typeCodeOf<T>(), &v);
  }
}

template <typename T>
inline T ParameterizedObject::getParam(const std::string &name,
                                       T valIfNotFound) const
{
  constexpr ANARIDataType wanted = typeCodeOf<T>();
  static_assert(!anari::isObject(wanted),
                "objects are read with getParamObject()");
  static_assert(wanted != ANARI_STRING,
                "strings are read with getParamString()");
  const AnariAny *value = visibleValue(name, wanted);
  if (value == nullptr)
    return valIfNotFound;
  return value->get<T>();
}

template <typename T>
inline T *ParameterizedObject::getParamObject(const std::string &name) const
{
  const AnariAny *value = visibleValue(name);
  return value != nullptr ? value->getObject<T>() : nullptr;
}

} // namespace helium
