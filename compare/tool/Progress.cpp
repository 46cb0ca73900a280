/*
 * Runs a worker thread that waits out the delay, then redraws one status line about every 250 ms
 * until the destructor stops it. One mutex guards the label and both flags; the worker gives it up
 * only while waiting, so a new label shows at the next redraw.
 */
#include "Progress.h"

#include <ostream>

namespace anari::velcomp::cli {

ProgressLine::ProgressLine(std::ostream &err, bool enabled, std::string label,
                           std::chrono::milliseconds delay)
    : m_err(err), m_delay(delay), m_label(std::move(label)),
      m_start(std::chrono::steady_clock::now())
{
  if (enabled)
    m_thread = std::thread([this] { run(); });
}

ProgressLine::~ProgressLine()
{
  if (!m_thread.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
  // The worker has ended, so nothing can draw after this erase. A run that ended within the delay
  // leaves the stream untouched.
  if (m_shown)
    m_err << "\r\033[K" << std::flush;
}

void ProgressLine::setLabel(const std::string &label)
{
  std::lock_guard<std::mutex> lock(m_mutex);
  m_label = label;
}

bool ProgressLine::shown()
{
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_shown;
}

void ProgressLine::run()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_wake.wait_for(lock, m_delay, [this] { return m_stop; }))
    return;
  while (!m_stop) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::steady_clock::now() - m_start)
                             .count();
    m_err << "\r\033[Kvelcomp: comparing " << m_label << " (" << seconds
          << " s)" << std::flush;
    m_shown = true;
    m_wake.wait_for(lock, std::chrono::milliseconds(250),
                    [this] { return m_stop; });
  }
}

} // namespace anari::velcomp::cli
