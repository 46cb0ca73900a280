/*
 * Stores a parameter value as a type, a byte count and the bytes themselves, and turns it back
 * into helium's form on request. The byte count alone decides whether the union holds the bytes or
 * a heap pointer, so the two must change together. Constructors that copy a value take a reference
 * on an object handle, moves and swaps hand it over uncounted, and the destructor gives it back.
 */
#include "core/CommittedValue.h"

#include <anari/anari_cpp/Traits.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

namespace capture_device {

CommittedValue::CommittedValue(const helium::AnariAny &value)
    : kind(value.type())
{
  if (kind == ANARI_STRING) {
    const std::string text = value.getString();
    // The terminating zero is stored too, so "abc" takes 4 bytes and an empty string 1.
    assign(text.c_str(), text.size() + 1);
  } else if (kind == ANARI_STRING_LIST) {
    std::string joined;
    // The list {"a", "bc"} becomes the 5 bytes a, 0, b, c, 0, and an empty list takes none.
    for (const std::string &item : value.getStringList()) {
      joined += item;
      joined += '\0';
    }
    assign(joined.data(), joined.size());
  } else if (value.valid()) {
    assign(value.data(), anari::sizeOf(kind));
    // Must follow assign(), since the handle is read back from the stored bytes.
    holdObject(true);
  } else {
    kind = ANARI_UNKNOWN;
  }
}

CommittedValue::CommittedValue(const CommittedValue &other) : kind(other.kind)
{
  assign(other.data(), other.size);
  holdObject(true);
}

CommittedValue::CommittedValue(CommittedValue &&other) noexcept
    : kind(other.kind), size(other.size)
{
  // Copies the whole union, which carries over either the bytes or the heap pointer. Resetting the
  // source's type and size then keeps its destructor from releasing the object or freeing the
  // block a second time.
  std::memcpy(inPlace, other.inPlace, inPlaceBytes);
  other.kind = ANARI_UNKNOWN;
  other.size = 0;
}

// The by-value argument already owns its copy, so swapping cannot fail, self-assignment works, and
// the old value goes with the argument.
CommittedValue &CommittedValue::operator=(CommittedValue other) noexcept
{
  std::swap(kind, other.kind);
  std::swap(size, other.size);
  uint8_t bytes[inPlaceBytes];
  std::memcpy(bytes, inPlace, inPlaceBytes);
  std::memcpy(inPlace, other.inPlace, inPlaceBytes);
  std::memcpy(other.inPlace, bytes, inPlaceBytes);
  return *this;
}

CommittedValue::~CommittedValue()
{
  holdObject(false);
  if (size > inPlaceBytes)
    delete[] heap;
}

void CommittedValue::assign(const void *bytes, size_t count)
{
  // Checked before narrowing to 32 bits, as a wrapped size would allocate too small a block for
  // the copy below.
  if (count > std::numeric_limits<uint32_t>::max())
    throw std::length_error("parameter value too large to record");
  size = static_cast<uint32_t>(count);
  uint8_t *to = inPlace;
  if (size > inPlaceBytes) {
    heap = new uint8_t[size];
    to = heap;
  }
  if (count > 0)
    std::memcpy(to, bytes, count);
}

void CommittedValue::holdObject(bool hold) const
{
  if (!anari::isObject(kind) || size < sizeof(helium::RefCounted *))
    return;
  helium::RefCounted *object = nullptr;
  std::memcpy(&object, data(), sizeof(object));
  if (object == nullptr)
    return;
  if (hold)
    object->refInc(helium::RefType::INTERNAL);
  else
    object->refDec(helium::RefType::INTERNAL);
}

std::string CommittedValue::getString() const
{
  if (kind != ANARI_STRING || size == 0)
    return {};
  return std::string(static_cast<const char *>(data()), size - 1);
}

std::vector<std::string> CommittedValue::getStringList() const
{
  std::vector<std::string> items;
  if (kind != ANARI_STRING_LIST)
    return items;
  const char *text = static_cast<const char *>(data());
  for (uint32_t at = 0; at < size;) {
    items.emplace_back(text + at);
    // Steps over the string and its zero: for a, 0, b, c, 0 the offsets are 0, then 2, then 5,
    // which ends the loop.
    at += static_cast<uint32_t>(items.back().size()) + 1;
  }
  return items;
}

helium::AnariAny CommittedValue::toAny() const
{
  if (kind == ANARI_UNKNOWN)
    return {};
  if (kind == ANARI_STRING_LIST) {
    std::vector<const char *> pointers;
    const char *text = static_cast<const char *>(data());
    for (uint32_t at = 0; at < size; at += uint32_t(std::strlen(text + at)) + 1)
      pointers.push_back(text + at);
    pointers.push_back(nullptr);
    return helium::AnariAny(kind, pointers.data());
  }
  if (kind == ANARI_VOID_POINTER) {
    const void *pointer = nullptr;
    std::memcpy(&pointer, data(), sizeof(pointer));
    return helium::AnariAny(kind, pointer);
  }
  return helium::AnariAny(kind, data());
}

} // namespace capture_device
