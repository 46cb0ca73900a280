#pragma once

// Orders the changes to what a capture reads against the captures reading
// it. A capture reads the committed snapshots of objects and the memory and
// ranges of arrays while its frame renders. Those change only when helium's
// commit buffer is flushed, when an array is mapped or unmapped, and when an
// array loses its last public handle (helium may then give the
// application's memory up). Each of these holds the gate to change; a
// render holds it to flush and then to read, without letting a change in
// between. Setting, unsetting and committing parameters change only the
// staged parameters and the commit queue, and pass the gate by.
//
// Readers share the gate; a change waits for them, and readers arriving
// while a change waits queue behind it, so that renders of several frames
// cannot keep a change out for ever.
//
// Lock order: the gate is taken before any object lock, except by a frame,
// which helium has locked before it renders or maps a channel; nothing takes
// a frame's lock while holding the gate.

#include <condition_variable>
#include <mutex>

namespace capture_device {

class SceneGate
{
public:
  enum class Mode
  {
    Change,
    Read
  };

  // Holds the gate until it is released or goes out of scope. A thread
  // that already holds this gate passes through: status callbacks made
  // under it may call the device again.
  class Hold
  {
  public:
    Hold(SceneGate &gate, Mode mode);
    ~Hold();
    Hold(const Hold &) = delete;
    Hold &operator=(const Hold &) = delete;

    // From changing to reading, with no other change in between.
    void toRead();
    void release();

  private:
    friend class SceneGate;
    SceneGate &gate;
    Mode mode;
    bool entered{false};
    // This thread's holds, innermost first.
    const Hold *outer{nullptr};
  };

private:
  bool heldByThisThread() const;
  void enter(Mode mode);
  void leave(Mode mode);
  void changeToRead();

  std::mutex mutex;
  std::condition_variable opened;
  unsigned readers{0};
  unsigned changesWaiting{0};
  bool changing{false};
};

} // namespace capture_device
