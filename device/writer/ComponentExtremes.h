#pragma once

// The per-component minimum and maximum of a run of elements, as a blob
// array's "min" and "max" lines show them. NaNs are passed over unless a
// component holds nothing else; -0 and 0 count as equal and the first one
// seen stays.

#include "valuetext/ValueText.h"

#include <cstdint>
#include <vector>

namespace capture_device {

struct ComponentExtremes
{
  std::vector<ComponentValue> minimum;
  std::vector<ComponentValue> maximum;
};

// For a layout of kind Float, Int or UInt and count >= 1 elements that lie
// elementSize bytes apart starting at data.
ComponentExtremes componentExtremes(const Layout &layout, const uint8_t *data,
                                    uint64_t count, uint64_t elementSize);

} // namespace capture_device
