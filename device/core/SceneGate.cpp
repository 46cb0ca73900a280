#include "core/SceneGate.h"

namespace capture_device {

namespace {

// The gates this thread holds, innermost first. A plain pointer keeps the
// thread-local trivially destructible (see suppressCounting).
__attribute__((tls_model(
    "initial-exec"))) thread_local const SceneGate::Hold *heldGates = nullptr;

} // namespace

SceneGate::Hold::Hold(SceneGate &g, Mode m) : gate(g), mode(m)
{
  if (gate.heldByThisThread())
    return;
  gate.enter(mode);
  entered = true;
  outer = heldGates;
  heldGates = this;
}

SceneGate::Hold::~Hold()
{
  release();
}

void SceneGate::Hold::toRead()
{
  if (entered && mode == Mode::Change) {
    gate.changeToRead();
    mode = Mode::Read;
  }
}

void SceneGate::Hold::release()
{
  if (!entered)
    return;
  entered = false;
  // Holds end in reverse order of their beginning on one thread.
  heldGates = outer;
  gate.leave(mode);
}

bool SceneGate::heldByThisThread() const
{
  for (const Hold *h = heldGates; h != nullptr; h = h->outer) {
    if (&h->gate == this)
      return true;
  }
  return false;
}

void SceneGate::enter(Mode mode)
{
  std::unique_lock<std::mutex> lock(mutex);
  if (mode == Mode::Read) {
    opened.wait(lock, [this] { return !changing && changesWaiting == 0; });
    ++readers;
    return;
  }
  ++changesWaiting;
  opened.wait(lock, [this] { return !changing && readers == 0; });
  --changesWaiting;
  changing = true;
}

void SceneGate::leave(Mode mode)
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (mode == Mode::Read)
      --readers;
    else
      changing = false;
  }
  opened.notify_all();
}

void SceneGate::changeToRead()
{
  {
    std::lock_guard<std::mutex> lock(mutex);
    changing = false;
    ++readers;
  }
  // Other readers may join; changes still wait for this one.
  opened.notify_all();
}

} // namespace capture_device
