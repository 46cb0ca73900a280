#include "ComponentExtremes.h"

#include <cmath>

namespace capture_device {

namespace {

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
    if (std::isnan(minimum.floatValue) || v.floatValue < minimum.floatValue)
      minimum = v;
    if (std::isnan(maximum.floatValue) || v.floatValue > maximum.floatValue)
      maximum = v;
    break;
  default:
    break;
  }
}

} // namespace

ComponentExtremes componentExtremes(const Layout &layout, const uint8_t *data,
                                    uint64_t count, uint64_t elementSize)
{
  ComponentExtremes e;
  const uint64_t n = layout.components;
  if (count == 0 || data == nullptr)
    return e;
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
