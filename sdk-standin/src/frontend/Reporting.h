#pragma once

// Status messages that the front end itself gives.

#include "anari/anari.h"

#include <string>

namespace anari {
namespace frontend {

// Calls cb with the message; nothing when there is no callback.
inline void reportStatus(ANARIStatusCallback cb, const void *userData,
                         ANARIDevice device, ANARIObject source,
                         ANARIDataType sourceType, ANARIStatusSeverity severity,
                         ANARIStatusCode code, const std::string &message)
{
  if (cb)
    cb(userData, device, source, sourceType, severity, code, message.c_str());
}

} // namespace frontend
} // namespace anari
