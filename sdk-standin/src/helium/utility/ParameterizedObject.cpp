#include "helium/utility/ParameterizedObject.h"

#include <algorithm>

namespace helium {

namespace {

template <typename List> auto findByName(List &params, const std::string &name)
{
  return std::find_if(params.begin(), params.end(),
                      [&](const auto &p) { return p.first == name; });
}

} // namespace

bool ParameterizedObject::hasParam(const std::string &name) const
{
  return findParam(name) != nullptr;
}

bool ParameterizedObject::hasParam(const std::string &name,
                                   ANARIDataType type) const
{
  const Param *p = findParam(name);
  return p && p->second.type() == type;
}

bool ParameterizedObject::setParam(const std::string &name, ANARIDataType type,
                                   const void *v)
{
  AnariAny value(type, v);
  Param *p = findOrAddStagedParam(name);
  if (p->second == value)
    return false;
  p->second = std::move(value);
  return true;
}

bool ParameterizedObject::getParam(const std::string &name, ANARIDataType type,
                                   void *v) const
{
  if (type == ANARI_STRING || type == ANARI_STRING_LIST ||
      anari::isObject(type) || !v)
    return false;
  const Param *p = findParam(name);
  if (!p || !p->second.is(type))
    return false;
  std::memcpy(v, p->second.data(),
              std::min(anari::sizeOf(type), size_t(16 * sizeof(float))));
  return true;
}

std::string
ParameterizedObject::getParamString(const std::string &name,
                                    const std::string &valIfNotFound) const
{
  const Param *p = findParam(name);
  return p ? p->second.getString() : valIfNotFound;
}

AnariAny ParameterizedObject::getParamDirect(const std::string &name) const
{
  const Param *p = findParam(name);
  return p ? p->second : AnariAny();
}

void ParameterizedObject::setParamDirect(const std::string &name,
                                         const AnariAny &v)
{
  findOrAddStagedParam(name)->second = v;
}

bool ParameterizedObject::removeParam(const std::string &name)
{
  auto found = findByName(m_paramsStaging, name);
  if (found == m_paramsStaging.end())
    return false;
  m_paramsStaging.erase(found);
  return true;
}

bool ParameterizedObject::removeAllParams()
{
  if (m_paramsStaging.empty())
    return false;
  m_paramsStaging.clear();
  return true;
}

void ParameterizedObject::commitParameterSnapshot()
{
  std::lock_guard<std::mutex> guard(m_commitReadMutex);
  m_paramsCommitted = m_paramsStaging;
}

ParameterizedObject::ReadCommittedScope::ReadCommittedScope(
    ParameterizedObject *obj)
    : m_obj(obj)
{
  m_obj->m_commitReadMutex.lock();
  m_obj->m_readCommitted.store(true);
}

ParameterizedObject::ReadCommittedScope::~ReadCommittedScope()
{
  m_obj->m_readCommitted.store(false);
  m_obj->m_commitReadMutex.unlock();
}

ParameterizedObject::ParameterList::iterator ParameterizedObject::params_begin()
{
  return m_paramsStaging.begin();
}

ParameterizedObject::ParameterList::iterator ParameterizedObject::params_end()
{
  return m_paramsStaging.end();
}

std::vector<std::string> ParameterizedObject::paramNames() const
{
  std::vector<std::string> names;
  for (const Param &p : readParams())
    names.push_back(p.first);
  return names;
}

const ParameterizedObject::Param *
ParameterizedObject::findParam(const std::string &name) const
{
  const ParameterList &params = readParams();
  auto found = findByName(params, name);
  return found == params.end() ? nullptr : &*found;
}

ParameterizedObject::Param *
ParameterizedObject::findOrAddStagedParam(const std::string &name)
{
  auto found = findByName(m_paramsStaging, name);
  if (found != m_paramsStaging.end())
    return &*found;
  m_paramsStaging.emplace_back(name, AnariAny());
  return &m_paramsStaging.back();
}

const ParameterizedObject::ParameterList &
ParameterizedObject::readParams() const
{
  return m_readCommitted.load() ? m_paramsCommitted : m_paramsStaging;
}

} // namespace helium
