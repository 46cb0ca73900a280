// capture-replay run in-process on the capture format's reference example:
// its replay onto the capture device gives the same capture, and damaged
// captures end in a clear message and exit code 2.

#include "RunReplay.h"
#include "ScratchDir.h"
#include "TriangleExample.h"
#include "velcomp/Compare.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using capture_testing::triangleExampleBlob;
using capture_testing::triangleExampleCapture;
using capture_testing::triangleExamplePoints;

using capture_testing::writeFile;

// The length is passed explicitly because the float data holds zero bytes. sizeof gives the whole
// array, 36 bytes, which is the size the short-blob case below expects in its message.
std::string pointBytes()
{
  return std::string(reinterpret_cast<const char *>(triangleExamplePoints),
                     sizeof(triangleExamplePoints));
}

// Replaces the first `from` in `text` by `to`.
std::string replaced(std::string text, const std::string &from,
                     const std::string &to)
{
  const size_t at = text.find(from);
  // A text that is not found fails the test but does not stop it, since an ASSERT cannot be used
  // in a function that returns a value. The text then comes back unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  // std::string::replace throws for a position past the end, so npos must not reach it.
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// Every test gets its own scratch directory: "in" holds the capture and its blobs, "out" receives
// what the capture device writes. The members are public because the BadInput functions reach them
// through a Replay reference, which a derived test class could not do with protected members.
class Replay : public ::testing::Test
{
public:
  void SetUp() override
  {
    fs::create_directories(dir / "in" / "blobs");
    // The variable belongs to the whole process and tells the capture device where to write. It
    // has to be set before a replay runs, and replayedCapture() looks in the same directory.
    setenv("ANARI_CAPTURE_DIR", (dir / "out").c_str(), 1);
  }

  void TearDown() override { unsetenv("ANARI_CAPTURE_DIR"); }

  // The reference example, optionally changed, with its blob file.
  fs::path writeCapture(const std::string &text = triangleExampleCapture,
                        const std::string &blob = pointBytes())
  {
    // The file keeps the example's blob name whatever bytes are passed, which lets a test put
    // content under a name that does not match it. Calling this again overwrites both files and so
    // restores a blob that was changed or removed before.
    writeFile(dir / "in" / "blobs" /
                  (std::string(triangleExampleBlob) + ".bin"),
              blob);
    const fs::path path = dir / "in" / "frame0000_render0000.capture";
    writeFile(path, text);
    return path;
  }

  // Runs the tool in this process and returns its exit code. Both streams are emptied first, so
  // err holds the messages of the latest run only; a test that needs them after another run has to
  // copy them.
  int run(std::vector<std::string> args)
  {
    out.str("");
    err.str("");
    return capture_replay::runReplayTool(args, out, err);
  }

  // The capture of the first render of the first frame. Further renders count up in the last
  // number of the name.
  fs::path replayedCapture() const
  {
    return dir / "out" / "frame0000_render0000.capture";
  }

  // Must stay declared before dir: members are initialized in declaration order, and dir takes its
  // path from this one.
  capture_testing::ScratchDir scratch{"capture-replay-test"};
  fs::path dir = scratch.path();
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(Replay, ReferenceExampleComesBackEqual)
{
  const fs::path capture = writeCapture();
  // Both ways of passing arrays have to reproduce the same capture, so the replay runs once
  // without and once with --managed-arrays.
  for (const bool managed : {false, true}) {
    std::vector<std::string> args = {"--library", "capture", capture.string()};
    if (managed)
      args.insert(args.begin(), "--managed-arrays");
    ASSERT_EQ(run(args), 0) << err.str();
    anari::velcomp::DiffOptions options;
    // The comparison is made with compareCalls off, in both passes.
    options.compareCalls = false;
    const anari::velcomp::DiffResult result = anari::velcomp::diffCaptureFiles(
        capture.string(), replayedCapture().string(), options);
    EXPECT_EQ(result.status, anari::velcomp::Outcome::Match)
        << (managed ? "managed: " : "") << result.error << result.report();
    // Without this, the second pass could compare against the file that the first one left, and
    // match even if it wrote nothing.
    fs::remove_all(dir / "out");
  }
}

TEST_F(Replay, RendersAsOftenAsAsked)
{
  ASSERT_EQ(
      run({"--library", "capture", "--renders", "3", writeCapture().string()}),
      0)
      << err.str();
  // Renders are numbered from 0, so three of them end at render0002; a render0003 would be one too
  // many.
  EXPECT_TRUE(fs::exists(dir / "out" / "frame0000_render0002.capture"));
  EXPECT_FALSE(fs::exists(dir / "out" / "frame0000_render0003.capture"));
}

// The capture's one warning (the mapped array) is reported by the device
// again; --strict turns that into exit code 1.
TEST_F(Replay, StrictFailsOnWhatTheDeviceReports)
{
  // The same capture replays with exit code 0 without --strict, as the first test shows, so the 1
  // here comes from the option. Code 2 is kept for errors that end the replay.
  const fs::path capture = writeCapture();
  EXPECT_EQ(run({"--library", "capture", "--strict", capture.string()}), 1);
  EXPECT_NE(err.str().find("array1d@2: array is still mapped at render time"),
            std::string::npos)
      << err.str();
}

// Two objects with the same unknown parameter: the device warns for each,
// the replay tells it once.
TEST_F(Replay, DeviceWarningsOncePerKind)
{
  // The first insertion puts the parameter ahead of the color line, the second one behind the
  // camera's aspect line, so it lands on two objects.
  std::string text = replaced(triangleExampleCapture,
                              "  color ANARI_FLOAT32_VEC3 (0.8, 0.8, 0.8)\n",
                              "  bogus ANARI_FLOAT32 1\n"
                              "  color ANARI_FLOAT32_VEC3 (0.8, 0.8, 0.8)\n");
  text = replaced(text, "  aspect ANARI_FLOAT32 2\n",
                  "  aspect ANARI_FLOAT32 2\n  bogus ANARI_FLOAT32 1\n");
  EXPECT_EQ(run({"--library", "capture", writeCapture(text).string()}), 0)
      << err.str();
  const std::string messages = err.str();
  const size_t first = messages.find("unknown parameter \"bogus\"");
  ASSERT_NE(first, std::string::npos) << messages;
  // Searching from one past the first hit finds a second report of the same parameter, if there is
  // one.
  EXPECT_EQ(messages.find("unknown parameter \"bogus\"", first + 1),
            std::string::npos)
      << messages;
}

TEST_F(Replay, OpaqueValuesAreSkippedOncePerKind)
{
  const std::string text =
      replaced(triangleExampleCapture, "  aspect ANARI_FLOAT32 2\n",
               "  aspect ANARI_FLOAT32 2\n  cb ANARI_STATUS_CALLBACK <opaque>\n"
               "  p ANARI_VOID_POINTER <opaque>\n"
               "  q ANARI_VOID_POINTER <opaque>\n");
  const fs::path capture = writeCapture(text);
  EXPECT_EQ(run({"--library", "capture", capture.string()}), 0) << err.str();
  const std::string messages = err.str();
  EXPECT_NE(messages.find("skipped a pointer value (first at camera@0.p)"),
            std::string::npos)
      << messages;
  EXPECT_EQ(messages.find("camera@0.q"), std::string::npos) << messages;
  EXPECT_NE(messages.find("skipped a callback or function pointer"),
            std::string::npos)
      << messages;
  // Skipped values leave the exit code at 0 in the run above; with --strict the same capture gives
  // 1.
  EXPECT_EQ(run({"--library", "capture", "--strict", capture.string()}), 1);
}

// The RGBA bytes of a PNG file, top row first; empty when it cannot be read.
std::vector<uint8_t> readPng(const fs::path &path, uint32_t &width,
                             uint32_t &height)
{
  // libpng's simplified interface needs the version set and the rest zeroed before reading begins.
  // On failure width and height are left alone, so callers that start them at 0 fail their size
  // check before they index the empty result.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return {};
  // Set after the header has been read, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which computes the buffer size from it. libpng then converts to four 8-bit
  // channels, whatever the file stores.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, top row first, so pixel (x, row) starts at (row *
  // width + x) * 4.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    return {};
  width = image.width;
  height = image.height;
  return pixels;
}

// A 3 x 2 checkerboard of one-pixel cells: the channel's row 0 is the
// bottom of the image, so it is the PNG's last row; float colors are clamped.
TEST_F(Replay, PngOfAFloatColorChannel)
{
  std::string text =
      replaced(triangleExampleCapture,
               "  channel.color ANARI_DATA_TYPE ANARI_UFIXED8_RGBA_SRGB\n",
               "  capture.alpha ANARI_FLOAT32 0.25\n"
               "  capture.cellSize ANARI_UINT32 1\n"
               "  capture.color0 ANARI_FLOAT32_VEC3 (2, 0.5, -1)\n"
               "  capture.color1 ANARI_FLOAT32_VEC3 (0, 0, 1)\n"
               "  channel.color ANARI_DATA_TYPE ANARI_FLOAT32_VEC4\n");
  // With an even number of rows, an image written upside down would swap the two colors in every
  // column, so the test notices a missing flip.
  text = replaced(text, "(640, 320)", "(3, 2)");
  const fs::path png = dir / "color.png";
  ASSERT_EQ(run({"--library", "capture", "--png", png.string(),
                 writeCapture(text).string()}),
            0)
      << err.str();
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> pixels = readPng(png, width, height);
  ASSERT_EQ(width, 3u);
  ASSERT_EQ(height, 2u);
  // Expected bytes are the components clamped to 0..1, times 255, rounded: 2 gives 255, 0.5 gives
  // 127.5 and so 128, -1 gives 0, and the alpha of 0.25 gives 63.75 and so 64. The 128 also shows
  // that float colors get no sRGB encoding, which would make 0.5 about 188.
  const std::vector<uint8_t> even = {255, 128, 0, 64}, odd = {0, 0, 255, 64};
  for (uint32_t row = 0; row < 2; ++row) {
    // PNG row 0 is channel row 1, so its first pixel has x + y = 1 and the odd color.
    const uint32_t y = 1 - row; // the channel's row
    for (uint32_t x = 0; x < 3; ++x) {
      // Takes the four bytes of one pixel; for row 1, x 2 these are bytes 20 to 23, the last of
      // the 24.
      const std::vector<uint8_t> got(pixels.begin() + (row * 3 + x) * 4,
                                     pixels.begin() + (row * 3 + x) * 4 + 4);
      EXPECT_EQ(got, (x + y) % 2 == 0 ? even : odd) << x << ", " << y;
    }
  }
}

TEST_F(Replay, PngOfTheDefaultSrgbChannel)
{
  const fs::path png = dir / "color.png";
  ASSERT_EQ(run({"--library", "capture", "--png", png.string(),
                 writeCapture().string()}),
            0)
      << err.str();
  uint32_t width = 0, height = 0;
  const std::vector<uint8_t> pixels = readPng(png, width, height);
  // These have to be fatal checks: the offsets below assume 640 x 320 pixels and would reach
  // outside a smaller buffer.
  ASSERT_EQ(width, 640u);
  ASSERT_EQ(height, 320u);
  // White cells of 8 pixels from the channel's bottom left corner, which is
  // the PNG's row 319.
  const size_t bottomLeft = 319ull * 640 * 4;
  EXPECT_EQ(pixels[bottomLeft], 255);
  // Pixels 0 to 7 of the row belong to the white cell, so pixel 8 is the first of the next cell,
  // where red is 0.
  EXPECT_EQ(pixels[bottomLeft + 8 * 4], 0);
  EXPECT_EQ(pixels[bottomLeft + 3], 255);
}

// A device that refuses to create an object ends the replay with a message
// naming the object. The stand-in's probe device refuses geometries of
// subtype "throw"; on an installed SDK it is not there.
TEST_F(Replay, ObjectTheDeviceRefusesIsAnError)
{
  // Loaded only to learn whether the device exists, then unloaded again; the replay loads the
  // library for itself by name.
  ANARILibrary probe = anariLoadLibrary("standin_probe", nullptr, nullptr);
  if (probe == nullptr)
    GTEST_SKIP() << "no stand-in probe device";
  anariUnloadLibrary(probe);
  const std::string text =
      replaced(triangleExampleCapture, "geometry@0 \"triangle\" {",
               "geometry@0 \"throw\" {");
  EXPECT_EQ(run({"--library", "standin_probe", writeCapture(text).string()}),
            2);
  EXPECT_NE(err.str().find("the device did not create geometry@0 \"throw\""),
            std::string::npos)
      << err.str();
}

// The device's extension list is a setting of the capture device: a
// rendering device that does not declare it is not asked to take it, and
// --strict does not count it as skipped.
TEST_F(Replay, StrictPassesOnADeviceWithoutCaptureSettings)
{
  ANARILibrary probe = anariLoadLibrary("standin_probe", nullptr, nullptr);
  if (probe == nullptr)
    GTEST_SKIP() << "no stand-in probe device";
  anariUnloadLibrary(probe);
  // On the capture device the same capture gives 1 under --strict because of its mapped array. A 0
  // here means that nothing was reported or skipped that --strict counts.
  EXPECT_EQ(
      run({"--library", "standin_probe", "--strict", writeCapture().string()}),
      0)
      << err.str();
  EXPECT_EQ(err.str().find("extensions"), std::string::npos) << err.str();
}

// The triangle's array of surfaces as the device never writes it.
std::string objectArrayAsBlob()
{
  // The blob name is 16 hexadecimal digits and no file of that name is written. The expected
  // message is about the object array, so the refusal must not depend on finding the blob.
  return replaced(triangleExampleCapture, "  data [\n    surface@0\n  ]",
                  "  count 1\n  blob 0123456789abcdef");
}

// One way to spoil the input and the message it must lead to.
struct BadInput
{
  const char *name;
  // Writes the files and returns the arguments. It is a function, not a ready list, because the
  // cases share the same file names and each must write its own just before its run.
  std::function<std::vector<std::string>(Replay &)> setUp;
  const char *message;     // expected in standard error
  bool afterRender{false}; // the scene was built and rendered before the error
};

TEST_F(Replay, BadInputEndsInExitCodeTwo)
{
  const std::string blob = std::string(triangleExampleBlob);
  const BadInput cases[] = {
      {"not a capture",
       [](Replay &r) {
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture("\x01garbage\n}\n").string()};
       },
       "not a capture: the first line is not 'anari-capture <version>'"},
      {"missing capture",
       [](Replay &r) {
         return std::vector<std::string>{"--library", "capture",
                                         (r.dir / "nothing.capture").string()};
       },
       "cannot read '"},
      {"missing blob",
       [&](Replay &r) {
         const fs::path c = r.writeCapture();
         // The capture itself stays valid; only the blob it refers to is gone.
         fs::remove(r.dir / "in" / "blobs" / (blob + ".bin"));
         return std::vector<std::string>{"--library", "capture", c.string()};
       },
       "array1d@2: the blob file '"},
      {"blob of another content",
       [](Replay &r) {
         // One byte differs and the length stays 36, so the size check passes and only the
         // comparison of content and name can refuse the blob.
         std::string bytes = pointBytes();
         bytes[4] = 1;
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(triangleExampleCapture, bytes).string()};
       },
       "does not match its name"},
      {"short blob",
       [](Replay &r) {
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(triangleExampleCapture, "abcd").string()};
       },
       "has 4 bytes, not the 36 its array needs"},
      {"blob name that leaves the blob directory",
       [&](Replay &r) {
         // Seen from in/blobs, this path leads back to the directory of the capture. The message
         // names a place in the capture text, so the name is refused for its form.
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(replaced(triangleExampleCapture, "blob " + blob,
                                     "blob ../../in/frame0000_render0000"))
                 .string()};
       },
       "line 81: '../../in/frame0000_render0000' is not a blob name"},
      {"dangling reference",
       [](Replay &r) {
         // The reference is well formed, so the value itself is accepted; the error appears when
         // the object is looked up, and names the parameter that holds the reference.
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(replaced(triangleExampleCapture,
                                     "material ANARI_MATERIAL material@0",
                                     "material ANARI_MATERIAL material@7"))
                 .string()};
       },
       "surface@0.material: the object 'material@7' is not in the capture"},
      {"value that does not fit its type",
       [](Replay &r) {
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(replaced(triangleExampleCapture,
                                     "aspect ANARI_FLOAT32 2",
                                     "aspect ANARI_FLOAT32 (2, 3)"))
                 .string()};
       },
       "line 35: '(2, 3)' is not a value of type ANARI_FLOAT32"},
      {"array element that does not fit its type",
       [](Replay &r) {
         // 4294967296 is 2^32, one more than a 32-bit unsigned component can hold. It has to be
         // refused, not wrapped to 0.
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(replaced(triangleExampleCapture, "(0, 1, 2)",
                                     "(0, 1, 4294967296)"))
                 .string()};
       },
       "line 71: '(0, 1, 4294967296)' is not a value of type "
       "ANARI_UINT32_VEC3"},
      {"library that does not load",
       [](Replay &r) {
         return std::vector<std::string>{"--library", "no_such_library",
                                         r.writeCapture().string()};
       },
       "cannot load the ANARI library 'no_such_library'"},
      {"color channel without a PNG form",
       [](Replay &r) {
         // The channel type is valid for a capture but has no PNG form, which shows only when the
         // image is written. That is why this case sets afterRender.
         return std::vector<std::string>{
             "--library", "capture", "--png", (r.dir / "x.png").string(),
             r.writeCapture(replaced(triangleExampleCapture,
                                     "ANARI_DATA_TYPE ANARI_UFIXED8_RGBA_SRGB",
                                     "ANARI_DATA_TYPE ANARI_FLOAT32"))
                 .string()};
       },
       "cannot write a color channel of type ANARI_FLOAT32 as PNG", true},
      {"PNG path in a missing directory",
       [](Replay &r) {
         return std::vector<std::string>{
             "--library", "capture", "--png",
             (r.dir / "no" / "such" / "x.png").string(),
             r.writeCapture().string()};
       },
       "cannot write '", true},
      {"object array stored as a blob",
       [](Replay &r) {
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(objectArrayAsBlob()).string()};
       },
       "an object array is never stored as a blob"},
      {"object array stored as a blob, emitted as C",
       [](Replay &r) {
         // The same damaged capture through the other output path: emitting C has to refuse it
         // with the same message as replaying.
         return std::vector<std::string>{
             "--emit-c", (r.dir / "emitted").string(),
             r.writeCapture(objectArrayAsBlob()).string()};
       },
       "an object array is never stored as a blob"},
      {"bad render count",
       [](Replay &r) {
         return std::vector<std::string>{"--renders", "-1",
                                         r.writeCapture().string()};
       },
       "--renders needs a count, not '-1'"},
  };
  for (const BadInput &c : cases) {
    // Clears what an earlier case may have rendered; otherwise its capture would fail the check at
    // the end of a later case.
    fs::remove_all(dir / "out");
    const std::vector<std::string> args = c.setUp(*this);
    EXPECT_EQ(run(args), 2) << c.name << ": " << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos)
        << c.name << ": " << err.str();
    // Bad input is found before a device sees any of it.
    if (!c.afterRender) {
      // Cases with afterRender are left out because their scene has been rendered, so a capture
      // may rightly exist by then.
      EXPECT_FALSE(fs::exists(replayedCapture())) << c.name;
    }
  }
}

} // namespace

// --emit-c fills its directory without ever writing through a link planted
// there: whatever stands at an output name that is not a file is an error,
// and the files outside stay as they were.
TEST_F(Replay, EmittingWritesNothingThroughWhatStandsInTheWay)
{
  // The capture is valid and shared by all cases, so an exit code of 2 can only come from what was
  // planted in the output directory.
  const fs::path capture = writeCapture();
  const fs::path outside = dir / "outside";
  const std::string blobFile = std::string(triangleExampleBlob) + ".bin";
  const struct
  {
    const char *name;
    // Receives the fresh, empty output directory and puts the obstacle in it before the tool runs.
    std::function<void(const fs::path &out)> plant;
    const char *message;
  } cases[] = {
      {"link at the program",
       [&](const fs::path &out) {
         fs::create_symlink(outside / "victim", out / "scene.c");
       },
       "scene.c' is a symbolic link, not a file"},
      {"link at a blob file",
       [&](const fs::path &out) {
         // The blob directory is a real one here, so the link is met only at the name of the file
         // inside it.
         fs::create_directories(out / "blobs");
         fs::create_symlink(outside / "victim", out / "blobs" / blobFile);
       },
       ".bin' is a symbolic link, not a file"},
      {"link at the blob directory",
       [&](const fs::path &out) {
         // Writing through this link would add a new file to "outside" without touching the
         // victim, which is why the directory's listing is checked as well as the victim's text.
         fs::create_directory_symlink(outside, out / "blobs");
       },
       "blobs' is a symbolic link, not a directory"},
      {"directory at the program",
       [&](const fs::path &out) { fs::create_directories(out / "scene.c"); },
       "scene.c' is a directory, not a file"},
      {"pipe at the program",
       [&](const fs::path &out) {
         // Opening a pipe for writing blocks until something reads from it, so a tool that opened
         // the name without looking at its type first would hang here. A failed ASSERT leaves only
         // this function, not the test.
         ASSERT_EQ(mkfifo((out / "scene.c").c_str(), 0600), 0);
       },
       "scene.c' is a pipe, not a file"},
  };
  for (const auto &c : cases) {
    fs::remove_all(outside);
    fs::create_directories(outside);
    writeFile(outside / "victim", "untouched");
    const fs::path out = dir / "emitted";
    // remove_all deletes a symbolic link itself and does not follow it, so clearing the previous
    // case's links leaves "outside" alone.
    fs::remove_all(out);
    fs::create_directories(out);
    c.plant(out);
    EXPECT_EQ(run({"--emit-c", out.string(), capture.string()}), 2) << c.name;
    EXPECT_NE(err.str().find(c.message), std::string::npos)
        << c.name << ": " << err.str();
    std::vector<fs::path> left;
    for (const auto &entry : fs::directory_iterator(outside))
      left.push_back(entry.path().filename());
    // Finds files that were added, removed or renamed outside; the text comparison after it finds
    // a victim that was overwritten in place.
    EXPECT_EQ(left, std::vector<fs::path>{"victim"}) << c.name;
    std::ifstream victim(outside / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}),
              "untouched")
        << c.name;
    // No temporary file is left behind.
    for (const auto &entry : fs::recursive_directory_iterator(out)) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp"),
                std::string::npos)
          << c.name << ": " << entry.path();
    }
  }
}

// A directory emitted into before is filled again: its files are replaced.
TEST_F(Replay, EmittingReplacesTheFilesOfAnEarlierRun)
{
  const fs::path capture = writeCapture();
  const fs::path out = dir / "emitted";
  const fs::path blob =
      out / "blobs" / (std::string(triangleExampleBlob) + ".bin");
  // Stands in for an earlier run: both output names already exist as regular files, which, unlike
  // links, directories and pipes, may be replaced.
  fs::create_directories(out / "blobs");
  writeFile(out / "scene.c", "stale");
  writeFile(blob, "stale");
  ASSERT_EQ(run({"--emit-c", out.string(), capture.string()}), 0) << err.str();
  // The old text has 5 bytes, so a size above 1000 shows that the program was written anew. The
  // blob is compared byte for byte below.
  EXPECT_GT(fs::file_size(out / "scene.c"), 1000u);
  std::ifstream in(blob, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), pointBytes());
}

// Capture text quoted by a message is made printable, whole, in the
// capture's own escapes; what was printable is quoted as it is.
TEST_F(Replay, MessagesShowEveryByteOfTheCapture)
{
  // Built with a length, since a zero byte inside a literal would end the text when it is
  // appended. In the first case the digit 7 follows the zero, and the message shows \x007: the
  // escape takes exactly two digits and the 7 stands for itself.
  const std::string nul(1, '\0');
  const struct
  {
    const char *name;
    std::string from, to; // in the reference example
    // "{capture}" stands for the path of the capture, which is known only when the test runs.
    std::string message;
  } cases[] = {
      {"ID with a zero byte", "material ANARI_MATERIAL material@0",
       "material ANARI_MATERIAL material@" + nul + "7",
       "error: '{capture}': line 59: 'material@\\x007' is not a value of type "
       "ANARI_MATERIAL\n"},
      {"ID with an escape and a byte outside UTF-8", "    surface@0\n",
       "    surface@\x1b[2J\xc3\n",
       "error: '{capture}': line 53: 'surface@\\x1b[2J\\xc3' is not a value of "
       "type ANARI_SURFACE\n"},
      {"name with an escape", "  aspect ANARI_FLOAT32 2\n",
       "  aspect ANARI_FLOAT32 2\n  p\x1b]0;x" + nul +
           " ANARI_VOID_POINTER <opaque>\n",
       "skipped a pointer value (first at camera@0.p\\x1b]0;x\\x00)\n"},
      {"value with a newline escape", "aspect ANARI_FLOAT32 2",
       "aspect ANARI_FLOAT32 \"2\\n\xff\"",
       "error: '{capture}': line 35: '\"2\\n\\xff\"' is not a value of type "
       "ANARI_FLOAT32\n"},
  };
  for (const auto &c : cases) {
    const fs::path capture =
        writeCapture(replaced(triangleExampleCapture, c.from, c.to));
    // The exit code is not compared because it differs between the cases: a skipped pointer value
    // does not end the replay, while a value that does not fit its type does.
    run({"--library", "capture", capture.string()});
    std::string message = c.message;
    const size_t at = message.find("{capture}");
    // The message about a skipped value has no path in it, so there may be nothing to replace. The
    // 9 is the length of "{capture}".
    if (at != std::string::npos)
      message.replace(at, 9, capture.string());
    EXPECT_NE(err.str().find("capture-replay: " + message), std::string::npos)
        << c.name << ": " << err.str();
    // Checks the whole output, not just the expected message: newline is the one control character
    // allowed. As unsigned char, a byte such as 0xc3 is printed as 195 on failure, not as a
    // negative number.
    for (unsigned char b : err.str())
      EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7f))
          << c.name << ": " << int(b);
  }
}
