#pragma once

// The "bounds" property that applications ask of worlds, instances, groups,
// surfaces and geometries to place their cameras, computed from the
// objects' committed parameters as a renderer would see them.

#include <array>
#include <optional>

namespace helium {
struct BaseObject;
} // namespace helium

namespace capture_device {

// Lower corner, then upper corner: the layout of ANARI_FLOAT32_BOX3.
using Box3 = std::array<float, 6>;

// Nothing for an object without measurable content (no vertex positions
// anywhere below it).
std::optional<Box3> objectBounds(const helium::BaseObject &object);

} // namespace capture_device
