#include "anari/backend/DeviceImpl.h"

namespace anari {

ANARIObject DeviceImpl::newObject(const char *, const char *)
{
  return nullptr;
}

void (*DeviceImpl::getProcAddress(const char *))(void)
{
  return nullptr;
}

DeviceImpl::DeviceImpl(ANARILibrary library)
{
  // A device made without a library has no default callback.
  if (const auto *impl = reinterpret_cast<const LibraryImpl *>(library)) {
    m_defaultStatusCB = impl->defaultStatusCB();
    m_defaultStatusCBUserPtr = impl->defaultStatusCBUserPtr();
  }
}

ANARIDevice DeviceImpl::this_device() const
{
  return reinterpret_cast<ANARIDevice>(const_cast<DeviceImpl *>(this));
}

ANARIStatusCallback DeviceImpl::defaultStatusCallback() const
{
  return m_defaultStatusCB;
}

const void *DeviceImpl::defaultStatusCallbackUserPtr() const
{
  return m_defaultStatusCBUserPtr;
}

bool DeviceImpl::handleIsDevice(ANARIObject obj) const
{
  return static_cast<const void *>(obj) == static_cast<const void *>(this);
}

} // namespace anari
