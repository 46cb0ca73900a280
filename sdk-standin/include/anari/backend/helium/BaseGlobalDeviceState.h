#pragma once

// Per-device state that every object of the device can reach
// (BaseObject::deviceState()): the deferred commit buffer, the status
// callback and the message function that objects report through. Devices
// derive their own state from it.

#include "utility/DeferredCommitBuffer.h"
// anari
#include <anari/anari_cpp.hpp>
#include <anari/anari_cpp/ext/linalg.h>
// std
#include <atomic>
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

  // (severity, message, source type, source object): passes the message to
  // statusCB, with this state's device as the device argument.
  std::function<void(int, const std::string &, anari::DataType, const void *)>
      messageFunction;

  BaseGlobalDeviceState(ANARIDevice d);
  // Drops queued commits first, while the rest of the state still exists
  // for the objects that this frees.
  virtual ~BaseGlobalDeviceState();

private:
  friend struct BaseObject;
  friend struct BaseDevice;
  friend struct Array;

  // Live objects per type, for the leak report at device destruction.
  struct ObjectCounts
  {
    std::atomic<size_t> frames{0};
    std::atomic<size_t> cameras{0};
    std::atomic<size_t> renderers{0};
    std::atomic<size_t> worlds{0};
    std::atomic<size_t> instances{0};
    std::atomic<size_t> groups{0};
    std::atomic<size_t> lights{0};
    std::atomic<size_t> surfaces{0};
    std::atomic<size_t> geometries{0};
    std::atomic<size_t> materials{0};
    std::atomic<size_t> samplers{0};
    std::atomic<size_t> volumes{0};
    std::atomic<size_t> spatialFields{0};
    std::atomic<size_t> arrays{0};
    std::atomic<size_t> unknown{0};
  } objectCounts;
};

} // namespace helium
