#include "anari/backend/LibraryImpl.h"

namespace anari {

LibraryImpl::LibraryImpl(void *lib, ANARIStatusCallback defaultStatusCB,
                         const void *statusCBPtr)
    : m_osHandle(lib), m_loadCallback(defaultStatusCB),
      m_loadCallbackData(statusCBPtr)
{
}

// The operating-system handle stays open: this destructor runs from code
// inside that library. anariUnloadLibrary closes it afterwards.
LibraryImpl::~LibraryImpl() = default;

void *LibraryImpl::libraryHandle() const
{
  return m_osHandle;
}

ANARILibrary LibraryImpl::this_library() const
{
  auto *self = const_cast<LibraryImpl *>(this);
  return reinterpret_cast<ANARILibrary>(self);
}

ANARIStatusCallback LibraryImpl::defaultStatusCB() const
{
  return m_loadCallback;
}

const char **LibraryImpl::getDeviceSubtypes()
{
  static const char *onlyDefault[] = {"default", nullptr};
  return onlyDefault;
}

const void *LibraryImpl::defaultStatusCBUserPtr() const
{
  return m_loadCallbackData;
}

// Libraries without parameters for their devices, or modules, need not
// override these.

ANARIDevice LibraryImpl::newInitializedDevice(const char *subtype,
                                              ANARIParameterValue *)
{
  return newDevice(subtype);
}

void LibraryImpl::loadModule(const char *) {}

void LibraryImpl::unloadModule(const char *) {}

} // namespace anari
