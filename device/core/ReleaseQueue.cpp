#include "core/ReleaseQueue.h"

namespace capture_device {

namespace {

// The queue of the release running on this thread, or null. A plain pointer
// keeps the thread-local trivially destructible, so unloading the library
// leaves nothing behind in the thread's storage.
__attribute__((tls_model(
    "initial-exec"))) thread_local std::vector<helium::AnariAny> *runningQueue =
    nullptr;

} // namespace

void releaseIteratively(std::vector<helium::AnariAny> &&references)
{
  if (runningQueue != nullptr) {
    for (helium::AnariAny &reference : references)
      runningQueue->push_back(std::move(reference));
    references.clear();
    return;
  }

  std::vector<helium::AnariAny> queue = std::move(references);
  runningQueue = &queue;
  while (!queue.empty()) {
    // Destroyed at the end of the iteration; an object freed by that adds
    // its own references to the queue.
    helium::AnariAny reference = std::move(queue.back());
    queue.pop_back();
  }
  runningQueue = nullptr;
}

} // namespace capture_device
