#pragma once

// The library object the ANARI front end gets from the entry point: it hands
// out capture devices and the declared extension list.

#include <anari/backend/LibraryImpl.h>

namespace capture_device {

class CaptureLibrary : public anari::LibraryImpl
{
public:
  CaptureLibrary(void *library, ANARIStatusCallback defaultStatusCallback,
                 const void *defaultStatusCallbackUserData);

  // Every subtype, also null, gives a capture device.
  ANARIDevice newDevice(const char *subtype) override;
  // The declared extensions in their declared order, for every subtype.
  const char **getDeviceExtensions(const char *deviceSubtype) override;
};

} // namespace capture_device
