/*
 * Produces a channel's pixels in two steps: the byte count sizes a zeroed buffer, then a fill
 * routine overwrites it if the channel's name and type have a pattern. Color is a checkerboard or
 * a solid, encoded per pixel type; depth is a ramp from left to right.
 */
#include "frame/TestPattern.h"

#include <anari/frontend/type_utility.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace capture_device {

const LinearColor &patternColor(const PatternSettings &pattern, uint32_t x,
                                uint32_t y)
{
  if (pattern.solid)
    return pattern.color0;
  const uint32_t cell = pattern.cellSize == 0 ? 1 : pattern.cellSize;
  // With cells of 8, pixel (9, 3) lies in cell (1, 0); the sum 1 is odd and gives color1.
  const uint64_t parity = uint64_t(x / cell) + uint64_t(y / cell);
  return parity % 2 == 0 ? pattern.color0 : pattern.color1;
}

float linearToSrgb(float v)
{
  // Negative values take this linear branch too, so powf never gets a negative base.
  if (v <= 0.0031308f)
    return 12.92f * v;
  const float exponent = 1.f / 2.4f;
  return 1.055f * ::powf(v, exponent) - 0.055f;
}

uint8_t toUnorm8(float v)
{
  if (!(v >= 0.f)) // also catches NaN
    v = 0.f;
  if (v > 1.f)
    v = 1.f;
  // The cast truncates, so adding a half rounds: 0.5 becomes 127.5, then 128. The clamping above
  // keeps the result within a byte.
  return static_cast<uint8_t>(v * 255.f + 0.5f);
}

uint64_t channelByteCount(ANARIDataType type, uint32_t width, uint32_t height)
{
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  const uint64_t pixelSize = anariSizeOf(type);
  const uint64_t limit =
      std::min<uint64_t>(std::numeric_limits<size_t>::max(),
                         std::numeric_limits<std::ptrdiff_t>::max());
  // Dividing the limit avoids a product that could wrap. A pixel size of 0 skips the division and
  // gives 0 below.
  if (pixelSize != 0 && pixels > limit / pixelSize)
    return 0;
  return pixels * pixelSize;
}

namespace {

// Encodes one color pixel; false for types without a color pattern.
bool encodeColor(ANARIDataType type, const LinearColor &c, float alpha,
                 uint8_t *out)
{
  switch (type) {
  case ANARI_FLOAT32_VEC4: {
    const float rgba[4] = {c[0], c[1], c[2], alpha};
    std::memcpy(out, rgba, sizeof(rgba));
    return true;
  }
  case ANARI_UFIXED8_RGBA_SRGB:
    for (int i = 0; i < 3; ++i)
      out[i] = toUnorm8(linearToSrgb(c[i]));
    out[3] = toUnorm8(alpha); // alpha stays linear
    return true;
  case ANARI_UFIXED8_VEC4:
    for (int i = 0; i < 3; ++i)
      out[i] = toUnorm8(c[i]);
    out[3] = toUnorm8(alpha);
    return true;
  default:
    return false;
  }
}

void fillColor(const PatternSettings &p, ANARIDataType type, uint32_t width,
               uint32_t height, uint8_t *out)
{
  // Only two distinct pixels exist: encode each once, then copy.
  uint8_t even[16], odd[16];
  // The 16 bytes of each buffer fit the largest encoding, four floats. A type without an encoding
  // returns before out is touched, which leaves the channel zero.
  if (!encodeColor(type, p.color0, p.alpha, even) ||
      !encodeColor(type, p.color1, p.alpha, odd))
    return;
  const size_t pixelSize = anariSizeOf(type);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x, out += pixelSize) {
      // Compares addresses, not values, so patternColor has to return a reference into p and not a
      // copy.
      const bool isEven = &patternColor(p, x, y) == &p.color0;
      std::memcpy(out, isEven ? even : odd, pixelSize);
    }
  }
}

void fillDepth(const PatternSettings &p, uint32_t width, uint32_t height,
               uint8_t *out)
{
  // The ramp is the same for every row: compute one row, then copy it.
  const float range = p.depthFar - p.depthNear;
  std::vector<float> row(width);
  // Samples lie at pixel centers: a width of 4 from 0 to 1 gives 0.125, 0.375, 0.625 and 0.875, so
  // the ends themselves are not reached.
  for (uint32_t x = 0; x < width; ++x)
    row[x] = ((float(x) + 0.5f) / float(width)) * range + p.depthNear;
  const size_t rowBytes = row.size() * sizeof(float);
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(out + size_t(y) * rowBytes, row.data(), rowBytes);
}

} // namespace

std::vector<uint8_t> renderChannel(const PatternSettings &pattern,
                                   const std::string &name, ANARIDataType type,
                                   uint32_t width, uint32_t height)
{
  std::vector<uint8_t> pixels(channelByteCount(type, width, height), 0);
  // Covers a zero width or height as well as a count that does not fit, so the fill routines get
  // at least one pixel.
  if (pixels.empty())
    return pixels;

  if (name == "channel.depth" && type == ANARI_FLOAT32)
    fillDepth(pattern, width, height, pixels.data());
  else if (name == "channel.color")
    fillColor(pattern, type, width, height, pixels.data());
  return pixels;
}

} // namespace capture_device
