#include "anari/backend/LibraryImpl.h"

namespace anari {

LibraryImpl::LibraryImpl(void *lib, ANARIStatusCallback defaultStatusCB,
                         const void *statusCBPtr)
    : m_lib(lib), m_defaultStatusCB(defaultStatusCB),
      m_defaultStatusCBUserPtr(statusCBPtr)
{
}

// The OS handle is not freed here: this destructor runs from code inside that
// library. anariUnloadLibrary frees it afterwards.
LibraryImpl::~LibraryImpl() = default;

ANARIDevice LibraryImpl::newInitializedDevice(const char *subtype,
                                              ANARIParameterValue *)
{
  return newDevice(subtype);
}

const char **LibraryImpl::getDeviceSubtypes()
{
  static const char *subtypes[] = {"default", nullptr};
  return subtypes;
}

void LibraryImpl::loadModule(const char *) {}

void LibraryImpl::unloadModule(const char *) {}

ANARIStatusCallback LibraryImpl::defaultStatusCB() const
{
  return m_defaultStatusCB;
}

const void *LibraryImpl::defaultStatusCBUserPtr() const
{
  return m_defaultStatusCBUserPtr;
}

ANARILibrary LibraryImpl::this_library() const
{
  return reinterpret_cast<ANARILibrary>(const_cast<LibraryImpl *>(this));
}

void *LibraryImpl::libraryHandle() const
{
  return m_lib;
}

} // namespace anari
