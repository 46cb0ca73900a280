#pragma once

// Base class of a device library: what anariLoadLibrary hands back as the
// ANARILibrary handle. A device library derives from it and exports
// anari_library_<name>_new_library, which allocates the derived object.

#include "anari/anari.h"
#include "anari/anari_cpp/Traits.h"

#include <string>

namespace anari {

// Operating-system library access used by the front end. loadANARILibrary
// throws std::runtime_error with the loader's reasons when nothing loads.
void *loadANARILibrary(const std::string &libName);
void freeLibrary(void *lib);
void *getSymbolAddress(void *lib, const std::string &symbol);

struct LibraryImpl
{
  LibraryImpl(void *lib, ANARIStatusCallback defaultStatusCB,
              const void *statusCBPtr);
  virtual ~LibraryImpl();

  virtual ANARIDevice newDevice(const char *subtype) = 0;
  // The parameters are ignored unless a library overrides this.
  virtual ANARIDevice newInitializedDevice(const char *subtype,
                                           ANARIParameterValue *parameters);
  virtual const char **getDeviceExtensions(const char *deviceType) = 0;
  // {"default", null} unless overridden.
  virtual const char **getDeviceSubtypes();

  virtual void loadModule(const char *name);
  virtual void unloadModule(const char *name);

  // The callback and user pointer given to anariLoadLibrary.
  ANARIStatusCallback defaultStatusCB() const;
  const void *defaultStatusCBUserPtr() const;

  ANARILibrary this_library() const;

  // The operating-system handle of the loaded library. The front end frees
  // it only after this object is destroyed: the object's code lives in it.
  void *libraryHandle() const;

private:
  // In this order, so that the layout is the SDK's: a front end of the real
  // SDK may load a library built here.
  void *m_osHandle{nullptr};
  ANARIStatusCallback m_loadCallback{nullptr};
  const void *m_loadCallbackData{nullptr};
};

// Declares the entry point of the library called libname.
#define ANARI_DEFINE_LIBRARY_ENTRYPOINT(libname, handle, scb, scbPtr)          \
  ANARILibrary anari_library_##libname##_new_library(                          \
      void *handle, ANARIStatusCallback scb, const void *scbPtr)

ANARI_TYPEFOR_SPECIALIZATION(LibraryImpl *, ANARI_LIBRARY);

} // namespace anari
