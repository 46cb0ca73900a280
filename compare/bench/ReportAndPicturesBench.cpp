// The HTML report beside the text report, and the comparison of two
// pictures beside a plain libpng decode of both, each pair in one run; the
// table at the end prints every ratio beside its target.
//
// The reports are of the 100,000-object scene (25,000 surfaces of four
// objects) against itself with 1% of the surfaces moved, run in process
// through the whole program: once with the default listing of 50
// differences, once with every difference listed. The pictures are two
// 3840x2160 RGBA PNG files that differ in a corner.

#include "BenchScenes.h"
#include "ImageCompare.h"
#include "RunVelcomp.h"
#include <capture_png/RgbaPng.h>

#include "RatioMain.h"

#include <png.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace anari::velcomp::cli;

// The directory made for the files, removed at the end.
fs::path madeDir;

struct Files
{
  fs::path dir, expected, actual, page, expectedPng, actualPng;

  static const Files &get()
  {
    static const Files files = [] {
      Files f;
      f.dir = fs::temp_directory_path() /
              ("velcomp-report-bench-" + std::to_string(::getpid()));
      fs::create_directories(f.dir);
      madeDir = f.dir;
      f.expected = f.dir / "e.capture";
      f.actual = f.dir / "a.capture";
      f.page = f.dir / "report.html";
      const auto order = velcomp_bench::identity(25000);
      std::ofstream(f.expected, std::ios::binary)
          << velcomp_bench::sceneText(order, [](size_t) { return 0.0; });
      std::ofstream(f.actual, std::ios::binary) << velcomp_bench::sceneText(
          order, [](size_t i) { return i % 100 == 7 ? 0.25 : 0.0; });

      RgbaImage picture;
      picture.width = 3840;
      picture.height = 2160;
      picture.pixels.resize(size_t(3840) * 2160 * 4);
      std::mt19937 random(5);
      for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
          uint8_t *p = &picture.pixels[(size_t(y) * picture.width + x) * 4];
          p[0] = uint8_t(x * 255 / picture.width);
          p[1] = uint8_t(y * 255 / picture.height);
          p[2] = uint8_t(((x / 64 + y / 64) % 2) * 160 + random() % 8);
          p[3] = 255;
        }
      }
      f.expectedPng = f.dir / "e.png";
      f.actualPng = f.dir / "a.png";
      std::ofstream(f.expectedPng, std::ios::binary) << encodePng(picture);
      for (uint32_t y = 0; y < 200; ++y) {
        for (uint32_t x = 0; x < 400; ++x)
          picture.pixels[(size_t(y) * picture.width + x) * 4] ^= 0x40;
      }
      std::ofstream(f.actualPng, std::ios::binary) << encodePng(picture);
      return f;
    }();
    return files;
  }
};

void report(benchmark::State &state, std::vector<std::string> options)
{
  const Files &f = Files::get();
  options.push_back(f.expected.string());
  options.push_back(f.actual.string());
  for (auto _ : state) {
    std::ostringstream out, err;
    if (runVelcomp(options, out, err) != 1)
      state.SkipWithError("velcomp did not find the differences");
    benchmark::DoNotOptimize(out.str().size());
  }
}

void Report_text(benchmark::State &state)
{
  report(state, {});
}
void Report_html(benchmark::State &state)
{
  report(state, {"--quiet", "--html", Files::get().page.string()});
}
void ReportAll_text(benchmark::State &state)
{
  report(state, {"--max-differences", "1000000"});
}
void ReportAll_html(benchmark::State &state)
{
  report(state, {"--quiet", "--max-differences", "1000000", "--html",
                 Files::get().page.string()});
}

// The reference: libpng's own reading of both files into RGBA memory.
void Pictures_decode(benchmark::State &state)
{
  const Files &f = Files::get();
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    for (const fs::path &path : {f.expectedPng, f.actualPng}) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_file(&image, path.c_str())) {
        state.SkipWithError("cannot read the picture");
        break;
      }
      image.format = PNG_FORMAT_RGBA;
      pixels.resize(PNG_IMAGE_SIZE(image));
      png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
      benchmark::DoNotOptimize(pixels.data());
    }
  }
}

void Pictures_compare(benchmark::State &state)
{
  const Files &f = Files::get();
  ImageOptions options;
  options.compare = true;
  for (auto _ : state) {
    ImageComparison c;
    std::string error;
    if (!compareImageFiles(f.expectedPng.string(), f.actualPng.string(),
                           options, c, error) ||
        !c.differs)
      state.SkipWithError("the pictures were not told apart");
    benchmark::DoNotOptimize(c.beyond);
  }
}

BENCHMARK(Report_text)->Unit(benchmark::kMillisecond);
BENCHMARK(Report_html)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportAll_text)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportAll_html)->Unit(benchmark::kMillisecond);
BENCHMARK(Pictures_decode)->Unit(benchmark::kMillisecond);
BENCHMARK(Pictures_compare)->Unit(benchmark::kMillisecond);

const capture_bench::Ratio ratios[] = {
    {"100k objects, 1% moved: HTML / text report", "Report_text", "Report_html",
     1.5},
    {"the same, every difference listed: HTML / text", "ReportAll_text",
     "ReportAll_html", 1.5},
    {"two 4K RGBA pictures: compare / libpng decode", "Pictures_decode",
     "Pictures_compare", 2},
};

} // namespace

int main(int argc, char **argv)
{
  const int code = capture_bench::runWithRatios(argc, argv, ratios);
  if (!madeDir.empty()) {
    std::error_code ignored;
    fs::remove_all(madeDir, ignored);
  }
  return code;
}
