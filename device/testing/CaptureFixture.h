#pragma once

// A test fixture that loads the "capture" device library through the ANARI
// front end, exactly as an application does, and records every status
// message the device reports.

#include <anari/anari.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace capture_testing {

struct StatusMessage
{
  ANARIStatusSeverity severity;
  ANARIDataType sourceType;
  std::string text;
};

class CaptureFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    library = anariLoadLibrary("capture", &CaptureFixture::onStatus, this);
    ASSERT_NE(library, nullptr) << "the front end did not load 'capture'";
    device = anariNewDevice(library, "default");
    ASSERT_NE(device, nullptr);
  }

  void TearDown() override
  {
    if (device)
      anariRelease(device, device);
    device = nullptr;
    if (library)
      anariUnloadLibrary(library);
    library = nullptr;
  }

  // Messages of at least the given severity (ANARI severities grow more
  // serious towards zero).
  std::vector<StatusMessage> messagesUpTo(ANARIStatusSeverity severity) const
  {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<StatusMessage> out;
    for (const StatusMessage &m : messages) {
      if (m.severity <= severity)
        out.push_back(m);
    }
    return out;
  }

  std::vector<StatusMessage> allMessages() const
  {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }

  void clearMessages()
  {
    std::lock_guard<std::mutex> lock(mutex);
    messages.clear();
  }

  ANARILibrary library{nullptr};
  ANARIDevice device{nullptr};

private:
  static void onStatus(const void *userData, ANARIDevice, ANARIObject,
                       ANARIDataType sourceType, ANARIStatusSeverity severity,
                       ANARIStatusCode, const char *message)
  {
    auto *self = static_cast<CaptureFixture *>(const_cast<void *>(userData));
    std::lock_guard<std::mutex> lock(self->mutex);
    self->messages.push_back({severity, sourceType, message ? message : ""});
  }

  mutable std::mutex mutex;
  std::vector<StatusMessage> messages;
};

} // namespace capture_testing
