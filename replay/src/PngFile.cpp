/*
 * Encodes a color channel as an 8-bit RGBA PNG with libpng, one row at a time. writeColorPng()
 * checks the type and size before it opens the file, then passes rows through convertRow() in
 * reverse order, since the channel starts at the bottom and PNG at the top. The file closes itself
 * on each return, while the libpng structures are destroyed by hand on each path.
 */
#include "PngFile.h"

#include "ValueDecoding.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace capture_replay {

namespace {

struct FileCloser
{
  void operator()(std::FILE *f) const { std::fclose(f); }
};

// The RGBA bytes of one row, from the channel's row `row`.
void convertRow(const void *pixels, uint32_t width, uint32_t row,
                ANARIDataType type, uint8_t *out)
{
  // Floats are scaled to bytes with rounding: 0.5 gives 127.5 and so 128. NaN becomes 0 first,
  // because clamp would pass it on and lround has no defined result for it. The 4ull keeps the
  // offset in 64 bits for large images.
  if (type == ANARI_FLOAT32_VEC4) {
    const float *in = static_cast<const float *>(pixels) + 4ull * width * row;
    for (uint64_t i = 0; i < 4ull * width; ++i) {
      const float v = std::isnan(in[i]) ? 0.0f : std::clamp(in[i], 0.0f, 1.0f);
      out[i] = static_cast<uint8_t>(std::lround(v * 255.0f));
    }
    return;
  }
  std::memcpy(out, static_cast<const uint8_t *>(pixels) + 4ull * width * row,
              4ull * width);
}

} // namespace

bool writeColorPng(const std::string &path, const void *pixels, uint32_t width,
                   uint32_t height, ANARIDataType type, std::string &error)
{
  if (type != ANARI_UFIXED8_RGBA_SRGB && type != ANARI_UFIXED8_VEC4 &&
      type != ANARI_FLOAT32_VEC4) {
    const char *name = typeNameOf(type);
    error = std::string("cannot write a color channel of type ") +
            (name ? name : std::to_string(type)) + " as PNG";
    return false;
  }
  if (pixels == nullptr || width == 0 || height == 0) {
    error = "the color channel is empty";
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    error = "cannot write '" + path + "'";
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    error = "cannot write '" + path + "': out of memory";
    return false;
  }
  // Made before setjmp, so that it exists when an error jumps back and is freed by the normal
  // return.
  std::vector<uint8_t> row(4ull * width);
  // libpng reports its errors by a long jump back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = "cannot write '" + path + "'";
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (type == ANARI_UFIXED8_RGBA_SRGB)
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    // With a height of 3 the channel rows go out as 2, 1, 0.
    convertRow(pixels, width, height - 1 - y, type, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes reach the disk here, where a failure can still be reported; the closer ignores
  // the result of fclose.
  if (std::fflush(file.get()) != 0 || std::ferror(file.get())) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

} // namespace capture_replay
