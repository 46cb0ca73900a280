#pragma once

// One committed parameter value as the device keeps it for the writer: its
// type and its bytes, in place up to 16 bytes (numbers, vectors of up to
// four floats, handles) and in one heap block beyond (matrices, strings,
// string lists). It takes 24 bytes where helium's AnariAny takes many more,
// and a large scene holds one for every parameter of every object. An object
// value holds an INTERNAL reference on its object, as AnariAny does.

#include <helium/utility/AnariAny.h>

#include <cstdint>
#include <string>
#include <vector>

namespace capture_device {

class CommittedValue
{
public:
  CommittedValue() = default;
  // Implicit, so that lists of helium's parameters convert element-wise.
  CommittedValue(const helium::AnariAny &value);
  CommittedValue(const CommittedValue &other);
  CommittedValue(CommittedValue &&other) noexcept;
  CommittedValue &operator=(CommittedValue other) noexcept;
  ~CommittedValue();

  ANARIDataType type() const { return kind; }
  // The value's bytes; for a string its zero-terminated characters.
  const void *data() const { return size <= inPlaceBytes ? inPlace : heap; }
  std::string getString() const;
  std::vector<std::string> getStringList() const;
  // The same value as helium holds it (an object value: one more reference).
  helium::AnariAny toAny() const;

private:
  static constexpr uint32_t inPlaceBytes = 16;

  void assign(const void *bytes, size_t count);
  void holdObject(bool hold) const;

  ANARIDataType kind{ANARI_UNKNOWN};
  // Bytes held: a string's with its zero, a string list's as its strings
  // one after another, each with its zero.
  uint32_t size{0};
  union {
    alignas(8) uint8_t inPlace[inPlaceBytes];
    uint8_t *heap;
  };
};

} // namespace capture_device
