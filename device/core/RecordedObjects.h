#pragma once

// The device's list of its recorded objects (every Object and Frame), so
// that the device, when it is released, can let go of what they hold.
//
// helium counts references: an object lives while a handle or another
// object's parameter refers to it. Objects that refer to each other in a
// cycle (a world naming its frame, which names the world) therefore keep
// each other alive after the application has released all their handles,
// and helium cannot tell them from objects still in use. The device frees
// them when it is released itself: every recorded object the application
// holds no handle of then drops the references its parameters hold, which
// frees whatever only those kept alive, the cycles among them. Objects the
// application still holds are left as they are (helium reports them as
// leaked), and so is everything they refer to.

#include <mutex>

namespace capture_device {

class CommittedParams;

class RecordedObjects
{
public:
  void add(CommittedParams *object);
  void remove(CommittedParams *object);

  // Run at the device's release, when no other thread uses the device.
  void releaseUnheld();

private:
  std::mutex mutex;
  CommittedParams *first{nullptr};
};

} // namespace capture_device
