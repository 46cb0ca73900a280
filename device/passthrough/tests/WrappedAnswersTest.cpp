// What the application sees of a capture device that passes its calls on:
// the wrapped device's pixels, sizes, pixel type, properties, extensions
// and status messages; and how the device takes bad wrapping settings and
// the environment variable.

#include "CaptureFixture.h"

#include <anari/anari.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace capture_testing {
namespace {

constexpr const char *libraryVariable = "ANARI_CAPTURE_WRAPPED_LIBRARY";

bool hasMessage(const std::vector<StatusMessage> &messages,
                ANARIStatusSeverity severity, const std::string &part)
{
  for (const StatusMessage &m : messages) {
    if (m.severity == severity && m.text.find(part) != std::string::npos)
      return true;
  }
  return false;
}

std::string frameCapture(ANARIDevice device, ANARIFrame frame)
{
  uint64_t size = 0;
  anariGetProperty(device, frame, "capture.size", ANARI_UINT64, &size,
                   sizeof(size), ANARI_WAIT);
  std::string text(size, '\0');
  anariGetProperty(device, frame, "capture", ANARI_STRING, text.data(), size,
                   ANARI_WAIT);
  return text;
}

class WrappedAnswers : public CaptureFixture
{
protected:
  void TearDown() override
  {
    unsetenv(libraryVariable);
    CaptureFixture::TearDown();
  }

  // A 64 x 32 frame whose color channel the capture device alone would
  // fill with its RGBA8 test pattern.
  ANARIFrame renderedFrame(ANARIDevice on)
  {
    ANARIFrame frame = anariNewFrame(on);
    const uint32_t size[2] = {64, 32};
    anariSetParameter(on, frame, "size", ANARI_UINT32_VEC2, size);
    const ANARIDataType color = ANARI_UFIXED8_RGBA_SRGB;
    anariSetParameter(on, frame, "channel.color", ANARI_DATA_TYPE, &color);
    anariCommitParameters(on, frame);
    anariRenderFrame(on, frame);
    anariFrameReady(on, frame, ANARI_WAIT);
    return frame;
  }

  struct Channel
  {
    uint32_t width{0};
    uint32_t height{0};
    ANARIDataType type{ANARI_UNKNOWN};
    float first{0.f};
  };

  Channel mapColor(ANARIDevice on, ANARIFrame frame)
  {
    Channel c;
    const void *pixels =
        anariMapFrame(on, frame, "channel.color", &c.width, &c.height, &c.type);
    if (pixels && c.type == ANARI_FLOAT32_VEC4)
      c.first = *static_cast<const float *>(pixels);
    anariUnmapFrame(on, frame, "channel.color");
    return c;
  }

  void wrapLibrary(const char *name)
  {
    anariSetParameter(device, device, "wrappedLibrary", ANARI_STRING, name);
    anariCommitParameters(device, device);
  }

  // A device created now, after the environment was set.
  ANARIDevice newDevice()
  {
    ANARIDevice d = anariNewDevice(library, "default");
    EXPECT_NE(d, nullptr);
    return d;
  }
};

TEST_F(WrappedAnswers, TheApplicationSeesTheWrappedDevice)
{
  wrapLibrary("passthrough_recorder");
  ASSERT_EQ(messagesUpTo(ANARI_SEVERITY_WARNING).size(), 0u);

  ANARIFrame frame = renderedFrame(device);
  const Channel color = mapColor(device, frame);
  EXPECT_EQ(color.width, 3u);
  EXPECT_EQ(color.height, 2u);
  EXPECT_EQ(color.type, ANARI_FLOAT32_VEC4);
  EXPECT_EQ(color.first, 0.5f);

  float duration = 0.f;
  EXPECT_TRUE(anariGetProperty(device, frame, "duration", ANARI_FLOAT32,
                               &duration, sizeof(duration), ANARI_WAIT));
  EXPECT_EQ(duration, 0.25f);

  // A sphere without centers has no bounds of the capture device's own.
  ANARIGeometry sphere = anariNewGeometry(device, "sphere");
  anariCommitParameters(device, sphere);
  float box[6] = {};
  EXPECT_TRUE(anariGetProperty(device, sphere, "bounds", ANARI_FLOAT32_BOX3,
                               box, sizeof(box), ANARI_WAIT));
  EXPECT_EQ(box[0], -7.f);
  EXPECT_EQ(box[5], 7.f);

  // The wrapped device's extensions, given to the application and recorded.
  const char *const *extensions = nullptr;
  ASSERT_TRUE(anariGetProperty(device, device, "extension", ANARI_STRING_LIST,
                               &extensions, sizeof(extensions), ANARI_WAIT));
  ASSERT_NE(extensions, nullptr);
  EXPECT_STREQ(extensions[0], "ANARI_RECORDER_EXTENSION");
  EXPECT_EQ(extensions[1], nullptr);
  EXPECT_NE(frameCapture(device, frame).find("\"ANARI_RECORDER_EXTENSION\""),
            std::string::npos);

  // Its messages reach the application's callback with their severity,
  // once the call that gives them has been passed on: at the latest when
  // the application next asks the device something.
  const int one = 1;
  anariSetParameter(device, sphere, "report", ANARI_INT32, &one);
  EXPECT_TRUE(anariGetProperty(device, sphere, "bounds", ANARI_FLOAT32_BOX3,
                               box, sizeof(box), ANARI_WAIT));
  EXPECT_TRUE(hasMessage(allMessages(), ANARI_SEVERITY_WARNING,
                         "recorder: reported as asked"));

  anariRelease(device, sphere);
  anariRelease(device, frame);
}

// The picture beside a capture is what the wrapped device rendered: its
// 3 x 2 grey channel, not the capture device's own 64 x 32 test pattern.
TEST_F(WrappedAnswers, ThePictureOfACaptureIsTheWrappedDevicesImage)
{
  const int on = 1;
  anariSetParameter(device, device, "captureImages", ANARI_BOOL, &on);
  wrapLibrary("passthrough_recorder");
  ANARIFrame frame = renderedFrame(device);

  uint64_t size = 0;
  ASSERT_TRUE(anariGetProperty(device, frame, "capture.image.size",
                               ANARI_UINT64, &size, sizeof(size), ANARI_WAIT));
  ASSERT_GE(size, 24u);
  std::string png(size, '\0');
  ASSERT_TRUE(anariGetProperty(device, frame, "capture.image", ANARI_STRING,
                               png.data(), size, ANARI_WAIT));
  // The width and height of the PNG header, big-endian.
  const auto word = [&](size_t at) {
    return uint32_t(uint8_t(png[at])) << 24 |
           uint32_t(uint8_t(png[at + 1])) << 16 |
           uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
  };
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(word(16), 3u);
  EXPECT_EQ(word(20), 2u);
  EXPECT_TRUE(messagesUpTo(ANARI_SEVERITY_WARNING).empty());
  anariRelease(device, frame);
}

TEST_F(WrappedAnswers, ADeviceNamingNoExtensionsLeavesTheCapturesOwn)
{
  wrapLibrary("passthrough_silent");
  const char *const *extensions = nullptr;
  ASSERT_TRUE(anariGetProperty(device, device, "extension", ANARI_STRING_LIST,
                               &extensions, sizeof(extensions), ANARI_WAIT));
  size_t count = 0;
  while (extensions && extensions[count])
    ++count;
  EXPECT_EQ(count, 55u);
  ASSERT_GT(count, 0u);
  EXPECT_STREQ(extensions[0], "ANARI_KHR_ARRAY1D_REGION");
}

TEST_F(WrappedAnswers, BadWrappingLeavesAPlainCaptureDevice)
{
  struct Case
  {
    const char *name;
    std::function<void(ANARIDevice)> set;
    ANARIStatusSeverity severity;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"unloadable library",
       [](ANARIDevice d) {
         anariSetParameter(d, d, "wrappedLibrary", ANARI_STRING,
                           "no_such_library");
       },
       ANARI_SEVERITY_ERROR,
       {"'no_such_library'", "cannot be loaded", "plain capture device"}},
      {"library without a device",
       [](ANARIDevice d) {
         anariSetParameter(d, d, "wrappedLibrary", ANARI_STRING,
                           "passthrough_nodevice");
       },
       ANARI_SEVERITY_ERROR,
       {"'passthrough_nodevice'", "created no \"default\" device",
        "plain capture device"}},
      {"a string as the device",
       [](ANARIDevice d) {
         anariSetParameter(d, d, "wrappedDevice", ANARI_STRING, "sink");
       },
       ANARI_SEVERITY_WARNING,
       {"'wrappedDevice' refused", "not a device handle"}},
      {"a null device",
       [](ANARIDevice d) {
         const ANARIDevice none = nullptr;
         anariSetParameter(d, d, "wrappedDevice", ANARI_DEVICE, &none);
       },
       ANARI_SEVERITY_WARNING,
       {"'wrappedDevice' refused", "null device"}},
      {"the device itself",
       [](ANARIDevice d) {
         anariSetParameter(d, d, "wrappedDevice", ANARI_DEVICE, &d);
       },
       ANARI_SEVERITY_WARNING,
       {"'wrappedDevice' refused", "cannot wrap itself"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ANARIDevice d = newDevice();
    clearMessages();
    c.set(d);
    anariCommitParameters(d, d);
    for (const std::string &part : c.parts)
      EXPECT_TRUE(hasMessage(allMessages(), c.severity, part)) << part;
    // Its own test pattern, at the frame's size and type.
    ANARIFrame frame = renderedFrame(d);
    const Channel color = mapColor(d, frame);
    EXPECT_EQ(color.width, 64u);
    EXPECT_EQ(color.type, ANARI_UFIXED8_RGBA_SRGB);
    // Committing again does not report it again.
    clearMessages();
    anariCommitParameters(d, d);
    EXPECT_EQ(messagesUpTo(ANARI_SEVERITY_WARNING).size(), 0u);
    anariRelease(d, frame);
    anariRelease(d, d);
  }
}

TEST_F(WrappedAnswers, TheEnvironmentNamesTheWrappedLibrary)
{
  setenv(libraryVariable, "passthrough_recorder", 1);
  ANARIDevice d = newDevice();
  ANARIFrame frame = renderedFrame(d);
  EXPECT_EQ(mapColor(d, frame).type, ANARI_FLOAT32_VEC4);
  anariRelease(d, frame);
  anariRelease(d, d);
}

TEST_F(WrappedAnswers, CaptureFromTheEnvironmentWrapsOnce)
{
  // Both devices write to the same directory: the outer one's capture
  // replaces the inner one's, once per render, and a third device would
  // make it twice.
  std::string dir =
      (std::filesystem::temp_directory_path() / "capture-passthrough-XXXXXX")
          .string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  setenv(libraryVariable, "capture", 1);
  setenv("ANARI_CAPTURE_DIR", dir.c_str(), 1);
  ANARIDevice d = newDevice();
  clearMessages();
  ANARIFrame frame = renderedFrame(d);
  int replaced = 0;
  for (const StatusMessage &m : allMessages())
    replaced += m.text.find("replaced a capture") != std::string::npos;
  EXPECT_EQ(replaced, 1);
  anariRelease(d, frame);
  anariRelease(d, d);
  unsetenv("ANARI_CAPTURE_DIR");
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

} // namespace
} // namespace capture_testing
