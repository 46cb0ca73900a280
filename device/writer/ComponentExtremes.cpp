/*
 * Finds the smallest and largest value of each component over a run of elements. componentExtremes
 * first tries locateExtremes, which picks a C type from the layout's kind and component width and
 * lets typedExtremes record the index of the element holding each extreme; only those elements are
 * then decoded. Layouts it declines go through a slower walk that decodes every component with
 * readComponent and folds it in with widen. Both walks start from element 0 and compare strictly,
 * so the earliest of equal values is kept.
 */
#include "ComponentExtremes.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace capture_device {

namespace {

// Compares only the field of ComponentValue that belongs to kind, but copies the whole value. For
// other kinds both extremes stay as they were.
void widen(const Layout::Kind kind, const ComponentValue &v,
           ComponentValue &minimum, ComponentValue &maximum)
{
  switch (kind) {
  case Layout::Int:
    if (v.intValue < minimum.intValue)
      minimum = v;
    if (v.intValue > maximum.intValue)
      maximum = v;
    break;
  case Layout::UInt:
    if (v.uintValue < minimum.uintValue)
      minimum = v;
    if (v.uintValue > maximum.uintValue)
      maximum = v;
    break;
  case Layout::Float:
    if (std::isnan(v.floatValue))
      break;
    // The extreme so far is NaN only while every earlier value was; a plain comparison with NaN is
    // false, so without this test it would never be replaced.
    if (std::isnan(minimum.floatValue) || v.floatValue < minimum.floatValue)
      minimum = v;
    if (std::isnan(maximum.floatValue) || v.floatValue > maximum.floatValue)
      maximum = v;
    break;
  default:
    break;
  }
}

// The same walk over components of one C type, without decoding every
// value into a ComponentValue: it only remembers which element holds each
// extreme, and the extremes are decoded from there at the end.
template <typename T>
void typedExtremes(const uint8_t *data, uint64_t count, uint64_t elementSize,
                   uint64_t n, std::vector<uint64_t> &minAt,
                   std::vector<uint64_t> &maxAt)
{
  // Needs count of at least 1, since element 0 is read unconditionally, and minAt and maxAt of
  // size n filled with zeros, since an index is written only when a later element wins.
  std::vector<T> lo(n), hi(n);
  for (uint64_t i = 0; i < n; ++i)
    std::memcpy(&lo[i], data + i * sizeof(T), sizeof(T));
  hi = lo;
  for (uint64_t element = 1; element < count; ++element) {
    const uint8_t *p = data + element * elementSize;
    for (uint64_t i = 0; i < n; ++i) {
      T v;
      // memcpy lets the data lie at any alignment.
      std::memcpy(&v, p + i * sizeof(T), sizeof(T));
      if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(v))
          continue;
        // For the values NaN, 3, 1 the 3 replaces both extremes (index 1), then the 1 takes the
        // minimum (index 2), giving 1 and 3.
        if (std::isnan(lo[i]) || v < lo[i]) {
          lo[i] = v;
          minAt[i] = element;
        }
        if (std::isnan(hi[i]) || v > hi[i]) {
          hi[i] = v;
          maxAt[i] = element;
        }
      } else {
        if (v < lo[i]) {
          lo[i] = v;
          minAt[i] = element;
        }
        if (v > hi[i]) {
          hi[i] = v;
          maxAt[i] = element;
        }
      }
    }
  }
}

// Runs typedExtremes for the layouts whose components are plain C types;
// false for the others (half floats), which take the decoding walk.
bool locateExtremes(const Layout &layout, const uint8_t *data, uint64_t count,
                    uint64_t elementSize, std::vector<uint64_t> &minAt,
                    std::vector<uint64_t> &maxAt)
{
  const uint64_t n = layout.components;
  switch (layout.kind) {
  case Layout::Float:
    if (layout.componentBytes == 4)
      typedExtremes<float>(data, count, elementSize, n, minAt, maxAt);
    else if (layout.componentBytes == 8)
      typedExtremes<double>(data, count, elementSize, n, minAt, maxAt);
    else
      return false;
    return true;
  case Layout::Int:
    switch (layout.componentBytes) {
    case 1:
      typedExtremes<int8_t>(data, count, elementSize, n, minAt, maxAt);
      return true;
    case 2:
      typedExtremes<int16_t>(data, count, elementSize, n, minAt, maxAt);
      return true;
    case 4:
      typedExtremes<int32_t>(data, count, elementSize, n, minAt, maxAt);
      return true;
    case 8:
      typedExtremes<int64_t>(data, count, elementSize, n, minAt, maxAt);
      return true;
    default:
      return false;
    }
  case Layout::UInt:
    switch (layout.componentBytes) {
    case 1:
      typedExtremes<uint8_t>(data, count, elementSize, n, minAt, maxAt);
      return true;
    case 2:
      typedExtremes<uint16_t>(data, count, elementSize, n, minAt, maxAt);
      return true;
    case 4:
      typedExtremes<uint32_t>(data, count, elementSize, n, minAt, maxAt);
      return true;
    case 8:
      typedExtremes<uint64_t>(data, count, elementSize, n, minAt, maxAt);
      return true;
    default:
      return false;
    }
  default:
    return false;
  }
}

} // namespace

ComponentExtremes componentExtremes(const Layout &layout, const uint8_t *data,
                                    uint64_t count, uint64_t elementSize)
{
  ComponentExtremes e;
  const uint64_t n = layout.components;
  // With nothing to read, both lists come back empty rather than holding n values.
  if (count == 0 || data == nullptr)
    return e;
  std::vector<uint64_t> minAt(n, 0), maxAt(n, 0);
  if (locateExtremes(layout, data, count, elementSize, minAt, maxAt)) {
    e.minimum.reserve(n);
    e.maximum.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
      // Decoding through readComponent gives the same ComponentValue form as the slower walk
      // below.
      e.minimum.push_back(
          readComponent(layout, data + minAt[i] * elementSize, i));
      e.maximum.push_back(
          readComponent(layout, data + maxAt[i] * elementSize, i));
    }
    return e;
  }
  e.minimum.reserve(n);
  for (uint64_t i = 0; i < n; ++i)
    e.minimum.push_back(readComponent(layout, data, i));
  e.maximum = e.minimum;
  for (uint64_t element = 1; element < count; ++element) {
    const uint8_t *p = data + element * elementSize;
    for (uint64_t i = 0; i < n; ++i)
      widen(layout.kind, readComponent(layout, p, i), e.minimum[i],
            e.maximum[i]);
  }
  return e;
}

} // namespace capture_device
