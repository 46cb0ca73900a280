#pragma once

// The device's 1D arrays. helium keeps their memory, but what a capture
// needs of them differs between SDK versions: SDK 0.17 ignores "region",
// privatizes a released shared array by copying only size() elements from
// the start of the application's memory, and walks an object array's handle
// list from the range start a second time. So these arrays own the two
// things a capture reads: the active range, from the array's own parameters,
// and, once helium may have given the application's memory up, a copy of
// the elements of their own.

#include <helium/array/Array1D.h>
#include <helium/array/ObjectArray.h>
#include <helium/utility/AnariAny.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capture_device {

struct ElementRange
{
  size_t begin{0};
  size_t end{0};

  size_t size() const { return end - begin; }
};

// The active range its parameters give an array of `capacity` elements:
// "region" (first element, one past the last, each clamped to the
// capacity) wins over "begin" and "end" (begin clamped below the capacity,
// end to 1..capacity); unset bounds span the whole array; reversed bounds
// are swapped. Reads the parameters as helium presents them, so inside a
// commit these are the committed ones.
ElementRange activeRange(const helium::BaseObject &array, size_t capacity);

class CaptureArray1D : public helium::Array1D
{
public:
  CaptureArray1D(helium::BaseGlobalDeviceState *state,
                 const helium::Array1DMemoryDescriptor &d);

  void commitParameters() override;

  // Called just before the application gives up its last reference: copies
  // the application's memory, all of it, since a range committed but not
  // yet applied may still move.
  void keepContents();

  size_t activeSize() const { return range.size(); }
  // The first byte of the active range, or null when there is no memory or
  // the range's elements are no longer to be had.
  const uint8_t *activeBytes() const;

private:
  ElementRange range;
  std::vector<uint8_t> kept;
  bool hasKept{false};
};

class CaptureObjectArray : public helium::ObjectArray
{
public:
  CaptureObjectArray(helium::BaseGlobalDeviceState *state,
                     const helium::Array1DMemoryDescriptor &d);
  ~CaptureObjectArray() override;

  void commitParameters() override;
  void unmap() override;

  size_t activeSize() const { return range.size(); }
  // One entry per element of the active range, null for empty ones; all
  // null when the handles are not known (handlesKnown() is false).
  std::vector<helium::BaseObject *> activeHandles() const;
  bool handlesKnown() const;

private:
  // Copies the handles from the array's memory, with a reference on each,
  // at the moments the application vouches for them: creation, unmap and
  // commit, as long as the memory is there.
  void keepHandles();

  size_t capacity{0};
  ElementRange range;
  std::vector<helium::BaseObject *> keptHandles;
  std::vector<helium::AnariAny> keptReferences;
};

} // namespace capture_device
