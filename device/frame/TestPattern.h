#pragma once

// Synthetic pixels for the frame's channels: the device draws nothing, but
// applications map channels and expect pixels of the size and type they
// asked for. Pure functions of the pattern settings, independent of the scene.

#include <anari/anari.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace capture_device {

using LinearColor = std::array<float, 3>;

struct PatternSettings
{
  bool solid{false};
  uint32_t cellSize{8}; // never 0
  LinearColor color0{1.f, 1.f, 1.f};
  LinearColor color1{0.f, 0.f, 0.f};
  float alpha{1.f};
  float depthNear{0.f};
  float depthFar{1.f};
};

// Color of pixel (x, y): color0 for a solid pattern and the even cells of the
// checkerboard, color1 for the odd cells.
const LinearColor &patternColor(const PatternSettings &pattern, uint32_t x,
                                uint32_t y);

float linearToSrgb(float v);

// Clamps to [0, 1] (NaN gives 0) and rounds to the nearest of 0..255.
uint8_t toUnorm8(float v);

// Number of bytes of a width x height channel of the given pixel type, or 0
// when the count does not fit into memory sizes.
uint64_t channelByteCount(ANARIDataType type, uint32_t width, uint32_t height);

// The pixels of one channel, row after row without padding. Channels and
// types without a pattern are all zeros.
std::vector<uint8_t> renderChannel(const PatternSettings &pattern,
                                   const std::string &name, ANARIDataType type,
                                   uint32_t width, uint32_t height);

} // namespace capture_device
