#include "anari/backend/DeviceImpl.h"

namespace anari {

// The default status callback comes from the library the device was made
// by; a device made without one has none.
DeviceImpl::DeviceImpl(ANARILibrary library)
{
  const auto *made = reinterpret_cast<const LibraryImpl *>(library);
  if (made == nullptr)
    return;
  m_defaultStatusCB = made->defaultStatusCB();
  m_defaultStatusCBUserPtr = made->defaultStatusCBUserPtr();
}

ANARIStatusCallback DeviceImpl::defaultStatusCallback() const
{
  return m_defaultStatusCB;
}

bool DeviceImpl::handleIsDevice(ANARIObject obj) const
{
  const void *device = this;
  return static_cast<const void *>(obj) == device;
}

const void *DeviceImpl::defaultStatusCallbackUserPtr() const
{
  return m_defaultStatusCBUserPtr;
}

ANARIDevice DeviceImpl::this_device() const
{
  auto *self = const_cast<DeviceImpl *>(this);
  return reinterpret_cast<ANARIDevice>(self);
}

// No extension object types and no extension functions by default.

ANARIObject DeviceImpl::newObject(const char *, const char *)
{
  return nullptr;
}

void (*DeviceImpl::getProcAddress(const char *))(void)
{
  return nullptr;
}

} // namespace anari
