#pragma once

// The picture beside each capture (<stem>.png), compared pixel by pixel as
// image-regression tools do: a pixel is beyond the threshold when one of
// its channels differs by more than it, and the pictures differ when more
// than the allowed fraction of their pixels are.

#include <capture_png/RgbaPng.h>

#include <velcomp/DiffResult.h>

#include <cstdint>
#include <string>

namespace anari::velcomp::cli {

using capture_png::encodePng;
using capture_png::readPng;
using capture_png::RgbaImage;

struct ImageOptions
{
  bool compare{false};   // --images
  uint32_t threshold{0}; // --image-threshold, 0 to 255
  double fraction{0};    // --image-fraction, 0 to 1
};

struct ImageComparison
{
  bool compared{false}; // the pictures were looked for
  std::string expectedPath, actualPath;
  bool inExpected{false}, inActual{false}; // each picture exists
  uint32_t expectedWidth{0}, expectedHeight{0};
  uint32_t actualWidth{0}, actualHeight{0};
  // Of pictures of one size:
  uint64_t pixels{0};  // in each picture
  uint64_t beyond{0};  // pixels with a channel beyond the threshold
  uint32_t largest{0}; // the largest channel difference
  uint32_t largestX{0}, largestY{0}, largestChannel{0}; // where, 0 = red
  double psnr{0}; // over all channels; infinite for equal pictures
  bool differs{false};
  uint32_t threshold{0}; // the options compared with
  double allowedFraction{0};

  double fractionBeyond() const
  {
    return pixels == 0 ? 0.0 : double(beyond) / double(pixels);
  }
  bool sameSize() const
  {
    return inExpected && inActual && expectedWidth == actualWidth &&
           expectedHeight == actualHeight;
  }
};

// The picture of a capture: its path with ".png" in place of ".capture".
std::string pictureBeside(const std::string &capturePath);

// The metrics of two pictures of the same size (comparison.pixels and
// what follows it), and whether they differ under the options.
void compareImages(const RgbaImage &expected, const RgbaImage &actual,
                   const ImageOptions &options, ImageComparison &comparison);

// Reads and compares the pictures at the two paths; a missing picture on one
// side, or pictures of different sizes, differ. False with a message in
// error when a picture exists but cannot be read.
bool compareImageFiles(const std::string &expectedPath,
                       const std::string &actualPath,
                       const ImageOptions &options, ImageComparison &out,
                       std::string &error);

// Adds the difference of differing pictures to result, at the path "image",
// counted as any other difference.
void addImageDifference(const ImageComparison &comparison,
                        size_t maxDifferences, DiffResult &result);

// "red", "green", "blue" or "alpha".
const char *channelName(uint32_t channel);

} // namespace anari::velcomp::cli
