#pragma once

// A frame's color channel as an 8-bit RGBA PNG image, top row first (the
// channel's first row is the bottom of the image). UFIXED8 RGBA channels,
// sRGB or not, are written as they are (sRGB ones marked sRGB);
// FLOAT32_VEC4 channels are clamped to [0, 1]. Pixel types are ANARI type
// codes.

#include <cstdint>
#include <string>
#include <vector>

namespace capture_png {

// True for the pixel types a color channel can be written as PNG from.
bool isPngColorType(uint32_t pixelType);

// The PNG file's bytes; on failure false with a message.
bool encodeColorPng(const void *pixels, uint32_t width, uint32_t height,
                    uint32_t pixelType, std::vector<uint8_t> &png,
                    std::string &error);

// Encodes as above and writes the file at path (following a link there).
bool writeColorPng(const std::string &path, const void *pixels, uint32_t width,
                   uint32_t height, uint32_t pixelType, std::string &error);

} // namespace capture_png
