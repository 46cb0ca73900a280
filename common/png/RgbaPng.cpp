/*
 * Reads a PNG file into RGBA pixels and encodes such pixels back, both through libpng's png_image
 * interface. In each direction a guard releases what libpng attached to the png_image, whichever
 * return is taken.
 */
#include "capture_png/RgbaPng.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace capture_png {

namespace {

// Holds only a pointer, so the png_image must be declared before the guard to outlive it.
struct ImageRelease
{
  png_image *image;
  ~ImageRelease() { png_image_free(image); }
};

} // namespace

bool readPng(const std::string &path, RgbaImage &out, std::string &error)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  const ImageRelease release{&image};
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"),
                                              &std::fclose);
  if (!file) {
    error = "cannot read '" + path + "'";
    return false;
  }
  if (!png_image_begin_read_from_stdio(&image, file.get())) {
    error = "'" + path + "' is not a PNG file: " + image.message;
    return false;
  }
  // Must be set before the size is taken: both PNG_IMAGE_SIZE and the conversion follow it. A 3 x
  // 2 picture gives 24 bytes.
  image.format = PNG_FORMAT_RGBA;
  const size_t size = PNG_IMAGE_SIZE(image);
  // Filled apart from out, so the caller's picture is untouched on failure.
  RgbaImage read;
  read.width = image.width;
  read.height = image.height;
  try {
    read.pixels.resize(size);
  } catch (const std::bad_alloc &) {
    error = "'" + path + "' is too large a picture to read";
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, read.pixels.data(), 0, nullptr)) {
    error = "cannot read the picture '" + path + "': " + image.message;
    return false;
  }
  out = std::move(read);
  return true;
}

std::string encodePng(const RgbaImage &picture)
{
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGBA;
  const ImageRelease release{&image};
  png_alloc_size_t size = 0;
  // This pass only measures; the macro takes the address of image and size itself.
  if (!png_image_write_get_memory_size(image, size, 0, picture.pixels.data(), 0,
                                       nullptr))
    return {};
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0,
                                 picture.pixels.data(), 0, nullptr))
    return {};
  // size now holds the number of bytes written.
  bytes.resize(size);
  return bytes;
}

} // namespace capture_png
