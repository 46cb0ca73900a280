/*
 * Encodes a color channel held in memory as PNG bytes through libpng and, if asked, writes them to
 * a file. The file path runs the in-memory encoder first, so the target is opened, and an older
 * file there truncated, only once the whole picture exists. The encoder refuses unusable types and
 * empty channels, then converts one row at a time while libpng's output is appended to the
 * caller's vector. A failure inside libpng comes back by a long jump and leaves the row loop as
 * false; the public functions turn that into a message.
 */
#include "capture_png/ColorPng.h"

#include "capture_text/TypeList.h"
#include "capture_text/ValueCodec.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace capture_png {

namespace {

// Entries that nothing here uses would otherwise draw warnings, hence maybe_unused.
#define CAPTURE_PNG_CODE(name, code, ...)                                      \
  [[maybe_unused]] constexpr uint32_t code_##name = code;
CAPTURE_TEXT_TYPE_LIST(CAPTURE_PNG_CODE)
#undef CAPTURE_PNG_CODE

struct FileCloser
{
  void operator()(std::FILE *f) const { std::fclose(f); }
};

// The RGBA bytes of one row, from the channel's row `row`.
void convertRow(const void *pixels, uint32_t width, uint32_t row, uint32_t type,
                uint8_t *out)
{
  if (type == code_ANARI_FLOAT32_VEC4) {
    // The 4ull keeps the offset in 64 bits: in 32 bits, 4 * 65536 * 16384 would wrap to 0.
    const float *in = static_cast<const float *>(pixels) + 4ull * width * row;
    for (uint64_t i = 0; i < 4ull * width; ++i) {
      // NaN is taken out first, since clamp would hand it on and lround has no defined result for
      // it. 0.5 becomes 127.5, which lround rounds to 128.
      const float v = std::isnan(in[i]) ? 0.0f : std::clamp(in[i], 0.0f, 1.0f);
      out[i] = static_cast<uint8_t>(std::lround(v * 255.0f));
    }
    return;
  }
  std::memcpy(out, static_cast<const uint8_t *>(pixels) + 4ull * width * row,
              4ull * width);
}

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
  auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
  // The flag carries the failure out of the handler, so the jump in png_error starts after the
  // caught exception is gone.
  bool grown = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc &) {
    grown = false;
  }
  // No exception may pass through libpng: it gives up by a long jump.
  if (!grown)
    png_error(png, "out of memory");
}

// Given a null flush function, libpng would use its default one, which takes the io pointer, here
// a vector, for a FILE.
void noFlush(png_structp) {}

std::string typeText(uint32_t type)
{
  const capture_text::TypeInfo *info = capture_text::typeOfCode(type);
  return info && info->code != 0 ? info->name : std::to_string(type);
}

// Runs libpng over the rows; false when it gave up (out of memory).
bool encodeRows(const void *pixels, uint32_t width, uint32_t height,
                uint32_t type, std::vector<uint8_t> &out)
{
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  // The row buffer, png and info have their values before setjmp and are not reassigned until
  // cleanup, so they are still valid after a jump back.
  std::vector<uint8_t> row(4ull * width);
  // libpng reports its errors by a long jump back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Has to come before png_write_info, which writes the mark out.
  if (type == code_ANARI_UFIXED8_RGBA_SRGB)
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    // With height 2, y = 0 reads the channel's row 1 and y = 1 reads row 0.
    convertRow(pixels, width, height - 1 - y, type, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

// convertRow copies whatever is not FLOAT32_VEC4 as 4 bytes per pixel, so a type added here must
// fit that or get a branch there.
bool isPngColorType(uint32_t type)
{
  return type == code_ANARI_UFIXED8_RGBA_SRGB ||
         type == code_ANARI_UFIXED8_VEC4 || type == code_ANARI_FLOAT32_VEC4;
}

bool encodeColorPng(const void *pixels, uint32_t width, uint32_t height,
                    uint32_t type, std::vector<uint8_t> &png,
                    std::string &error)
{
  png.clear();
  if (!isPngColorType(type)) {
    error =
        "cannot write a color channel of type " + typeText(type) + " as PNG";
    return false;
  }
  if (pixels == nullptr || width == 0 || height == 0) {
    error = "the color channel is empty";
    return false;
  }
  if (encodeRows(pixels, width, height, type, png))
    return true;
  // libpng may have given up midway, so the bytes already appended are dropped.
  png.clear();
  error = "out of memory";
  return false;
}

bool writeColorPng(const std::string &path, const void *pixels, uint32_t width,
                   uint32_t height, uint32_t type, std::string &error)
{
  std::vector<uint8_t> png;
  if (!encodeColorPng(pixels, width, height, type, png, error)) {
    // Only a failure of the encoding itself gets the path; a refused type or an empty channel
    // keeps its own message.
    if (isPngColorType(type) && pixels != nullptr && width != 0 && height != 0)
      error = "cannot write '" + path + "': " + error;
    return false;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  // fwrite may only have filled the buffer, so the flush brings out a write error while it can
  // still be reported.
  if (!file ||
      std::fwrite(png.data(), 1, png.size(), file.get()) != png.size() ||
      std::fflush(file.get()) != 0) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

} // namespace capture_png
