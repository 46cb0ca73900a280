// Pictures beside the captures: the metrics on random pictures against a
// plain reference, the cases of missing and resized pictures, and --images
// through the whole program.

#include "ImageCompare.h"
#include "CliFixtures.h"
#include "RunVelcomp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

using namespace anari::velcomp::cli;
using velcomp_cli_test::baseCapture;
using velcomp_cli_test::replaced;
using velcomp_cli_test::ScratchDir;

namespace {

// Fills four bytes per pixel straight from the generator. The picture therefore depends on the
// seed and on every draw made before the call, so adding a draw earlier in a test changes all
// later pictures.
RgbaImage randomPicture(std::mt19937_64 &random, uint32_t w, uint32_t h)
{
  RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(size_t(w) * h * 4);
  for (uint8_t &b : image.pixels)
    b = uint8_t(random());
  return image;
}

// The picture with a few channels moved by random amounts.
RgbaImage changed(std::mt19937_64 &random, RgbaImage image)
{
  // Makes zero to five moves. With none the copy equals its source, which is how the caller
  // reaches its infinite PSNR branch.
  for (size_t n = random() % 6; n > 0; --n) {
    uint8_t &b = image.pixels[random() % image.pixels.size()];
    // The sum wraps modulo 256: 250 moved by 10 becomes 4, a difference of 246. Differences
    // therefore cover the full range of a channel, and a move by 0 changes nothing.
    b = uint8_t(b + random() % 256);
  }
  return image;
}

TEST(ImageCompare, MetricsAgreeWithAPlainReference)
{
  // A fixed seed keeps the 500 rounds the same on each run, so a failure can be repeated.
  std::mt19937_64 random(7);
  for (int i = 0; i < 500; ++i) {
    const uint32_t w = 1 + random() % 9, h = 1 + random() % 9;
    const RgbaImage e = randomPicture(random, w, h);
    const RgbaImage a = changed(random, e);
    ImageOptions options;
    options.threshold = uint32_t(random() % 64);
    // Yields 0, 0.1, 0.2 or 0.3. With 0, a single pixel beyond the threshold is enough to differ.
    options.fraction = (random() % 4) / 10.0;
    ImageComparison c;
    compareImages(e, a, options, c);

    uint64_t beyond = 0;
    int largest = 0;
    double squares = 0;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        bool over = false;
        for (uint32_t k = 0; k < 4; ++k) {
          const size_t at = (size_t(y) * w + x) * 4 + k;
          const int d = std::abs(int(e.pixels[at]) - int(a.pixels[at]));
          squares += double(d) * d;
          // A difference equal to the threshold is not over it. The flag collects all four
          // channels, so a pixel with several channels over still counts once.
          over = over || d > int(options.threshold);
          largest = std::max(largest, d);
        }
        beyond += over;
      }
    }
    EXPECT_EQ(c.pixels, uint64_t(w) * h);
    EXPECT_EQ(c.beyond, beyond);
    EXPECT_EQ(c.largest, uint32_t(largest));
    // The limit is strict as well: 1 pixel of 10 with a fraction of 0.1 does not differ.
    EXPECT_EQ(c.differs, double(beyond) / (w * h) > options.fraction);
    // Equal pictures have a squared error of zero, for which the logarithm formula below has no
    // finite value.
    if (largest == 0) {
      EXPECT_TRUE(std::isinf(c.psnr));
    } else {
      // The mean runs over channel values, alpha included, not over pixels. One pixel with one
      // channel off by 255 has a mean of 65025 / 4 and so a PSNR of about 6.02 dB.
      EXPECT_NEAR(c.psnr,
                  10 * std::log10(255.0 * 255 / (squares / (4.0 * w * h))),
                  1e-9);
      // The place named holds the largest difference.
      const size_t at =
          (size_t(c.largestY) * w + c.largestX) * 4 + c.largestChannel;
      // Looks up the difference at the reported place instead of comparing coordinates, because
      // several channels can share the largest difference.
      EXPECT_EQ(std::abs(int(e.pixels[at]) - int(a.pixels[at])), largest);
    }
  }
}

void writeBytes(const std::string &path, const std::string &bytes)
{
  // Binary mode keeps line end bytes inside a PNG unchanged. The temporary stream closes at the
  // end of the statement, so the file can be read right after the call.
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ImageCompare, PicturesReadBackAsWritten)
{
  ScratchDir dir("velcomp_png_round_trip");
  std::mt19937_64 random(3);
  const RgbaImage picture = randomPicture(random, 13, 7);
  const std::string path = (dir.path() / "p.png").string();
  writeBytes(path, encodePng(picture));
  RgbaImage read;
  std::string error;
  ASSERT_TRUE(readPng(path, read, error)) << error;
  EXPECT_EQ(read.width, 13u);
  EXPECT_EQ(read.height, 7u);
  EXPECT_EQ(read.pixels, picture.pixels);

  // These bytes begin with the PNG signature, so checking the signature alone would not refuse
  // them.
  writeBytes(path, "\x89PNG\r\n\x1a\n garbage");
  EXPECT_FALSE(readPng(path, read, error));
  EXPECT_NE(error.find("p.png"), std::string::npos) << error;
}

// Both captures have the same contents, so only the pictures beside them can decide a result.
// Members are initialised in the order declared: dir must precede the paths, and random must
// precede picture.
class ImagesOption : public ::testing::Test
{
protected:
  ScratchDir dir{"velcomp_images"};
  std::string expected = dir.write("e/a.capture", baseCapture);
  std::string actual = dir.write("f/a.capture", baseCapture);
  std::mt19937_64 random{11};
  RgbaImage picture = randomPicture(random, 8, 6);

  void writePicture(const char *dirName, const RgbaImage &image)
  {
    writeBytes((dir.path() / dirName / "a.png").string(), encodePng(image));
  }
  int run(const std::vector<std::string> &options, std::string &out,
          std::string &err)
  {
    std::vector<std::string> args = options;
    args.push_back(expected);
    args.push_back(actual);
    std::ostringstream o, e;
    const int code = runVelcomp(args, o, e);
    out = o.str();
    err = e.str();
    return code;
  }
};

TEST_F(ImagesOption, ComparesThePictureBesideEachCapture)
{
  RgbaImage moved = picture;
  // Byte 37 is channel 1, green, of pixel 9, which lies at (1, 1) in a picture 8 wide. Flipping
  // bit 0x10 moves the value by exactly 16 up or down and cannot wrap.
  moved.pixels[4 * 9 + 1] = uint8_t(moved.pixels[4 * 9 + 1] ^ 0x10);
  RgbaImage small = picture;
  small.width = 4;
  small.pixels.resize(4 * 6 * 4);
  // One moved pixel of 48 is 0.0208 of the picture, below the allowed 0.05. Its difference of 16
  // is not beyond a threshold of 16.
  struct
  {
    const char *what;
    std::vector<std::string> options;
    const RgbaImage *expected, *actual;
    int code;
    std::string line; // of the report, at the path image
  } cases[] = {
      {"equal", {"--images"}, &picture, &picture, 0, ""},
      {"one channel moved",
       {"--images"},
       &picture,
       &moved,
       1,
       "image: 0.0208 of the pixels beyond threshold 0 (1 of 48, allowed 0); "
       "largest channel difference 16 at (1, 1) in green; PSNR"},
      {"within the threshold",
       {"--images", "--image-threshold", "16"},
       &picture,
       &moved,
       0,
       ""},
      {"within the fraction",
       {"--images", "--image-fraction=0.05"},
       &picture,
       &moved,
       0,
       ""},
      {"without --images", {}, &picture, &moved, 0, ""},
      {"resized",
       {"--images"},
       &picture,
       &small,
       1,
       "image: expected 8x6, got 4x6"},
      {"only expected",
       {"--images"},
       &picture,
       nullptr,
       1,
       "image: the picture is only beside the expected capture"},
      {"only actual",
       {"--images"},
       nullptr,
       &picture,
       1,
       "image: the picture is only beside the actual capture"},
      {"neither", {"--images"}, nullptr, nullptr, 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Pictures left by the previous case would spoil those with a null pointer, which rely on the
    // file being absent. Removing a file that does not exist is no error.
    std::filesystem::remove(dir.path() / "e" / "a.png");
    std::filesystem::remove(dir.path() / "f" / "a.png");
    if (c.expected)
      writePicture("e", *c.expected);
    if (c.actual)
      writePicture("f", *c.actual);
    std::string out, err;
    EXPECT_EQ(run(c.options, out, err), c.code) << err;
    if (c.code == 0) {
      EXPECT_EQ(out, "the captures match\n");
      continue;
    }
    // Compares only the start of the output, since the line for a moved channel stops before the
    // PSNR value.
    EXPECT_EQ(out.compare(0, c.line.size(), c.line), 0) << out;
    EXPECT_NE(out.find("\n1 difference\n"), std::string::npos) << out;
  }
}

TEST_F(ImagesOption, MetricsInJsonAndTheUnreadableIsAnError)
{
  RgbaImage moved = picture;
  // Byte 2 is the blue channel of pixel 0. The sum may wrap, giving a difference of 100 or 156 but
  // never 0, so no check below names the amount.
  moved.pixels[2] = uint8_t(moved.pixels[2] + 100);
  writePicture("e", picture);
  writePicture("f", moved);
  std::string out, err;
  ASSERT_EQ(run({"--images", "--format", "json"}, out, err), 1) << err;
  const nlohmann::json doc = nlohmann::json::parse(out);
  EXPECT_EQ(doc["image"]["pixelsBeyondThreshold"], 1);
  EXPECT_EQ(doc["image"]["largestDifference"]["channel"], "blue");
  EXPECT_EQ(doc["image"]["largestDifference"]["x"], 0);
  EXPECT_TRUE(doc["image"]["psnr"].is_number());
  EXPECT_EQ(doc["options"]["images"]["threshold"], 0);
  EXPECT_EQ(doc["differences"].back()["path"], "image");

  writeBytes((dir.path() / "f" / "a.png").string(), "not a picture");
  // An unreadable picture gives exit code 2, apart from the 1 of pictures that differ.
  EXPECT_EQ(run({"--images"}, out, err), 2);
  EXPECT_NE(err.find("is not a PNG file"), std::string::npos) << err;

  // The values lie just outside what is accepted. NaN needs its own case because it compares false
  // with both bounds. The options are refused even though --images is not given.
  for (const std::vector<std::string> &bad :
       {std::vector<std::string>{"--image-threshold", "256"},
        {"--image-threshold", "-1"},
        {"--image-fraction", "1.5"},
        {"--image-fraction", "nan"}}) {
    EXPECT_EQ(run(bad, out, err), 2);
    EXPECT_EQ(err,
              "velcomp: invalid value '" + bad[1] + "' for " + bad[0] + "\n");
  }
}

} // namespace
