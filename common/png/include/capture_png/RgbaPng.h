#pragma once

// Pictures beside the captures: PNG files read into 8-bit RGBA pixels, and
// pictures encoded back as PNG (the heat map of the HTML report).

#include <cstdint>
#include <string>
#include <vector>

namespace capture_png {

struct RgbaImage
{
  uint32_t width{0};
  uint32_t height{0};
  std::vector<uint8_t> pixels; // rows top first, 4 bytes per pixel
};

// Reads any PNG file as 8-bit RGBA (grey, palette and 16-bit pictures are
// converted); false with a message in error when it cannot be read.
bool readPng(const std::string &path, RgbaImage &image, std::string &error);

// The PNG file of the picture; empty when it cannot be encoded.
std::string encodePng(const RgbaImage &image);

} // namespace capture_png
