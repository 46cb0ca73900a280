// Mapped channels: the checkerboard and solid color patterns with their
// 8-bit encodings, the depth ramp, zero channels and the cases that map
// nothing.

#include "FrameTestSupport.h"

#include <array>
#include <cmath>
#include <cstring>

namespace capture_testing {
namespace {

using Rgba8 = std::array<uint8_t, 4>;

// Fixture for tests that set parameters on a frame, commit them and read the pixels back through
// anariMapFrame. Many of the tests map without calling anariRenderFrame first, so they rely on a
// commit being enough to determine the pixels. The setters stage a value without committing it;
// colorFrame commits what it sets, and mapPixels pairs its map with an unmap.
class FrameChannels : public FrameFixture
{
protected:
  // Commits the size and color type at once, so the frame can be mapped as returned. Capture
  // parameters set on it afterwards need a commit of their own.
  ANARIFrame colorFrame(uint32_t width, uint32_t height, ANARIDataType type)
  {
    ANARIFrame frame = newFrame(width, height);
    anariSetParameter(device, frame, "channel.color", ANARI_DATA_TYPE, &type);
    anariCommitParameters(device, frame);
    return frame;
  }

  // Stages the color of the even checkerboard cells, which is also the fill color in solid mode.
  // The caller must commit before mapping.
  void setColor0(ANARIFrame frame, float r, float g, float b)
  {
    const float color[3] = {r, g, b};
    anariSetParameter(device, frame, "capture.color0", ANARI_FLOAT32_VEC3,
                      color);
  }

  // ANARI takes an ANARI_STRING as the character pointer itself, whereas other types are passed by
  // the address of the value. The caller must commit.
  void setString(ANARIFrame frame, const char *name, const char *value)
  {
    anariSetParameter(device, frame, name, ANARI_STRING, value);
  }

  // Maps the channel, checks the reported shape and copies the pixels.
  template <typename Pixel>
  std::vector<Pixel> mapPixels(ANARIFrame frame, const char *channel,
                               uint32_t width, uint32_t height,
                               ANARIDataType type)
  {
    uint32_t w = 0, h = 0;
    ANARIDataType t = ANARI_UNKNOWN;
    const void *p = anariMapFrame(device, frame, channel, &w, &h, &t);
    // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in a
    // function that returns pixels. After a null map the caller gets zero-filled pixels of the
    // full count, so indexing them stays in range.
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(t, type);
    std::vector<Pixel> pixels(size_t(width) * height);
    // The length comes from the expected size and sizeof(Pixel), so Pixel must match the layout of
    // type. The copy has to happen before the unmap, after which the mapped pointer may no longer
    // be read.
    if (p)
      std::memcpy(pixels.data(), p, pixels.size() * sizeof(Pixel));
    anariUnmapFrame(device, frame, channel);
    return pixels;
  }
};

TEST_F(FrameChannels, DefaultCheckerboardInSrgb)
{
  ANARIFrame frame = colorFrame(640, 480, ANARI_UFIXED8_RGBA_SRGB);
  anariRenderFrame(device, frame);
  const auto pixels = mapPixels<Rgba8>(frame, "channel.color", 640, 480,
                                       ANARI_UFIXED8_RGBA_SRGB);
  // Rows are stored one after another without padding, so (8, 8) is element 8 * 640 + 8 = 5128.
  auto at = [&](uint32_t x, uint32_t y) { return pixels[y * 640 + x]; };
  const Rgba8 white{255, 255, 255, 255}, black{0, 0, 0, 255};
  EXPECT_EQ(at(0, 0), white);
  EXPECT_EQ(at(7, 7), white);
  // With the default cells of 8 pixels, x = 8 starts cell (1, 0), whose odd sum selects the second
  // color. Pixel (639, 479) lies in a cell with sum 79 + 59 = 138, which is even and so white.
  EXPECT_EQ(at(8, 0), black);
  EXPECT_EQ(at(0, 8), black);
  EXPECT_EQ(at(8, 8), white);
  EXPECT_EQ(at(639, 479), white); // cell (79, 59)
}

// An unrecognized mode falls back to the checkerboard.
TEST_F(FrameChannels, SolidModeIsCaseSensitive)
{
  ANARIFrame frame = colorFrame(16, 16, ANARI_UFIXED8_VEC4);
  setString(frame, "capture.mode", "solid");
  anariCommitParameters(device, frame);
  for (const Rgba8 &pixel :
       mapPixels<Rgba8>(frame, "channel.color", 16, 16, ANARI_UFIXED8_VEC4))
    ASSERT_EQ(pixel, (Rgba8{255, 255, 255, 255}));

  setString(frame, "capture.mode", "Solid");
  anariCommitParameters(device, frame);
  const auto pixels =
      mapPixels<Rgba8>(frame, "channel.color", 16, 16, ANARI_UFIXED8_VEC4);
  // Pixel 8 of the first row is the first one of the second cell: black in a checkerboard, white
  // if "Solid" had been accepted.
  EXPECT_EQ(pixels[8], (Rgba8{0, 0, 0, 255}));
}

// A cell size of 0 acts like 1, so the color follows the parity of x + y: the first row reads 255,
// 0, 255, 0 and the second starts with 0.
TEST_F(FrameChannels, CellSizeZeroAlternatesEveryPixel)
{
  ANARIFrame frame = colorFrame(4, 2, ANARI_UFIXED8_VEC4);
  const uint32_t cell = 0;
  anariSetParameter(device, frame, "capture.cellSize", ANARI_UINT32, &cell);
  anariCommitParameters(device, frame);
  const auto pixels =
      mapPixels<Rgba8>(frame, "channel.color", 4, 2, ANARI_UFIXED8_VEC4);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(pixels[y * 4 + x][0], (x + y) % 2 == 0 ? 255 : 0) << x << y;
  }
}

// One linear input and the byte expected from each of the two 8-bit encodings.
struct EncodingCase
{
  float linear;
  uint8_t srgb;
  uint8_t unorm;
};

// Stable test names: ctest lists each case by what PrintTo writes.
void PrintTo(const EncodingCase &c, std::ostream *os)
{
  *os << "linear_" << c.linear;
}

class ColorEncoding : public FrameChannels,
                      public ::testing::WithParamInterface<EncodingCase>
{
};

// Runs the same input through both color types, so a mix-up of the two encodings shows up as a
// wrong byte.
TEST_P(ColorEncoding, SrgbAndLinearBytes)
{
  const EncodingCase &c = GetParam();
  for (ANARIDataType type : {ANARI_UFIXED8_RGBA_SRGB, ANARI_UFIXED8_VEC4}) {
    ANARIFrame frame = colorFrame(2, 1, type);
    setString(frame, "capture.mode", "solid");
    setColor0(frame, c.linear, c.linear, c.linear);
    // An alpha of 0.5 gives 0.5 * 255 = 127.5, rounded to 128, for both types.
    const float alpha = 0.5f; // alpha is never sRGB-encoded
    anariSetParameter(device, frame, "capture.alpha", ANARI_FLOAT32, &alpha);
    anariCommitParameters(device, frame);
    const uint8_t expected = type == ANARI_UFIXED8_VEC4 ? c.unorm : c.srgb;
    const auto pixels = mapPixels<Rgba8>(frame, "channel.color", 2, 1, type);
    EXPECT_EQ(pixels[1], (Rgba8{expected, expected, expected, 128}))
        << "linear " << c.linear << " type " << type;
  }
}

// Linear bytes are value * 255 rounded to nearest: 0.18 gives 45.9, so 46. The value 0.002 lies on
// the straight part of the sRGB curve: 0.002 * 12.92 * 255 is about 6.6, so 7. The last three
// cases cover clamping at both ends and NaN, which must become 0.
INSTANTIATE_TEST_SUITE_P(
    Frame, ColorEncoding,
    ::testing::Values(EncodingCase{0.5f, 188, 128},
                      EncodingCase{0.18f, 118, 46}, EncodingCase{0.002f, 7, 1},
                      EncodingCase{0.f, 0, 0}, EncodingCase{1.f, 255, 255},
                      EncodingCase{-0.5f, 0, 0}, EncodingCase{2.f, 255, 255},
                      EncodingCase{NAN, 0, 0}));

TEST_F(FrameChannels, FloatColorKeepsStoredValuesUnclamped)
{
  // Nine pixels are just enough to reach the second cell, so pixel 0 shows color0 and pixel 8
  // shows color1.
  ANARIFrame frame = colorFrame(9, 1, ANARI_FLOAT32_VEC4);
  setColor0(frame, 2.f, -1.f, 0.25f);
  const float color1[3] = {0.5f, 0.75f, 3.f};
  anariSetParameter(device, frame, "capture.color1", ANARI_FLOAT32_VEC3,
                    color1);
  const float alpha = 1.5f;
  anariSetParameter(device, frame, "capture.alpha", ANARI_FLOAT32, &alpha);
  anariCommitParameters(device, frame);
  using Rgba32f = std::array<float, 4>;
  const auto pixels =
      mapPixels<Rgba32f>(frame, "channel.color", 9, 1, ANARI_FLOAT32_VEC4);
  EXPECT_EQ(pixels[0], (Rgba32f{2.f, -1.f, 0.25f, 1.5f}));
  EXPECT_EQ(pixels[8], (Rgba32f{0.5f, 0.75f, 3.f, 1.5f}));
}

TEST_F(FrameChannels, DepthRampAcrossEveryRow)
{
  ANARIFrame frame = newFrame(4, 3);
  const ANARIDataType type = ANARI_FLOAT32;
  anariSetParameter(device, frame, "channel.depth", ANARI_DATA_TYPE, &type);
  anariCommitParameters(device, frame);
  const auto pixels =
      mapPixels<float>(frame, "channel.depth", 4, 3, ANARI_FLOAT32);
  // Depth is sampled at pixel centers, (x + 0.5) / width: for x = 0 that is 0.5 / 4 = 0.125. It
  // does not depend on y.
  const float expected[4] = {0.125f, 0.375f, 0.625f, 0.875f};
  for (uint32_t y = 0; y < 3; ++y) {
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(pixels[y * 4 + x], expected[x]) << x << "," << y;
  }

  const float nearDepth = 2.f, farDepth = 10.f;
  anariSetParameter(device, frame, "capture.depthNear", ANARI_FLOAT32,
                    &nearDepth);
  anariSetParameter(device, frame, "capture.depthFar", ANARI_FLOAT32,
                    &farDepth);
  anariCommitParameters(device, frame);
  const auto shifted =
      mapPixels<float>(frame, "channel.depth", 4, 3, ANARI_FLOAT32);
  // The ramp is scaled to near + t * (far - near): 2 + 0.125 * 8 = 3 at the first pixel and 2 +
  // 0.875 * 8 = 9 at element 11, the last pixel of the last row.
  EXPECT_EQ(shifted[0], 3.f);
  EXPECT_EQ(shifted[11], 9.f);
}

// A channel and type pair that has no pattern, with the bytes per pixel used to size the check.
// Color and depth appear here with types their patterns do not cover.
struct ZeroCase
{
  const char *channel;
  ANARIDataType type;
  size_t pixelSize;
};

// Without this, GoogleTest would print the raw bytes of the struct, including a pointer value that
// can change between runs.
void PrintTo(const ZeroCase &c, std::ostream *os)
{
  *os << c.channel << "_" << c.type;
}

class ZeroChannel : public FrameChannels,
                    public ::testing::WithParamInterface<ZeroCase>
{
};

TEST_P(ZeroChannel, AllBytesZero)
{
  const ZeroCase &c = GetParam();
  ANARIFrame frame = newFrame(4, 2);
  anariSetParameter(device, frame, c.channel, ANARI_DATA_TYPE, &c.type);
  anariCommitParameters(device, frame);
  uint32_t w = 0, h = 0;
  ANARIDataType t = ANARI_UNKNOWN;
  const auto *p = static_cast<const uint8_t *>(
      anariMapFrame(device, frame, c.channel, &w, &h, &t));
  // Fatal, since the vector below reads straight from this pointer.
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(t, c.type);
  // Covers the whole buffer: for the three-float normal that is 4 * 2 * 12 = 96 bytes.
  const std::vector<uint8_t> bytes(p, p + 4 * 2 * c.pixelSize);
  EXPECT_EQ(bytes, std::vector<uint8_t>(4 * 2 * c.pixelSize, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Frame, ZeroChannel,
    ::testing::Values(ZeroCase{"channel.normal", ANARI_FLOAT32_VEC3, 12},
                      ZeroCase{"channel.color", ANARI_FLOAT32, 4},
                      ZeroCase{"channel.depth", ANARI_FLOAT32_VEC2, 8},
                      ZeroCase{"channel.primitiveId", ANARI_UINT32, 4},
                      ZeroCase{"channel.custom", ANARI_UFIXED8_VEC4, 4}));

// A frame setup for which mapping "channel.color" must fail. When setSize is false, width and
// height are ignored and the frame gets no size.
struct NullCase
{
  const char *label;
  bool setSize;
  uint32_t width, height;
  const char *committedChannel;
};

void PrintTo(const NullCase &c, std::ostream *os)
{
  *os << c.label;
}

class NullMap : public FrameChannels,
                public ::testing::WithParamInterface<NullCase>
{
};

TEST_P(NullMap, GivesNullAndZeros)
{
  const NullCase &c = GetParam();
  ANARIFrame frame = c.setSize ? newFrame(c.width, c.height) : newFrame();
  const ANARIDataType type = ANARI_FLOAT32_VEC4;
  anariSetParameter(device, frame, c.committedChannel, ANARI_DATA_TYPE, &type);
  anariCommitParameters(device, frame);
  // Starting from nonzero values and a real type proves that a failed map resets the outputs
  // instead of leaving them untouched.
  uint32_t w = 7, h = 7;
  ANARIDataType t = ANARI_FLOAT32;
  EXPECT_EQ(anariMapFrame(device, frame, "channel.color", &w, &h, &t), nullptr);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(t, ANARI_UNKNOWN);
}

// In the first case another channel is committed, and in the last the name lacks its "channel."
// prefix; the others ask for the right channel but have a missing or empty size.
INSTANTIATE_TEST_SUITE_P(
    Frame, NullMap,
    ::testing::Values(NullCase{"notCommitted", true, 4, 4, "channel.depth"},
                      NullCase{"noSize", false, 0, 0, "channel.color"},
                      NullCase{"zeroWidth", true, 0, 4, "channel.color"},
                      NullCase{"zeroHeight", true, 4, 0, "channel.color"},
                      NullCase{"prefixOnly", true, 4, 4, "color"}));

// The first map already produced white pixels, so the second shows that a commit alone replaces
// them.
TEST_F(FrameChannels, CommitChangesTheNextMapWithoutRender)
{
  ANARIFrame frame = colorFrame(2, 2, ANARI_UFIXED8_VEC4);
  EXPECT_EQ(
      mapPixels<Rgba8>(frame, "channel.color", 2, 2, ANARI_UFIXED8_VEC4)[0],
      (Rgba8{255, 255, 255, 255}));
  setColor0(frame, 0.f, 1.f, 0.f);
  anariCommitParameters(device, frame);
  EXPECT_EQ(
      mapPixels<Rgba8>(frame, "channel.color", 2, 2, ANARI_UFIXED8_VEC4)[0],
      (Rgba8{0, 255, 0, 255}));
}

TEST_F(FrameChannels, UnsetParameterRestoresItsDefault)
{
  ANARIFrame frame = colorFrame(2, 2, ANARI_UFIXED8_VEC4);
  setColor0(frame, 0.f, 0.f, 1.f);
  anariCommitParameters(device, frame);
  // The blue was committed before, so white can only return if unsetting brings back the default.
  // Unsetting takes effect with the next commit.
  anariUnsetParameter(device, frame, "capture.color0");
  anariCommitParameters(device, frame);
  EXPECT_EQ(
      mapPixels<Rgba8>(frame, "channel.color", 2, 2, ANARI_UFIXED8_VEC4)[0],
      (Rgba8{255, 255, 255, 255}));
}

TEST_F(FrameChannels, WrongParameterTypeCountsAsAbsent)
{
  ANARIFrame frame = colorFrame(2, 2, ANARI_UFIXED8_VEC4);
  // Black differs from the white default, so a converted or misread value would be visible in the
  // first pixel.
  const double color[3] = {0.0, 0.0, 0.0};
  anariSetParameter(device, frame, "capture.color0", ANARI_FLOAT64_VEC3, color);
  anariCommitParameters(device, frame);
  EXPECT_EQ(
      mapPixels<Rgba8>(frame, "channel.color", 2, 2, ANARI_UFIXED8_VEC4)[0],
      (Rgba8{255, 255, 255, 255}));
}

TEST_F(FrameChannels, ChannelsMappedTogetherStayReadable)
{
  ANARIFrame frame = colorFrame(4, 1, ANARI_UFIXED8_VEC4);
  const ANARIDataType depthType = ANARI_FLOAT32;
  anariSetParameter(device, frame, "channel.depth", ANARI_DATA_TYPE,
                    &depthType);
  anariCommitParameters(device, frame);
  anariRenderFrame(device, frame);

  // Both maps write to the same variables, which hold the depth channel's shape afterwards; this
  // test checks just the pointers and pixels.
  uint32_t w, h;
  ANARIDataType t;
  const auto *color = static_cast<const uint8_t *>(
      anariMapFrame(device, frame, "channel.color", &w, &h, &t));
  const auto *depth = static_cast<const float *>(
      anariMapFrame(device, frame, "channel.depth", &w, &h, &t));
  ASSERT_NE(color, nullptr);
  ASSERT_NE(depth, nullptr);
  // The frame is 4 pixels wide, less than one cell, so its pixels are white. Reading color after
  // the depth map shows that the second map did not disturb the first.
  EXPECT_EQ(color[0], 255);
  EXPECT_EQ(color[3], 255);
  EXPECT_EQ(depth[0], 0.125f);
  anariUnmapFrame(device, frame, "channel.depth");
  EXPECT_EQ(color[1], 255); // unmapping one channel keeps the other
  anariUnmapFrame(device, frame, "channel.color");
}

} // namespace
} // namespace capture_testing
