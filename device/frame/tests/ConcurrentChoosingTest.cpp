// A frame rendered on one thread while another thread switches its
// capture.enabled and renders another frame, whose flush applies those
// commits during the first frame's renders: a render that captures nothing
// reads the switch without the scene gate, so it must still be the value
// of one whole commit, and a capture is written only for a selected render
// taken while the switch was on.

#include "FrameTestSupport.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace capture_testing {
namespace {

using ConcurrentChoosing = FrameFixture;

TEST_F(ConcurrentChoosing, SwitchCommittedDuringRendersTakesEffectWhole)
{
  const std::string dir = (fs::path(tempDir) / "captures").string();
  anariSetParameter(device, device, "captureRenders", ANARI_STRING, "0-/2");
  setCaptureDir(dir);
  ANARIFrame switched = newFrame();
  ANARIFrame other = newFrame();

  constexpr int renders = 300;
  std::atomic<bool> rendering{true};
  std::thread switcher([&] {
    for (int32_t on = 0; rendering.load(); on = !on) {
      anariSetParameter(device, switched, "capture.enabled", ANARI_BOOL, &on);
      anariCommitParameters(device, switched);
      anariRenderFrame(device, other);
    }
  });
  for (int i = 0; i < renders; ++i)
    anariRenderFrame(device, switched);
  rendering = false;
  switcher.join();

  for (const auto &entry : fs::directory_iterator(dir)) {
    unsigned frame = 0, render = 0;
    const std::string name = entry.path().filename().string();
    ASSERT_EQ(std::sscanf(name.c_str(), "frame%4u_render%4u.capture", &frame,
                          &render),
              2)
        << name;
    EXPECT_EQ(render % 2, 0u) << name;
    if (frame == 0) {
      const std::string text = readFile(entry.path());
      EXPECT_EQ(text.find("capture.enabled ANARI_BOOL false"),
                std::string::npos)
          << name;
    }
  }
  EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace capture_testing
