#include "capture_replay/Replay.h"

namespace capture_replay {

void ReplayLog::skipped(const std::string &kind, const std::string &where)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_skipped = true;
  if (m_kinds.insert(kind).second) {
    m_out << "capture-replay: skipped " << kind << " (first at " << where
          << ")\n";
  }
}

void ReplayLog::deviceMessage(ANARIStatusSeverity severity, const char *message)
{
  if (severity > ANARI_SEVERITY_WARNING)
    return;
  const std::string text = message ? message : "";
  std::lock_guard<std::mutex> lock(m_mutex);
  const bool isError = severity <= ANARI_SEVERITY_ERROR;
  if (isError)
    m_error = true;
  else
    m_skipped = true;
  if (m_messages.insert(text).second) {
    m_out << "capture-replay: the device reports "
          << (isError ? "an error" : "a warning") << ": " << text << "\n";
  }
}

void ReplayLog::error(const std::string &message)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_error = true;
  m_out << "capture-replay: error: " << message << "\n";
}

bool ReplayLog::anySkipped() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_skipped;
}

bool ReplayLog::anyError() const
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_error;
}

} // namespace capture_replay
