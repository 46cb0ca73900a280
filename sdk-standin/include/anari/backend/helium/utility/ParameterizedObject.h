#pragma once

// Parameter storage of an object: (name, value) pairs in the order in which
// each name was first set. Two lists: the live staging list that setParam
// and removeParam change, and the committed snapshot taken at
// anariCommitParameters. Reads go to the staging list, except while a
// ReadCommittedScope is active on the object (the deferred commit of that
// object), when they go to the snapshot.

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
  // True when the parameter is set with exactly this type.
  bool hasParam(const std::string &name, ANARIDataType type) const;

  // Returns true when the stored value changed.
  bool setParam(const std::string &name, ANARIDataType type, const void *v);
  template <typename T> bool setParam(const std::string &name, const T &v);

  // The value when the parameter is set with the type of T, otherwise
  // valIfNotFound. Objects and strings have their own getters.
  template <typename T>
  T getParam(const std::string &name, T valIfNotFound) const;
  // Copies the value to v when set with exactly this type (not for strings
  // and objects); returns whether it did.
  bool getParam(const std::string &name, ANARIDataType type, void *v) const;

  // The object the parameter names, or null. Does not add a reference.
  template <typename T> T *getParamObject(const std::string &name) const;

  // The string when set as ANARI_STRING, "" when set with another type,
  // valIfNotFound when not set.
  std::string getParamString(const std::string &name,
                             const std::string &valIfNotFound) const;

  // A copy of the value (empty when not set); copies of object values hold
  // their own reference.
  AnariAny getParamDirect(const std::string &name) const;
  void setParamDirect(const std::string &name, const AnariAny &v);

  // Return true when something was removed.
  bool removeParam(const std::string &name);
  bool removeAllParams();

  // Copies the staging list into the committed snapshot.
  void commitParameterSnapshot();

  // Switches this object's reads to its committed snapshot for the scope's
  // lifetime, and keeps the snapshot from being replaced meanwhile.
  struct ReadCommittedScope
  {
    explicit ReadCommittedScope(ParameterizedObject *obj);
    ~ReadCommittedScope();
    ReadCommittedScope(const ReadCommittedScope &) = delete;
    ReadCommittedScope &operator=(const ReadCommittedScope &) = delete;

  private:
    ParameterizedObject *m_obj;
  };

protected:
  using Param = std::pair<std::string, AnariAny>;
  using ParameterList = std::vector<Param>;

  // The staging list, in first-set order.
  ParameterList::iterator params_begin();
  ParameterList::iterator params_end();

public:
  // Stand-in additions; the SDK keeps these to itself.

  // Names of the parameters that reads currently see, in first-set order.
  std::vector<std::string> paramNames() const;
  // The parameter that reads currently see, or null.
  const Param *findParam(const std::string &name) const;

private:
  Param *findOrAddStagedParam(const std::string &name);
  const ParameterList &readParams() const;

  ParameterList m_paramsStaging;
  ParameterList m_paramsCommitted;
  std::mutex m_commitReadMutex;
  std::atomic<bool> m_readCommitted{false};
};

// Inlined definitions ////////////////////////////////////////////////////////

template <typename T>
inline bool ParameterizedObject::setParam(const std::string &name, const T &v)
{
  constexpr int type = anari::ANARITypeFor<T>::value;
  return setParam(name, type, &v);
}

template <>
inline bool ParameterizedObject::setParam(const std::string &name,
                                          const std::string &v)
{
  return setParam(name, ANARI_STRING, v.c_str());
}

template <>
inline bool ParameterizedObject::setParam(const std::string &name,
                                          const bool &v)
{
  const uint8_t b = v ? 1 : 0;
  return setParam(name, ANARI_BOOL, &b);
}

template <typename T>
inline T ParameterizedObject::getParam(const std::string &name,
                                       T valIfNotFound) const
{
  constexpr int type = anari::ANARITypeFor<T>::value;
  static_assert(!anari::isObject(type),
                "use ParameterizedObject::getParamObject() for objects");
  static_assert(type != ANARI_STRING && !std::is_same_v<T, std::string>,
                "use ParameterizedObject::getParamString() for strings");
  const Param *p = findParam(name);
  return p && p->second.is(type) ? p->second.get<T>() : valIfNotFound;
}

template <>
inline bool ParameterizedObject::getParam(const std::string &name,
                                          bool valIfNotFound) const
{
  const Param *p = findParam(name);
  return p && p->second.is(ANARI_BOOL) ? p->second.get<bool>() : valIfNotFound;
}

template <typename T>
inline T *ParameterizedObject::getParamObject(const std::string &name) const
{
  const Param *p = findParam(name);
  return p ? p->second.getObject<T>() : nullptr;
}

} // namespace helium
