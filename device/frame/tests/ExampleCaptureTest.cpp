// End to end: the one-triangle scene, built through the C API as an
// application would, gives the reference capture byte for byte.

#include "FrameTestSupport.h"
#include "TriangleExample.h"

#include <sys/stat.h>

namespace capture_testing {
namespace {

class ExampleCapture : public FrameFixture
{
protected:
  void TearDown() override
  {
    example.release(device);
    FrameFixture::TearDown();
  }

  TriangleExample example;
};

TEST_F(ExampleCapture, TriangleSceneGivesTheReferenceCapture)
{
  setenv("ANARI_CAPTURE_DIR", tempDir.c_str(), 1);
  ANARIFrame frame = keep(anariNewFrame(device));
  example.build(device, frame);
  anariRenderFrame(device, frame);

  const fs::path dir(tempDir);
  EXPECT_EQ(readFile(dir / "frame0000_render0000.capture"),
            triangleExampleCapture);
  EXPECT_EQ(stringProperty(frame, "capture"), triangleExampleCapture);

  const fs::path blob =
      dir / "blobs" / (std::string(triangleExampleBlob) + ".bin");
  EXPECT_EQ(
      readFile(blob),
      std::string(reinterpret_cast<const char *>(triangleExamplePoints), 36));

  // The mapped array is the capture's one warning, reported by the frame.
  std::vector<StatusMessage> warnings;
  for (const StatusMessage &m : allMessages()) {
    if (m.severity == ANARI_SEVERITY_WARNING)
      warnings.push_back(m);
  }
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].text,
            "array1d@2: array is still mapped at render time");
  EXPECT_EQ(warnings[0].sourceType, ANARI_FRAME);
  EXPECT_TRUE(errors().empty());

  // The unchanged scene again: a new capture file, the blob left alone.
  struct stat before
  {
  };
  ASSERT_EQ(stat(blob.c_str(), &before), 0);
  anariRenderFrame(device, frame);
  struct stat after
  {
  };
  ASSERT_EQ(stat(blob.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(listTree(dir),
            (std::set<std::string>{"blobs", "blobs/1ad3dc62d1fb7ef5.bin",
                                   "frame0000_render0000.capture",
                                   "frame0000_render0001.capture"}));
  const std::string second = readFile(dir / "frame0000_render0001.capture");
  EXPECT_NE(second.find("  anariRenderFrame 2\n"), std::string::npos);
}

} // namespace
} // namespace capture_testing
