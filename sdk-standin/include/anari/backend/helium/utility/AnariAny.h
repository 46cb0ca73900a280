#pragma once

// A parameter value of any ANARI type: up to 64 bytes held in place (the
// largest ANARI type, a 4x4 float matrix, fits), strings and string lists
// held as copies. A value of an object type holds an INTERNAL reference on
// that object for as long as the value (or any copy of it) exists.

#include "IntrusivePtr.h"
// anari
#include <anari/anari_cpp.hpp>
// std
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace helium {

namespace detail {

template <typename T> constexpr bool validType()
{
  return std::is_same<T, bool>::value ||
         anari::ANARITypeFor<T>::value != ANARI_UNKNOWN;
}

} // namespace detail

struct AnariAny
{
  AnariAny();
  AnariAny(const AnariAny &copy);
  AnariAny(AnariAny &&tmp);

  template <typename T> AnariAny(T value);

  // The ANARI convention for set-parameter memory: v points to the value,
  // except for ANARI_STRING (v is the characters), ANARI_STRING_LIST (v is a
  // null-terminated array of strings) and ANARI_VOID_POINTER (v is the
  // value). A null v gives a value of the type with zeroed contents.
  AnariAny(ANARIDataType type, const void *v);

  ~AnariAny();

  AnariAny &operator=(const AnariAny &rhs);
  AnariAny &operator=(AnariAny &&rhs);

  template <typename T> AnariAny &operator=(T rhs);

  // The stored bytes; the characters of a string; a null-terminated array of
  // character pointers for a string list.
  const void *data() const;
  void *data();

  template <typename T> T get() const;

  // The object, when the value holds one of T's type (any array for
  // helium::Array, any object for BaseObject); null otherwise.
  template <typename T> T *getObject() const;

  std::string getString() const;
  void reserveString(size_t size);
  void resizeString(size_t size);

  std::vector<std::string> getStringList() const;
  void reserveStringList(size_t size);
  void resizeStringList(size_t size);

  template <typename T> bool is() const;
  bool is(ANARIDataType t) const;

  ANARIDataType type() const;

  bool valid() const;
  operator bool() const;
  void reset();

  // Values compare equal when both are valid, of one type and hold the same
  // contents.
  bool operator==(const AnariAny &rhs) const;
  bool operator!=(const AnariAny &rhs) const;

private:
  template <typename T> T storageAs() const;

  size_t storedBytes() const;
  void refIncObject() const;
  void refDecObject() const;

  constexpr static int MAX_LOCAL_STORAGE = 16 * sizeof(float);

  std::array<uint8_t, MAX_LOCAL_STORAGE> m_storage{};
  std::string m_string;
  std::vector<std::string> m_stringList;
  // Built on demand by data(); cleared whenever m_stringList changes.
  mutable std::vector<const char *> m_stringListPtrs;
  ANARIDataType m_type{ANARI_UNKNOWN};
};

// Inlined definitions ////////////////////////////////////////////////////////

inline AnariAny::AnariAny() = default;

inline AnariAny::AnariAny(const AnariAny &copy)
    : m_storage(copy.m_storage), m_string(copy.m_string),
      m_stringList(copy.m_stringList), m_type(copy.m_type)
{
  refIncObject();
}

inline AnariAny::AnariAny(AnariAny &&tmp)
    : m_storage(tmp.m_storage), m_string(std::move(tmp.m_string)),
      m_stringList(std::move(tmp.m_stringList)),
      m_stringListPtrs(std::move(tmp.m_stringListPtrs)), m_type(tmp.m_type)
{
  // The reference (if any) moves along; the source forgets it.
  tmp.m_type = ANARI_UNKNOWN;
  tmp.m_storage.fill(0);
}

template <typename T> inline AnariAny::AnariAny(T value) : AnariAny()
{
  constexpr int type = anari::ANARITypeFor<T>::value;
  static_assert(detail::validType<T>(),
                "helium::AnariAny cannot hold a value of this C++ type");
  static_assert(type != ANARI_STRING_LIST,
                "build string-list values from a const char ** or a "
                "std::vector<std::string>");
  if constexpr (type == ANARI_STRING) {
    m_string = value ? value : "";
  } else {
    static_assert(sizeof(T) <= MAX_LOCAL_STORAGE,
                  "helium::AnariAny: value too large");
    std::memcpy(m_storage.data(), &value, sizeof(value));
  }
  m_type = type;
  refIncObject();
}

template <> inline AnariAny::AnariAny(bool value) : AnariAny()
{
  m_storage[0] = value ? 1 : 0;
  m_type = ANARI_BOOL;
}

template <>
inline AnariAny::AnariAny(std::vector<std::string> value) : AnariAny()
{
  m_stringList = std::move(value);
  m_type = ANARI_STRING_LIST;
}

template <>
inline AnariAny::AnariAny(char **value) : AnariAny(ANARI_STRING_LIST, value)
{
}

template <>
inline AnariAny::AnariAny(const char **value)
    : AnariAny(ANARI_STRING_LIST, value)
{
}

template <>
inline AnariAny::AnariAny(char *const *value)
    : AnariAny(ANARI_STRING_LIST, value)
{
}

template <>
inline AnariAny::AnariAny(const char *const *value)
    : AnariAny(ANARI_STRING_LIST, value)
{
}

inline AnariAny::AnariAny(ANARIDataType type, const void *v) : AnariAny()
{
  m_type = type;
  if (v) {
    if (type == ANARI_STRING) {
      m_string = static_cast<const char *>(v);
    } else if (type == ANARI_STRING_LIST) {
      for (auto *s = static_cast<const char *const *>(v); *s; ++s)
        m_stringList.emplace_back(*s);
    } else if (type == ANARI_VOID_POINTER) {
      std::memcpy(m_storage.data(), &v, sizeof(v));
    } else {
      std::memcpy(m_storage.data(), v, storedBytes());
    }
  }
  refIncObject();
}

inline AnariAny::~AnariAny()
{
  refDecObject();
}

inline AnariAny &AnariAny::operator=(const AnariAny &rhs)
{
  // Copy first: rhs may be (part of) the last holder of this value's object.
  if (this != &rhs)
    *this = AnariAny(rhs);
  return *this;
}

inline AnariAny &AnariAny::operator=(AnariAny &&rhs)
{
  if (this != &rhs) {
    reset();
    m_storage = rhs.m_storage;
    m_string = std::move(rhs.m_string);
    m_stringList = std::move(rhs.m_stringList);
    m_stringListPtrs = std::move(rhs.m_stringListPtrs);
    m_type = rhs.m_type;
    rhs.m_type = ANARI_UNKNOWN;
    rhs.m_storage.fill(0);
  }
  return *this;
}

template <typename T> inline AnariAny &AnariAny::operator=(T rhs)
{
  return *this = AnariAny(rhs);
}

template <typename T> inline T AnariAny::get() const
{
  constexpr int type = anari::ANARITypeFor<T>::value;
  static_assert(!anari::isObject(type),
                "use AnariAny::getObject() for getting objects");
  static_assert(type != ANARI_STRING,
                "use AnariAny::getString() for getting strings");
  static_assert(type != ANARI_STRING_LIST,
                "use AnariAny::getStringList() for getting string lists");
  if (!valid())
    throw std::runtime_error("get() called on an empty helium::AnariAny");
  if (!is<T>())
    throw std::runtime_error(
        "get() called with the wrong type on a helium::AnariAny");
  return storageAs<T>();
}

template <> inline bool AnariAny::get() const
{
  if (!valid())
    throw std::runtime_error("get() called on an empty helium::AnariAny");
  if (!is(ANARI_BOOL))
    throw std::runtime_error(
        "get() called with the wrong type on a helium::AnariAny");
  return m_storage[0] != 0;
}

inline const void *AnariAny::data() const
{
  if (type() == ANARI_STRING)
    return m_string.c_str();
  if (type() == ANARI_STRING_LIST) {
    if (m_stringListPtrs.empty()) {
      for (const auto &s : m_stringList)
        m_stringListPtrs.push_back(s.c_str());
      m_stringListPtrs.push_back(nullptr);
    }
    return m_stringListPtrs.data();
  }
  return m_storage.data();
}

inline void *AnariAny::data()
{
  return const_cast<void *>(static_cast<const AnariAny *>(this)->data());
}

template <typename T> inline T *AnariAny::getObject() const
{
  constexpr int wanted = anari::ANARITypeFor<T *>::value;
  static_assert(anari::isObject(wanted),
                "use AnariAny::get() for getting non-objects");
  const bool matches = type() == wanted ||
                       (wanted == ANARI_ARRAY && anari::isArray(type())) ||
                       (wanted == ANARI_OBJECT && anari::isObject(type()));
  return matches ? storageAs<T *>() : nullptr;
}

template <typename T> inline bool AnariAny::is() const
{
  return is(anari::ANARITypeFor<T>::value);
}

template <> inline bool AnariAny::is<bool>() const
{
  return is(ANARI_BOOL);
}

inline bool AnariAny::is(ANARIDataType t) const
{
  return type() == t;
}

inline ANARIDataType AnariAny::type() const
{
  return m_type;
}

inline bool AnariAny::valid() const
{
  return type() != ANARI_UNKNOWN;
}

inline AnariAny::operator bool() const
{
  return valid();
}

inline void AnariAny::reset()
{
  refDecObject();
  m_storage.fill(0);
  m_string.clear();
  m_stringList.clear();
  m_stringListPtrs.clear();
  m_type = ANARI_UNKNOWN;
}

inline bool AnariAny::operator==(const AnariAny &rhs) const
{
  if (!valid() || !rhs.valid() || type() != rhs.type())
    return false;
  if (type() == ANARI_BOOL)
    return (m_storage[0] != 0) == (rhs.m_storage[0] != 0);
  if (type() == ANARI_STRING)
    return m_string == rhs.m_string;
  if (type() == ANARI_STRING_LIST)
    return m_stringList == rhs.m_stringList;
  return std::memcmp(m_storage.data(), rhs.m_storage.data(), storedBytes()) ==
         0;
}

inline bool AnariAny::operator!=(const AnariAny &rhs) const
{
  return !(*this == rhs);
}

template <typename T> inline T AnariAny::storageAs() const
{
  static_assert(sizeof(T) <= MAX_LOCAL_STORAGE, "AnariAny: not enough storage");
  T value;
  std::memcpy(&value, m_storage.data(), sizeof(value));
  return value;
}

inline size_t AnariAny::storedBytes() const
{
  return std::min(anari::sizeOf(type()), size_t(MAX_LOCAL_STORAGE));
}

inline std::string AnariAny::getString() const
{
  return type() == ANARI_STRING ? m_string : std::string();
}

inline void AnariAny::reserveString(size_t size)
{
  m_string.reserve(size);
}

inline void AnariAny::resizeString(size_t size)
{
  m_string.resize(size);
}

inline std::vector<std::string> AnariAny::getStringList() const
{
  return type() == ANARI_STRING_LIST ? m_stringList
                                     : std::vector<std::string>();
}

inline void AnariAny::reserveStringList(size_t size)
{
  m_stringList.reserve(size);
}

inline void AnariAny::resizeStringList(size_t size)
{
  m_stringListPtrs.clear();
  m_stringList.resize(size);
}

inline void AnariAny::refIncObject() const
{
  if (anari::isObject(type())) {
    if (auto *o = storageAs<RefCounted *>())
      o->refInc(RefType::INTERNAL);
  }
}

inline void AnariAny::refDecObject() const
{
  if (anari::isObject(type())) {
    if (auto *o = storageAs<RefCounted *>())
      o->refDec(RefType::INTERNAL);
  }
}

} // namespace helium
