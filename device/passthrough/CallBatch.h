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
#include <new>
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
  // The object type, the element type of an array, or a parameter's type.
  ANARIDataType type{ANARI_UNKNOWN};
  const void *object{nullptr};
  // Offsets into the batch's bytes: a name or subtype, and a value (an
  // array's ArrayShape, followed by the handles of an object array).
  size_t text{none};
  size_t value{none};
};

// What an array's creation keeps beside its call.
struct ArrayShape
{
  // The application's memory, null for an object array (whose handles
  // follow) and for an array the device allocates.
  const void *appMemory;
  ANARIMemoryDeleter deleter;
  const void *userData;
  uint64_t n1;
  uint64_t n2;
  uint64_t n3;
  int dimensions;
  bool handlesFollow;
};

class CallBatch
{
public:
  bool empty() const { return calls.empty(); }
  size_t size() const { return calls.size(); }
  size_t bytesHeld() const { return bytes.size(); }

  void add(const QueuedCall &call) { calls.push_back(call); }

  // Copies count bytes; the offset of the copy. Values are read through
  // typed pointers (here and by the wrapped device), so each starts at an
  // offset aligned for any type; the block itself is allocated so aligned.
  size_t keep(const void *memory, size_t count)
  {
    constexpr size_t align = alignof(std::max_align_t);
    const size_t at = (bytes.size() + align - 1) & ~(align - 1);
    bytes.resize(at + count);
    if (count)
      std::memcpy(bytes.data() + at, memory, count);
    return at;
  }
  size_t keepText(const char *text)
  {
    if (!text)
      return QueuedCall::none;
    const size_t at = bytes.size();
    extend(text, std::strlen(text) + 1);
    return at;
  }

  // Appends count more bytes to the copy that ends the bytes.
  void extend(const void *memory, size_t count)
  {
    const size_t at = bytes.size();
    bytes.resize(at + count);
    if (count)
      std::memcpy(bytes.data() + at, memory, count);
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
