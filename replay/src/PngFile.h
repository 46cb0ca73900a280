#pragma once

#include <anari/anari.h>

#include <cstdint>
#include <string>

namespace capture_replay {

// Writes a mapped color channel as an 8-bit RGBA PNG file, top row first
// (the channel's first row is the bottom of the image). UFIXED8 RGBA
// channels (sRGB or not) are written as they are; FLOAT32_VEC4 channels are
// clamped to [0, 1]. On failure returns false with a message.
bool writeColorPng(const std::string &path, const void *pixels, uint32_t width,
                   uint32_t height, ANARIDataType type, std::string &error);

} // namespace capture_replay
