/*
 * Passes the front end's library handle and default status callback to the ANARI base class, then
 * serves its requests: a call for a device allocates a new one tied to this library, and the
 * extension query returns one static list.
 */
#include "core/CaptureLibrary.h"

#include "core/CaptureDevice.h"
#include "definitions/DeclaredExtensions.h"

namespace capture_device {

CaptureLibrary::CaptureLibrary(void *library,
                               ANARIStatusCallback defaultStatusCallback,
                               const void *defaultStatusCallbackUserData)
    : anari::LibraryImpl(library, defaultStatusCallback,
                         defaultStatusCallbackUserData)
{
}

ANARIDevice CaptureLibrary::newDevice(const char *)
{
  // The library keeps no pointer to the device, so the returned handle is the caller's only way to
  // it.
  return (new CaptureDevice(this_library()))->this_device();
}

const char **CaptureLibrary::getDeviceExtensions(const char *)
{
  // The ANARI interface hands out non-const pointers to static data.
  return const_cast<const char **>(declaredExtensions);
}

} // namespace capture_device
