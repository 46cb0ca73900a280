#include "helium/BaseGlobalDeviceState.h"

namespace helium {

BaseGlobalDeviceState::BaseGlobalDeviceState(ANARIDevice d)
{
  messageFunction = [this, d](int severity, const std::string &msg,
                              anari::DataType sourceType, const void *source) {
    if (!statusCB)
      return;
    // The SDK's status codes, kept so that applications see the same ones:
    // NO_ERROR down to warnings, UNKNOWN_ERROR for the milder severities.
    const ANARIStatusCode code = severity <= ANARI_SEVERITY_WARNING
                                     ? ANARI_STATUS_NO_ERROR
                                     : ANARI_STATUS_UNKNOWN_ERROR;
    statusCB(statusCBUserPtr, d,
             reinterpret_cast<ANARIObject>(const_cast<void *>(source)),
             sourceType, severity, code, msg.c_str());
  };
}

BaseGlobalDeviceState::~BaseGlobalDeviceState()
{
  commitBuffer.clear();
}

} // namespace helium
