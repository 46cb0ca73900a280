#pragma once

// What every object of a device shares, reached through
// BaseObject::deviceState(): the deferred commit buffer, the application's
// status callback and the function that objects report messages through.
// A device derives its own state from this one and installs it in
// BaseDevice::m_state.

#include "utility/DeferredCommitBuffer.h"
// anari
#include <anari/anari_cpp.hpp>
#include <anari/anari_cpp/ext/linalg.h>
// std
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace helium {

using namespace linalg::aliases;
using mat4 = anari::math::float4x4;

struct BaseGlobalDeviceState
{
  DeferredCommitBuffer commitBuffer;

  ANARIStatusCallback statusCB{nullptr};
  const void *statusCBUserPtr{nullptr};

  // Called as (severity, message, source type, source object); the state's
  // constructor installs one that forwards to statusCB, naming the device.
  std::function<void(int, const std::string &, anari::DataType, const void *)>
      messageFunction;

  BaseGlobalDeviceState(ANARIDevice d);
  virtual ~BaseGlobalDeviceState();

private:
  friend struct BaseObject;
  friend struct BaseDevice;

  // Live objects of this device per leak-report category (LiveObjects.h in
  // the sources), counted up and down by BaseObject.
  std::array<std::atomic<size_t>, 15> m_liveObjects{};
};

} // namespace helium
