// The PNG picture of a color channel, read back through libpng: pixel
// values per channel type, the bottom-up row order, the sRGB mark and the
// types and channels that give no picture.

#include "capture_png/ColorPng.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// ANARI type codes as plain numbers, independent of the type list the encoder takes its codes
// from, so a changed entry there would fail these tests.
constexpr uint32_t ufixed8Vec4 = 1039;
constexpr uint32_t float32Vec4 = 1071;
constexpr uint32_t ufixed8RgbaSrgb = 2003;
constexpr uint32_t float32 = 1068;

// ok stays false unless libpng has read the whole picture.
struct Decoded
{
  bool ok{false};
  uint32_t width{0}, height{0};
  bool srgb{false};
  std::vector<uint8_t> rgba;
};

Decoded decode(const std::vector<uint8_t> &bytes)
{
  Decoded out;
  png_image image;
  // libpng wants the struct zeroed and its version set before reading begins.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return out;
  // The mark is found by its chunk name in the raw bytes; the + 4 below leaves out the literal's
  // closing zero.
  const char srgbChunk[] = "sRGB";
  out.srgb = std::search(bytes.begin(), bytes.end(), srgbChunk,
                         srgbChunk + 4) != bytes.end();
  image.format = PNG_FORMAT_RGBA;
  out.width = image.width;
  out.height = image.height;
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  // Finishing also releases libpng's state, as a failed begin does, so no png_image_free is
  // needed.
  out.ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr);
  return out;
}

// The sixteen bytes all differ, so a swap of channels, pixels or rows would show.
TEST(ColorPng, EightBitChannelsKeepTheirBytesAndTurnBottomUp)
{
  // Two rows of two pixels; the channel's row 0 is the image's bottom row.
  const std::vector<uint8_t> channel = {1,  2,  3,  4,  5,  6,  7,  8,
                                        11, 12, 13, 14, 15, 16, 17, 18};
  for (uint32_t type : {ufixed8Vec4, ufixed8RgbaSrgb}) {
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(
        capture_png::encodeColorPng(channel.data(), 2, 2, type, png, error))
        << error;
    const Decoded d = decode(png);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.height, 2u);
    const std::vector<uint8_t> expected = {11, 12, 13, 14, 15, 16, 17, 18,
                                           1,  2,  3,  4,  5,  6,  7,  8};
    EXPECT_EQ(d.rgba, expected);
    // The pixels are the same for both types; only the mark tells them apart.
    EXPECT_EQ(d.srgb, type == ufixed8RgbaSrgb);
  }
}

TEST(ColorPng, FloatChannelsAreClampedAndRounded)
{
  // -1 and 2 are clamped to 0 and 255, and NaN gives 0. 0.5 * 255 = 127.5 rounds up to 128, 0.2
  // gives 51, and 0.998 gives 254.49, so 254.
  const float channel[] = {-1.f, 0.f, 0.5f, 2.f, NAN, 1.f, 0.2f, 0.998f};
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(
      capture_png::encodeColorPng(channel, 2, 1, float32Vec4, png, error));
  const Decoded d = decode(png);
  ASSERT_TRUE(d.ok);
  const std::vector<uint8_t> expected = {0, 0, 128, 255, 0, 255, 51, 254};
  EXPECT_EQ(d.rgba, expected);
}

TEST(ColorPng, ChannelsThatGiveNoPicture)
{
  // No case reads these values, as each is refused earlier. The type is checked before the size: a
  // known but unsuitable type is reported by name, an unknown one by its number.
  const float pixels[4] = {};
  struct Case
  {
    const void *pixels;
    uint32_t width, height, type;
    const char *error;
  } cases[] = {
      {pixels, 1, 1, float32,
       "cannot write a color channel of type ANARI_FLOAT32 as PNG"},
      {pixels, 1, 1, 77777,
       "cannot write a color channel of type 77777 as PNG"},
      {nullptr, 1, 1, float32Vec4, "the color channel is empty"},
      {pixels, 0, 1, float32Vec4, "the color channel is empty"},
      {pixels, 1, 0, ufixed8Vec4, "the color channel is empty"},
  };
  for (const Case &c : cases) {
    // Starts with old bytes, to show that a refusal empties the vector too.
    std::vector<uint8_t> png{1, 2, 3};
    std::string error;
    EXPECT_FALSE(capture_png::encodeColorPng(c.pixels, c.width, c.height,
                                             c.type, png, error));
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(png.empty());
  }
}

} // namespace
