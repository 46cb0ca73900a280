#pragma once

// One parameter value of any ANARI type. Plain values (numbers, vectors,
// matrices, pointers, handles) are kept in place: 64 bytes hold the largest,
// a 4x4 float matrix. Strings and string lists are kept as copies. A value of
// an object type holds an INTERNAL reference on its object for as long as it
// (or a copy of it) exists.

#include "IntrusivePtr.h"
// anari
#include <anari/anari_cpp.hpp>
// std
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace helium {

struct AnariAny
{
  AnariAny();
  AnariAny(const AnariAny &copy);
  AnariAny(AnariAny &&tmp);

  // From a C++ value whose type has an ANARI type code, a bool, a string
  // (const char *) or a string list (const char ** or
  // std::vector<std::string>).
  template <typename T> AnariAny(T value);

  // From memory as anariSetParameter passes it: v points to the value,
  // except for ANARI_STRING (v is the characters), ANARI_STRING_LIST (a
  // null-terminated array of strings) and ANARI_VOID_POINTER (v is the
  // value). A null v gives zeroed contents of the type.
  AnariAny(ANARIDataType type, const void *v);

  ~AnariAny();

  AnariAny &operator=(const AnariAny &rhs);
  AnariAny &operator=(AnariAny &&rhs);
  template <typename T> AnariAny &operator=(T rhs);

  // The value's bytes; for a string its characters, for a string list a
  // null-terminated array of character pointers.
  const void *data() const;
  void *data();

  // Throws std::runtime_error when empty or of another type than T.
  template <typename T> T get() const;

  // The object, when the value holds one of T's type (any array for
  // helium::Array, any object for BaseObject), else null.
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

  // Equal: both valid, of one type, with the same contents.
  bool operator==(const AnariAny &rhs) const;
  bool operator!=(const AnariAny &rhs) const;

private:
  static constexpr size_t inPlaceCapacity = 16 * sizeof(float);

  template <typename T> static constexpr ANARIDataType codeFor();
  // Bytes of the value's type that the in-place storage holds.
  size_t inPlaceSize() const;
  template <typename T> T inPlaceAs() const;
  // Adds (hold) or drops the reference of an object value.
  void referenceObject(bool hold) const;
  // Empties this value and takes other's contents; other ends up empty.
  void takeOver(AnariAny &other);
  void failUnless(ANARIDataType wanted) const;

  alignas(std::max_align_t) unsigned char m_inPlace[inPlaceCapacity]{};
  ANARIDataType m_type{ANARI_UNKNOWN};
  std::string m_text;
  std::vector<std::string> m_texts;
  // The pointers data() hands out for a string list, made when asked for.
  mutable std::vector<const char *> m_textPointers;
};

// Inline definitions /////////////////////////////////////////////////////////

template <typename T> constexpr ANARIDataType AnariAny::codeFor()
{
  if constexpr (std::is_same_v<T, bool>)
    return ANARI_BOOL;
  else if constexpr (std::is_same_v<T, std::vector<std::string>>)
    return ANARI_STRING_LIST;
  else
    return anari::ANARITypeFor<T>::value;
}

inline AnariAny::AnariAny() = default;

inline AnariAny::AnariAny(const AnariAny &copy)
    : m_type(copy.m_type), m_text(copy.m_text), m_texts(copy.m_texts)
{
  std::memcpy(m_inPlace, copy.m_inPlace, inPlaceCapacity);
  referenceObject(true);
}

inline AnariAny::AnariAny(AnariAny &&tmp)
{
  takeOver(tmp);
}

template <typename T> inline AnariAny::AnariAny(T value)
{
  constexpr ANARIDataType code = codeFor<T>();
  static_assert(code != ANARI_UNKNOWN,
                "helium::AnariAny holds no value of this C++ type");
  if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    m_texts = std::move(value);
    m_type = code;
  } else if constexpr (code == ANARI_STRING_LIST) {
    *this = AnariAny(code, static_cast<const void *>(value));
  } else if constexpr (code == ANARI_STRING) {
    m_text = value != nullptr ? value : "";
    m_type = code;
  } else if constexpr (std::is_same_v<T, bool>) {
    m_inPlace[0] = value ? 1 : 0;
    m_type = code;
  } else {
    static_assert(sizeof(T) <= inPlaceCapacity,
                  "helium::AnariAny: the value does not fit");
    std::memcpy(m_inPlace, &value, sizeof(T));
    m_type = code;
    referenceObject(true);
  }
}

inline AnariAny::AnariAny(ANARIDataType type, const void *v) : m_type(type)
{
  if (v == nullptr) {
    // Zeroed contents: no object, so nothing to hold.
  } else if (type == ANARI_STRING) {
    m_text = static_cast<const char *>(v);
  } else if (type == ANARI_STRING_LIST) {
    const auto *list = static_cast<const char *const *>(v);
    while (*list != nullptr)
      m_texts.emplace_back(*list++);
  } else if (type == ANARI_VOID_POINTER) {
    std::memcpy(m_inPlace, &v, sizeof(v));
  } else {
    std::memcpy(m_inPlace, v, inPlaceSize());
    referenceObject(true);
  }
}

inline AnariAny::~AnariAny()
{
  referenceObject(false);
}

inline AnariAny &AnariAny::operator=(const AnariAny &rhs)
{
  // Through a copy: rhs may be held alive only by this value's object.
  if (&rhs != this) {
    AnariAny copy(rhs);
    takeOver(copy);
  }
  return *this;
}

inline AnariAny &AnariAny::operator=(AnariAny &&rhs)
{
  if (&rhs != this)
    takeOver(rhs);
  return *this;
}

template <typename T> inline AnariAny &AnariAny::operator=(T rhs)
{
  AnariAny value(rhs);
  takeOver(value);
  return *this;
}

inline void AnariAny::takeOver(AnariAny &other)
{
  reset();
  std::memcpy(m_inPlace, other.m_inPlace, inPlaceCapacity);
  m_type = other.m_type;
  m_text.swap(other.m_text);
  m_texts.swap(other.m_texts);
  m_textPointers.swap(other.m_textPointers);
  // The reference of an object value came along with the bytes.
  std::memset(other.m_inPlace, 0, inPlaceCapacity);
  other.m_type = ANARI_UNKNOWN;
  other.m_text.clear();
  other.m_texts.clear();
  other.m_textPointers.clear();
}

inline void AnariAny::failUnless(ANARIDataType wanted) const
{
  if (!valid())
    throw std::runtime_error("get() called on an empty helium::AnariAny");
  if (m_type != wanted) {
    throw std::runtime_error(
        "get() called with the wrong type on a helium::AnariAny");
  }
}

template <typename T> inline T AnariAny::get() const
{
  constexpr ANARIDataType wanted = codeFor<T>();
  static_assert(!anari::isObject(wanted),
                "objects are read with AnariAny::getObject()");
  static_assert(wanted != ANARI_STRING,
                "strings are read with AnariAny::getString()");
  static_assert(wanted != ANARI_STRING_LIST,
                "string lists are read with AnariAny::getStringList()");
  failUnless(wanted);
  if constexpr (std::is_same_v<T, bool>)
    return m_inPlace[0] != 0;
  else
    return inPlaceAs<T>();
}

template <typename T> inline T *AnariAny::getObject() const
{
  constexpr ANARIDataType wanted = anari::ANARITypeFor<T *>::value;
  static_assert(anari::isObject(wanted),
                "non-objects are read with AnariAny::get()");
  bool fits = m_type == wanted;
  if (wanted == ANARI_ARRAY)
    fits = fits || anari::isArray(m_type);
  if (wanted == ANARI_OBJECT)
    fits = fits || anari::isObject(m_type);
  return fits ? inPlaceAs<T *>() : nullptr;
}

inline const void *AnariAny::data() const
{
  switch (m_type) {
  case ANARI_STRING:
    return m_text.c_str();
  case ANARI_STRING_LIST:
    if (m_textPointers.size() != m_texts.size() + 1) {
      m_textPointers.clear();
      for (const std::string &text : m_texts)
        m_textPointers.push_back(text.c_str());
      m_textPointers.push_back(nullptr);
    }
    return m_textPointers.data();
  default:
    return m_inPlace;
  }
}

inline void *AnariAny::data()
{
  const AnariAny &self = *this;
  return const_cast<void *>(self.data());
}

inline std::string AnariAny::getString() const
{
  if (m_type != ANARI_STRING)
    return {};
  return m_text;
}

inline void AnariAny::reserveString(size_t size)
{
  m_text.reserve(size);
}

inline void AnariAny::resizeString(size_t size)
{
  m_text.resize(size);
}

inline std::vector<std::string> AnariAny::getStringList() const
{
  if (m_type != ANARI_STRING_LIST)
    return {};
  return m_texts;
}

inline void AnariAny::reserveStringList(size_t size)
{
  m_texts.reserve(size);
}

inline void AnariAny::resizeStringList(size_t size)
{
  m_textPointers.clear();
  m_texts.resize(size);
}

template <typename T> inline bool AnariAny::is() const
{
  return m_type == codeFor<T>();
}

inline bool AnariAny::is(ANARIDataType t) const
{
  return m_type == t;
}

inline ANARIDataType AnariAny::type() const
{
  return m_type;
}

inline bool AnariAny::valid() const
{
  return m_type != ANARI_UNKNOWN;
}

inline AnariAny::operator bool() const
{
  return m_type != ANARI_UNKNOWN;
}

inline void AnariAny::reset()
{
  referenceObject(false);
  std::memset(m_inPlace, 0, inPlaceCapacity);
  m_type = ANARI_UNKNOWN;
  m_text.clear();
  m_texts.clear();
  m_textPointers.clear();
}

inline bool AnariAny::operator==(const AnariAny &rhs) const
{
  const bool comparable = valid() && rhs.valid() && m_type == rhs.m_type;
  if (!comparable)
    return false;
  switch (m_type) {
  case ANARI_BOOL:
    return (m_inPlace[0] != 0) == (rhs.m_inPlace[0] != 0);
  case ANARI_STRING:
    return m_text == rhs.m_text;
  case ANARI_STRING_LIST:
    return m_texts == rhs.m_texts;
  default:
    return std::memcmp(m_inPlace, rhs.m_inPlace, inPlaceSize()) == 0;
  }
}

inline bool AnariAny::operator!=(const AnariAny &rhs) const
{
  return !operator==(rhs);
}

template <typename T> inline T AnariAny::inPlaceAs() const
{
  static_assert(sizeof(T) <= inPlaceCapacity, "AnariAny: beyond its storage");
  T value;
  std::memcpy(&value, m_inPlace, sizeof(T));
  return value;
}

inline size_t AnariAny::inPlaceSize() const
{
  return std::min(anari::sizeOf(m_type), inPlaceCapacity);
}

inline void AnariAny::referenceObject(bool hold) const
{
  if (!anari::isObject(m_type))
    return;
  RefCounted *object = inPlaceAs<RefCounted *>();
  if (object == nullptr)
    return;
  if (hold)
    object->refInc(RefType::INTERNAL);
  else
    object->refDec(RefType::INTERNAL);
}

} // namespace helium
