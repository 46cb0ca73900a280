/*
 * Reports what a replay skipped or got wrong and remembers both for the exit status. Skipped parts
 * and device messages are printed once per kind, while the replay's own errors are printed each
 * time. One mutex guards the flags, the sets of kinds already told and the stream.
 */
#include "capture_replay/Replay.h"

#include "capture_text/PrintableText.h"
#include "capture_text/ValueCodec.h"

namespace capture_replay {

namespace {

// The kind of a device message: the text without a leading object ID
// ("material@12: "), so that one problem of many objects is told once.
std::string messageKind(const std::string &text)
{
  const size_t colon = text.find(": ");
  if (colon == std::string::npos)
    return text;
  // "material@12: bad value" and "material@7: bad value" both become "bad value", while "cannot
  // read: bad value" stays whole, as its prefix has no '@'.
  const std::string_view id = std::string_view(text).substr(0, colon);
  if (id.find('@') == std::string_view::npos ||
      id.find(' ') != std::string_view::npos)
    return text;
  for (const char c : capture_text::ordinalOfId(id)) {
    if (c < '0' || c > '9')
      return text;
  }
  return text.substr(colon + 2);
}

} // namespace

void ReplayLog::skipped(const std::string &kind, const std::string &where)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_skipped = true;
  if (m_kinds.insert(kind).second) {
    m_out << "capture-replay: skipped " << capture_text::printableText(kind)
          << " (first at " << capture_text::printableText(where) << ")\n";
  }
}

void ReplayLog::deviceMessage(ANARIStatusSeverity severity, const char *message)
{
  // ANARI severities grow as they get milder, so this drops performance warnings, information and
  // debug messages.
  if (severity > ANARI_SEVERITY_WARNING)
    return;
  const std::string text = message ? message : "";
  std::lock_guard<std::mutex> lock(m_mutex);
  // Fatal errors have a lower number than errors and are included. The flag is set even for a
  // repeated message that is not printed.
  const bool isError = severity <= ANARI_SEVERITY_ERROR;
  if (isError)
    m_error = true;
  else
    m_skipped = true;
  if (m_messages.insert(messageKind(text)).second) {
    m_out << "capture-replay: the device reports "
          << (isError ? "an error" : "a warning") << ": " << text << "\n";
  }
}

void ReplayLog::error(const std::string &message)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_error = true;
  m_out << "capture-replay: error: " << capture_text::printableText(message)
        << "\n";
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
