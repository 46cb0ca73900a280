// How a capture device comes to wrap another: the device parameters
// "wrappedDevice" and "wrappedLibrary", read at device commits, and the
// environment variable ANARI_CAPTURE_WRAPPED_LIBRARY, read when the device
// is created. The first device named is kept for the device's life.

#include "core/CaptureDevice.h"
#include "passthrough/WrappedDevice.h"

#include <anari/frontend/type_utility.h>

#include <cstdlib>
#include <cstring>

namespace capture_device {

namespace {

constexpr const char *libraryVariable = "ANARI_CAPTURE_WRAPPED_LIBRARY";

} // namespace

// The result tells whether the name was dealt with here, not whether the value was accepted: a
// refused value is warned about and still returns true. An accepted one is merely stored, and
// takeWrappedDevice reads it later.
bool CaptureDevice::setWrappedDeviceParameter(const char *name,
                                              ANARIDataType type,
                                              const void *memory)
{
  if (std::strcmp(name, "wrappedDevice") != 0)
    return false;
  // The type is tested before the memory is read as a handle, since a value of another type may be
  // smaller than a pointer.
  const ANARIDevice device = type == ANARI_DEVICE && memory
                                 ? *static_cast<const ANARIDevice *>(memory)
                                 : nullptr;
  if (!device) {
    warn(std::string("parameter 'wrappedDevice' refused: its value is not a "
                     "device handle (") +
         (type == ANARI_DEVICE ? "a null device" : anari::toString(type)) +
         ")");
    return true;
  }
  // Wrapping itself would send each call passed on straight back to this device, without end.
  if (device == this_device()) {
    warn("parameter 'wrappedDevice' refused: a device cannot wrap itself");
    return true;
  }
  helium::BaseDevice::setParameter(this_device(), name, type, memory);
  return true;
}

void CaptureDevice::takeWrappedDevice()
{
  CaptureState &s = state();
  // The first run reads the environment and later ones read the parameters. The flag is set before
  // any return, so the environment is looked at once even if it names nothing.
  const bool atConstruction = !s.environmentRead;
  s.environmentRead = true;

  std::string libraryName;
  ANARIDevice device = nullptr;
  if (atConstruction) {
    // A device created by a capture device for the environment's library
    // leaves the environment alone: ANARI_CAPTURE_WRAPPED_LIBRARY=capture
    // wraps once.
    const char *fromEnvironment = std::getenv(libraryVariable);
    if (WrappedDevice::creatingWrappedDevice() || !fromEnvironment ||
        !*fromEnvironment)
      return;
    libraryName = fromEnvironment;
  } else {
    device = getParam<ANARIDevice>("wrappedDevice", nullptr);
    libraryName = getParamString("wrappedLibrary", "");
    if (!device && libraryName.empty())
      return;
  }

  // A library that failed is not loaded again at each commit. Another name, or a device handle,
  // gets past this test and is tried.
  if (!device && libraryName == s.failedWrappedLibrary)
    return; // reported when it failed
  // Naming the current device or library again is silent, because a commit repeats parameters that
  // have not changed.
  if (const WrappedDevice *current = s.wrapped.load()) {
    const bool same = device ? device == current->device()
                             : libraryName == current->library();
    if (!same)
      warn("the device already passes its calls on to another device; "
           "'wrappedDevice' and 'wrappedLibrary' are taken once");
    return;
  }

  std::unique_ptr<WrappedDevice> wrapped;
  if (device) {
    wrapped = WrappedDevice::adopt(device, this_device());
  } else {
    std::string failure;
    wrapped = WrappedDevice::load(
        libraryName, this_device(),
        [&s](int severity, const std::string &text, ANARIDataType sourceType,
             const void *source) {
          s.messageFunction(severity, text, sourceType, source);
        },
        failure);
    if (!wrapped) {
      s.messageFunction(ANARI_SEVERITY_ERROR,
                        "cannot pass calls on to the ANARI library '" +
                            libraryName + "': " + failure +
                            "; going on as a plain capture device",
                        ANARI_DEVICE, this_device());
      s.failedWrappedLibrary = libraryName;
      return;
    }
  }
  // The owner is filled first and the pointer published after it with release order, so a thread
  // that reads the pointer with acquire order finds a finished object.
  s.wrappedOwner = std::move(wrapped);
  s.wrapped.store(s.wrappedOwner.get(), std::memory_order_release);
}

} // namespace capture_device
