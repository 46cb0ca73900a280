// Frames of one device that render the same large blob at once into one
// directory: each writes the blob's bytes while it hashes them, and the
// directory ends with the one blob file, whole, and no draft beside it.

#include "FrameTestSupport.h"

#include <cstring>
#include <thread>

namespace capture_testing {
namespace {

using ConcurrentBlobFiles = FrameFixture;

TEST_F(ConcurrentBlobFiles, FramesWritingOneBlobLeaveOneWholeFile)
{
  setCaptureDir(tempDir);
  // Large enough that each file is written on a thread of its own.
  constexpr size_t floats = 300000;
  std::vector<ANARIFrame> frames;
  for (int i = 0; i < 4; ++i)
    frames.push_back(newFrameWithBlob(floats));
  std::vector<std::thread> threads;
  for (ANARIFrame frame : frames) {
    threads.emplace_back([this, frame] {
      anariRenderFrame(device, frame);
      anariFrameReady(device, frame, ANARI_WAIT);
    });
  }
  for (std::thread &t : threads)
    t.join();

  const std::vector<std::string> names = blobNames(frames[0]);
  ASSERT_EQ(names.size(), 1u);
  for (ANARIFrame frame : frames)
    EXPECT_EQ(blobNames(frame), names);
  const std::string bytes =
      readFile(fs::path(tempDir) / "blobs" / (names[0] + ".bin"));
  ASSERT_EQ(bytes.size(), floats * sizeof(float));
  std::vector<float> expected(floats);
  for (size_t i = 0; i < floats; ++i)
    expected[i] = float(i);
  EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
  EXPECT_EQ(listTree(fs::path(tempDir) / "blobs"),
            std::set<std::string>{names[0] + ".bin"});
  EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace capture_testing
