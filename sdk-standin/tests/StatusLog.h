#pragma once

// Collects the status messages given to an ANARI status callback.

#include <anari/anari.h>

#include <mutex>
#include <string>
#include <vector>

namespace standin_testing {

struct StatusMessage
{
  ANARIStatusSeverity severity;
  ANARIDataType sourceType;
  std::string text;
};

class StatusLog
{
public:
  static void callback(const void *userData, ANARIDevice, ANARIObject,
                       ANARIDataType sourceType, ANARIStatusSeverity severity,
                       ANARIStatusCode, const char *message)
  {
    auto *log = static_cast<StatusLog *>(const_cast<void *>(userData));
    std::lock_guard<std::mutex> lock(log->mutex);
    log->messages.push_back({severity, sourceType, message ? message : ""});
  }

  // Messages of at least this severity (more serious is smaller).
  std::vector<StatusMessage> upTo(ANARIStatusSeverity severity) const
  {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<StatusMessage> out;
    for (const auto &m : messages) {
      if (m.severity <= severity)
        out.push_back(m);
    }
    return out;
  }

private:
  mutable std::mutex mutex;
  std::vector<StatusMessage> messages;
};

} // namespace standin_testing
