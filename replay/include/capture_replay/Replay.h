#pragma once

// Replaying a plan onto an ANARI device: the scene is built through the
// ANARI C API on a device of any library, its frame rendered, and the color
// channel optionally written as a PNG file.

#include "capture_replay/ReplayPlan.h"

#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <string>

namespace capture_replay {

struct ReplayOptions
{
  std::string library{"environment"};
  std::string deviceSubtype{"default"};
  bool managedArrays{false}; // device-owned arrays instead of our memory
  uint32_t renders{1};
  std::string pngPath; // empty: no PNG
};

// What a replay tells its user, on one stream: each kind of skipped content
// once, each kind of device message once (its text without a leading object
// ID), and errors.
class ReplayLog
{
public:
  explicit ReplayLog(std::ostream &out) : m_out(out) {}

  void skipped(const std::string &kind, const std::string &where);
  // Warnings of the device count as skipped content: the device did not
  // take something as it was given. Errors end the replay with status 2.
  void deviceMessage(ANARIStatusSeverity severity, const char *message);
  void error(const std::string &message);

  bool anySkipped() const;
  bool anyError() const;

private:
  mutable std::mutex m_mutex; // devices may report from their own threads
  std::ostream &m_out;
  std::set<std::string> m_kinds;
  std::set<std::string> m_messages;
  bool m_skipped{false};
  bool m_error{false};
};

// Builds the plan's scene on a new device of the options' library, renders
// its frame and releases everything. Returns 0 when that worked and 2 on an
// error (told to the log). The plan's own skipped items are told too.
int replayPlan(const Plan &plan, const ReplayOptions &options, ReplayLog &log);

} // namespace capture_replay
