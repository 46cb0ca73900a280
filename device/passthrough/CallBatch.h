#pragma once

// Calls waiting to be passed on to the wrapped device, in the order the
// application made them. A call keeps what it needs after the application's
// call has returned: names, subtypes and parameter values are copied into
// one block of bytes, object handles stay the capture device's until the
// batch runs. Two batches are used in turn, so that once they have grown
// queueing a call allocates nothing.

#include <anari/anari.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace capture_device {

struct QueuedCall
{
  enum class Kind : uint8_t
  {
    NewObject,
    NewArray,
    SetParameter,
    UnsetParameter,
    UnsetAllParameters,
    CommitParameters,
    Retain,
    Release,
  };
  static constexpr size_t none = ~size_t(0);

  Kind kind{Kind::CommitParameters};
  uint8_t dimensions{0};
  // The object type, the element type of an array, or a parameter's type.
  ANARIDataType type{ANARI_UNKNOWN};
  const void *object{nullptr};
  // Arrays: the application's memory (null for an object array, whose
  // handles are kept as `value`), its deleter and the sizes.
  const void *appMemory{nullptr};
  ANARIMemoryDeleter deleter{nullptr};
  const void *userData{nullptr};
  uint64_t n1{0};
  uint64_t n2{0};
  uint64_t n3{0};
  // Offsets into the batch's bytes: a name or subtype, and a value.
  size_t text{none};
  size_t value{none};
};

class CallBatch
{
public:
  bool empty() const { return calls.empty(); }
  size_t size() const { return calls.size(); }
  size_t bytesHeld() const { return bytes.size(); }

  void add(const QueuedCall &call) { calls.push_back(call); }

  // Copies count bytes; the offset of the copy.
  size_t keep(const void *memory, size_t count)
  {
    const size_t at = bytes.size();
    bytes.resize(at + count);
    if (count)
      std::memcpy(bytes.data() + at, memory, count);
    return at;
  }
  size_t keepText(const char *text)
  {
    return text ? keep(text, std::strlen(text) + 1) : QueuedCall::none;
  }

  const void *at(size_t offset) const
  {
    return offset == QueuedCall::none ? nullptr : bytes.data() + offset;
  }
  const char *textAt(size_t offset) const
  {
    return static_cast<const char *>(at(offset));
  }

  const std::vector<QueuedCall> &all() const { return calls; }

  // Keeps the memory for the next use.
  void clear()
  {
    calls.clear();
    bytes.clear();
  }
  void swap(CallBatch &other)
  {
    calls.swap(other.calls);
    bytes.swap(other.bytes);
  }

private:
  std::vector<QueuedCall> calls;
  std::vector<char> bytes;
};

} // namespace capture_device
