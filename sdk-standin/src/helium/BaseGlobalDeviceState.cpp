#include "helium/BaseGlobalDeviceState.h"

namespace helium {

namespace {

// Status code that goes with a message of this severity; what the SDK's
// devices hand to the callback, so applications see the same pair.
ANARIStatusCode statusCodeOf(int severity)
{
  return severity > ANARI_SEVERITY_WARNING ? ANARI_STATUS_UNKNOWN_ERROR
                                           : ANARI_STATUS_NO_ERROR;
}

} // namespace

BaseGlobalDeviceState::BaseGlobalDeviceState(ANARIDevice d)
    : messageFunction([this, d](int severity, const std::string &text,
                                anari::DataType sourceType,
                                const void *source) {
        ANARIStatusCallback callback = statusCB;
        if (callback == nullptr)
          return;
        auto *sourceHandle =
            static_cast<ANARIObject>(const_cast<void *>(source));
        callback(statusCBUserPtr, d, sourceHandle, sourceType,
                 ANARIStatusSeverity(severity), statusCodeOf(severity),
                 text.c_str());
      })
{
}

// Queued commits hold references to objects whose destruction still reports
// through this state, so they go while all of it is alive.
BaseGlobalDeviceState::~BaseGlobalDeviceState()
{
  commitBuffer.clear();
}

} // namespace helium
