#pragma once

// A progress line on a terminal for comparisons that take a while.

#include <chrono>
#include <condition_variable>
#include <iosfwd>
#include <mutex>
#include <string>
#include <thread>

namespace anari::velcomp::cli {

// While it lives, and once `delay` has passed, keeps one line on `err`
// up to date with what is being compared and for how long; clears the line
// when it ends. Does nothing when not enabled.
class ProgressLine
{
public:
  ProgressLine(std::ostream &err, bool enabled, std::string label,
               std::chrono::milliseconds delay = std::chrono::seconds(1));
  ~ProgressLine();
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  // What is compared now, such as "3 of 12: frame0002_render0002.capture".
  void setLabel(const std::string &label);
  // Whether the line has been written yet.
  bool shown();

private:
  void run();

  std::ostream &m_err;
  std::chrono::milliseconds m_delay;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop{false};
  bool m_shown{false};
  std::string m_label;
  std::chrono::steady_clock::time_point m_start;
  std::thread m_thread;
};

} // namespace anari::velcomp::cli
