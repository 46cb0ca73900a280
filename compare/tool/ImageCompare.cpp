/*
 * Compares the pictures that lie beside a pair of captures and turns a mismatch into one more
 * difference in the pair's result. compareImageFiles looks for and reads the files and hands
 * pictures of one size to compareImages for the per-pixel metrics; addImageDifference later puts
 * the filled ImageComparison into words. The metrics therefore mean something only where
 * sameSize() holds. A pair without a picture on either side does not differ.
 */
#include "ImageCompare.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>

namespace anari::velcomp::cli {

// Only the last extension is replaced: "a.b.capture" gives "a.b.png", and a name without an
// extension gets ".png" appended.
std::string pictureBeside(const std::string &capturePath)
{
  std::filesystem::path path(capturePath);
  return path.replace_extension(".png").string();
}

// The pictures must have equal sizes: both pointers advance together over expected's pixel count,
// four bytes a pixel, and actual's size is not checked here.
void compareImages(const RgbaImage &expected, const RgbaImage &actual,
                   const ImageOptions &options, ImageComparison &c)
{
  c.threshold = options.threshold;
  c.allowedFraction = options.fraction;
  c.pixels = uint64_t(expected.width) * expected.height;
  c.beyond = 0;
  c.largest = 0;
  c.largestX = c.largestY = c.largestChannel = 0;
  const uint8_t *e = expected.pixels.data();
  const uint8_t *a = actual.pixels.data();
  uint64_t squares = 0;
  size_t largestAt = 0;
  for (size_t p = 0; p < c.pixels; ++p, e += 4, a += 4) {
    uint32_t most = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = int(e[k]) - int(a[k]);
      squares += uint64_t(d * d);
      most = std::max<uint32_t>(most, uint32_t(d < 0 ? -d : d));
    }
    c.beyond += most > options.threshold;
    // The strict comparison keeps the first pixel in row order when several share the largest
    // difference.
    if (most > c.largest) {
      c.largest = most;
      largestAt = p;
    }
  }
  // Equal or empty pictures skip this, which keeps the position at zero and avoids dividing by a
  // zero width. With width 4, index 6 becomes x 2, y 1.
  if (c.largest > 0) {
    const uint8_t *pe = expected.pixels.data() + 4 * largestAt;
    const uint8_t *pa = actual.pixels.data() + 4 * largestAt;
    for (uint32_t k = 0; k < 4; ++k) {
      if (uint32_t(std::abs(int(pe[k]) - int(pa[k]))) == c.largest) {
        c.largestChannel = k;
        break;
      }
    }
    c.largestX = uint32_t(largestAt % expected.width);
    c.largestY = uint32_t(largestAt / expected.width);
  }
  // The mean is over four channels a pixel. One pixel with one channel off by 255 gives 65025 / 4
  // = 16256.25, a PSNR of about 6.0 dB.
  const double mse = c.pixels == 0 ? 0.0 : double(squares) / (4.0 * c.pixels);
  c.psnr = mse == 0 ? std::numeric_limits<double>::infinity()
                    : 10.0 * std::log10(255.0 * 255.0 / mse);
  // The allowed fraction itself still passes: at 0.01, 1 pixel of 100 is accepted and 2 differ.
  c.differs = c.fractionBeyond() > options.fraction;
}

bool compareImageFiles(const std::string &expectedPath,
                       const std::string &actualPath,
                       const ImageOptions &options, ImageComparison &out,
                       std::string &error)
{
  // Filled locally, so out keeps its old value when a picture cannot be read.
  ImageComparison c;
  c.compared = true;
  c.expectedPath = expectedPath;
  c.actualPath = actualPath;
  // Given an error code, exists() reports failure without throwing, so a path that cannot be
  // examined counts as missing.
  std::error_code ignored;
  c.inExpected = std::filesystem::exists(expectedPath, ignored);
  c.inActual = std::filesystem::exists(actualPath, ignored);
  RgbaImage expected, actual;
  if ((c.inExpected && !readPng(expectedPath, expected, error)) ||
      (c.inActual && !readPng(actualPath, actual, error)))
    return false;
  c.expectedWidth = expected.width;
  c.expectedHeight = expected.height;
  c.actualWidth = actual.width;
  c.actualHeight = actual.height;
  if (c.sameSize())
    compareImages(expected, actual, options, c);
  else
    c.differs = c.inExpected || c.inActual;
  out = std::move(c);
  return true;
}

const char *channelName(uint32_t channel)
{
  static const char *const names[] = {"red", "green", "blue", "alpha"};
  return channel < 4 ? names[channel] : "?";
}

namespace {

std::string sizeText(uint32_t width, uint32_t height)
{
  return std::to_string(width) + "x" + std::to_string(height);
}

std::string number(const char *format, double value)
{
  char text[32];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

} // namespace

void addImageDifference(const ImageComparison &c, size_t maxDifferences,
                        DiffResult &result)
{
  if (!c.differs || result.status == Outcome::Error)
    return;
  Difference d;
  d.path = "image";
  if (!c.inExpected || !c.inActual) {
    d.note = std::string("the picture is only beside the ") +
             (c.inExpected ? "expected" : "actual") + " capture";
  } else if (!c.sameSize()) {
    d.expected = sizeText(c.expectedWidth, c.expectedHeight);
    d.actual = sizeText(c.actualWidth, c.actualHeight);
  } else {
    d.note =
        number("%.3g", c.fractionBeyond()) +
        " of the pixels beyond threshold " + std::to_string(c.threshold) +
        " (" + std::to_string(c.beyond) + " of " + std::to_string(c.pixels) +
        ", allowed " + number("%.3g", c.allowedFraction) +
        "); largest channel difference " + std::to_string(c.largest) + " at (" +
        std::to_string(c.largestX) + ", " + std::to_string(c.largestY) +
        ") in " + channelName(c.largestChannel) + "; PSNR " +
        number("%.1f", c.psnr) + " dB";
  }
  // The limit bounds only the list; the total and the status change even when the list is full.
  if (result.differences.size() < maxDifferences)
    result.differences.push_back(std::move(d));
  ++result.total;
  result.status = Outcome::Differ;
}

} // namespace anari::velcomp::cli
