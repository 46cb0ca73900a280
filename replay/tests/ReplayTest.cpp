// capture-replay run in-process on the capture format's reference example:
// its replay onto the capture device gives the same capture, and damaged
// captures end in a clear message and exit code 2.

#include "RunReplay.h"
#include "TriangleExample.h"
#include "velcomp/Compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using capture_testing::triangleExampleBlob;
using capture_testing::triangleExampleCapture;
using capture_testing::triangleExamplePoints;

void writeFile(const fs::path &path, const std::string &bytes)
{
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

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
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

class Replay : public ::testing::Test
{
public:
  void SetUp() override
  {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("capture_replay_test_" + std::to_string(::getpid()) + "_" +
           info->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "in" / "blobs");
    setenv("ANARI_CAPTURE_DIR", (dir / "out").c_str(), 1);
  }

  void TearDown() override
  {
    unsetenv("ANARI_CAPTURE_DIR");
    fs::remove_all(dir);
  }

  // The reference example, optionally changed, with its blob file.
  fs::path writeCapture(const std::string &text = triangleExampleCapture,
                        const std::string &blob = pointBytes())
  {
    writeFile(dir / "in" / "blobs" /
                  (std::string(triangleExampleBlob) + ".bin"),
              blob);
    const fs::path path = dir / "in" / "frame0000_render0000.capture";
    writeFile(path, text);
    return path;
  }

  int run(std::vector<std::string> args)
  {
    out.str("");
    err.str("");
    return capture_replay::runReplayTool(args, out, err);
  }

  fs::path replayedCapture() const
  {
    return dir / "out" / "frame0000_render0000.capture";
  }

  fs::path dir;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(Replay, ReferenceExampleComesBackEqual)
{
  const fs::path capture = writeCapture();
  for (const bool managed : {false, true}) {
    std::vector<std::string> args = {"--library", "capture", capture.string()};
    if (managed)
      args.insert(args.begin(), "--managed-arrays");
    ASSERT_EQ(run(args), 0) << err.str();
    anari::velcomp::DiffOptions options;
    options.compareCalls = false;
    const anari::velcomp::DiffResult result = anari::velcomp::diffCaptureFiles(
        capture.string(), replayedCapture().string(), options);
    EXPECT_EQ(result.status, 0)
        << (managed ? "managed: " : "") << result.error << result.report();
    fs::remove_all(dir / "out");
  }
}

TEST_F(Replay, RendersAsOftenAsAsked)
{
  ASSERT_EQ(
      run({"--library", "capture", "--renders", "3", writeCapture().string()}),
      0)
      << err.str();
  EXPECT_TRUE(fs::exists(dir / "out" / "frame0000_render0002.capture"));
  EXPECT_FALSE(fs::exists(dir / "out" / "frame0000_render0003.capture"));
}

// The capture's one warning (the mapped array) is reported by the device
// again; --strict turns that into exit code 1.
TEST_F(Replay, StrictFailsOnWhatTheDeviceReports)
{
  const fs::path capture = writeCapture();
  EXPECT_EQ(run({"--library", "capture", "--strict", capture.string()}), 1);
  EXPECT_NE(err.str().find("array1d@2: array is still mapped at render time"),
            std::string::npos)
      << err.str();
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
  EXPECT_EQ(run({"--library", "capture", "--strict", capture.string()}), 1);
}

struct BadInput
{
  const char *name;
  std::function<std::vector<std::string>(Replay &)> setUp;
  const char *message; // expected in standard error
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
         fs::remove(r.dir / "in" / "blobs" / (blob + ".bin"));
         return std::vector<std::string>{"--library", "capture", c.string()};
       },
       "array1d@2: the blob file '"},
      {"blob of another content",
       [](Replay &r) {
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
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(replaced(triangleExampleCapture, "blob " + blob,
                                     "blob ../../in/frame0000_render0000"))
                 .string()};
       },
       "array1d@2: '../../in/frame0000_render0000' is not a blob name"},
      {"dangling reference",
       [](Replay &r) {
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
       "camera@0.aspect: '(2, 3)' is not a value of type ANARI_FLOAT32"},
      {"array element that does not fit its type",
       [](Replay &r) {
         return std::vector<std::string>{
             "--library", "capture",
             r.writeCapture(replaced(triangleExampleCapture, "(0, 1, 2)",
                                     "(0, 1, 4294967296)"))
                 .string()};
       },
       "array1d@1[0]: '(0, 1, 4294967296)' is not a value of type "
       "ANARI_UINT32_VEC3"},
      {"library that does not load",
       [](Replay &r) {
         return std::vector<std::string>{"--library", "no_such_library",
                                         r.writeCapture().string()};
       },
       "cannot load the ANARI library 'no_such_library'"},
      {"bad render count",
       [](Replay &r) {
         return std::vector<std::string>{"--renders", "-1",
                                         r.writeCapture().string()};
       },
       "--renders needs a count, not '-1'"},
  };
  for (const BadInput &c : cases) {
    fs::remove_all(dir / "out");
    const std::vector<std::string> args = c.setUp(*this);
    EXPECT_EQ(run(args), 2) << c.name << ": " << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos)
        << c.name << ": " << err.str();
    // Nothing was replayed, so the device wrote nothing.
    EXPECT_FALSE(fs::exists(replayedCapture())) << c.name;
  }
}

} // namespace
