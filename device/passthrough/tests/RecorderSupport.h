#pragma once

// The pass-through tests' view of the recording device: a capture device
// wrapping one, and the lines the recorder logged since the last look.

#include "CaptureFixture.h"

#include <anari/anari.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace capture_testing {

class RecorderFixture : public CaptureFixture
{
protected:
  void SetUp() override
  {
    CaptureFixture::SetUp();
    recorderLibrary =
        anariLoadLibrary("passthrough_recorder", nullptr, nullptr);
    ASSERT_NE(recorderLibrary, nullptr);
    recorder = anariNewDevice(recorderLibrary, "default");
    ASSERT_NE(recorder, nullptr);
  }

  void TearDown() override
  {
    releaseCaptureDevice();
    if (recorder)
      anariRelease(recorder, recorder);
    if (recorderLibrary)
      anariUnloadLibrary(recorderLibrary);
    CaptureFixture::TearDown();
  }

  void wrapRecorder()
  {
    anariSetParameter(device, device, "wrappedDevice", ANARI_DEVICE, &recorder);
    anariCommitParameters(device, device);
  }

  void releaseCaptureDevice()
  {
    if (device)
      anariRelease(device, device);
    device = nullptr;
  }

  // The lines logged since the last call. Calls that only change state
  // reach the wrapped device in batches, at the latest when the application
  // next asks it something: the log is read after such a question, asked
  // through the capture device (the log's own properties are not logged).
  std::vector<std::string> newLines()
  {
    uint64_t size = 0;
    if (device)
      anariGetProperty(device, device, "log.size", ANARI_UINT64, &size,
                       sizeof(size), ANARI_WAIT);
    EXPECT_TRUE(anariGetProperty(recorder, recorder, "log.size", ANARI_UINT64,
                                 &size, sizeof(size), ANARI_WAIT));
    std::string text(size, '\0');
    EXPECT_TRUE(anariGetProperty(recorder, recorder, "log", ANARI_STRING,
                                 text.data(), size, ANARI_WAIT));
    text.resize(size ? size - 1 : 0);
    std::vector<std::string> lines;
    std::istringstream in(text.substr(seen));
    seen = text.size();
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  ANARILibrary recorderLibrary{nullptr};
  ANARIDevice recorder{nullptr};

private:
  size_t seen{0};
};

} // namespace capture_testing
