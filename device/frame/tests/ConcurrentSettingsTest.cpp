// Device commits on one thread while frames render on another: every render
// sees one consistent set of settings, never a half-replaced one.

#include "FrameTestSupport.h"

#include <atomic>
#include <string>
#include <thread>

namespace capture_testing {
namespace {

using ConcurrentSettings = FrameFixture;

// Each setting of a pair names its own directory, its own extension and its
// own inline limit, so a capture shows which commit it was taken under.
struct SettingsPair
{
  std::string directory;
  const char *extension;
  uint32_t inlineArrayLimit;
};

void commitSettings(ANARIDevice device, const SettingsPair &s)
{
  const char *extensions[] = {s.extension, nullptr};
  anariSetParameter(device, device, "captureDir", ANARI_STRING,
                    s.directory.c_str());
  anariSetParameter(device, device, "extensions", ANARI_STRING_LIST,
                    extensions);
  anariSetParameter(device, device, "inlineArrayLimit", ANARI_UINT32,
                    &s.inlineArrayLimit);
  anariCommitParameters(device, device);
}

TEST_F(ConcurrentSettings, EveryRenderSeesOneDeviceCommit)
{
  const SettingsPair pairs[2] = {
      {(fs::path(tempDir) / "inline").string(), "EXT_INLINE", 1000},
      {(fs::path(tempDir) / "blobs-only").string(), "EXT_BLOB", 0}};
  commitSettings(device, pairs[0]);
  ANARIFrame frame = newFrameWithBlob();

  constexpr int renders = 200;
  std::atomic<bool> rendering{true};
  std::thread committer([&] {
    for (int i = 0; rendering.load(); ++i)
      commitSettings(device, pairs[i % 2]);
  });
  for (int i = 0; i < renders; ++i)
    anariRenderFrame(device, frame);
  rendering = false;
  committer.join();

  int captures = 0;
  for (const SettingsPair &s : pairs) {
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator(s.directory, ignored)) {
      if (entry.path().extension() != ".capture")
        continue;
      ++captures;
      const std::string text = readFile(entry.path());
      SCOPED_TRACE(entry.path().string());
      EXPECT_NE(text.find(std::string("\n    \"") + s.extension + "\"\n"),
                std::string::npos);
      EXPECT_EQ(text.find("\n  blob ") != std::string::npos,
                s.inlineArrayLimit == 0);
    }
  }
  EXPECT_EQ(captures, renders);
  EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace capture_testing
