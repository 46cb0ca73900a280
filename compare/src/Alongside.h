#pragma once

// Two pieces of work at once: one on a worker thread, one on the calling
// thread. Where no thread is to be had (a process at its limits), the two
// run one after the other; either way both have run when this returns.

#include <exception>
#include <system_error>
#include <thread>

namespace anari::velcomp::detail {

// Runs work on a worker while the caller runs own; rethrows what own threw,
// else what work threw.
template <typename Work, typename Own> void alongside(Work &&work, Own &&own)
{
  std::exception_ptr failure;
  const auto guarded = [&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
  };
  std::thread worker;
  try {
    worker = std::thread(guarded);
  } catch (const std::system_error &) {
    guarded();
  }
  try {
    own();
  } catch (...) {
    if (worker.joinable())
      worker.join();
    throw;
  }
  if (worker.joinable())
    worker.join();
  if (failure)
    std::rethrow_exception(failure);
}

} // namespace anari::velcomp::detail
