// The entry point the ANARI front end looks up when an application loads the
// library "capture". The library is built with hidden visibility, so the one
// symbol the loader needs is exported explicitly.

#include "core/CaptureLibrary.h"

extern "C" __attribute__((visibility("default"))) ANARILibrary
anari_library_capture_new_library(void *library,
                                  ANARIStatusCallback defaultStatusCallback,
                                  const void *defaultStatusCallbackUserData)
{
  auto *impl = new capture_device::CaptureLibrary(
      library, defaultStatusCallback, defaultStatusCallbackUserData);
  return impl->this_library();
}
