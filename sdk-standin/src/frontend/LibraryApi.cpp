// The library half of the C API: loading and unloading device libraries and
// creating devices. Failures are reported through the status callback given
// to anariLoadLibrary and answered with null handles.

#include "Reporting.h"
#include "anari/anari.h"
#include "anari/backend/LibraryImpl.h"

#include <cstdlib>
#include <exception>
#include <string>

using anari::frontend::reportStatus;

namespace {

using NewLibraryFcn = ANARILibrary (*)(void *lib, ANARIStatusCallback statusCB,
                                       const void *statusCBUserPtr);

// Reverses the cast in LibraryImpl::this_library(). A null handle stays null, so callers test the
// result after converting.
anari::LibraryImpl *libraryFrom(ANARILibrary l)
{
  return reinterpret_cast<anari::LibraryImpl *>(l);
}

// For failures while there is no library object to ask for a callback, so the callback and its
// user data come straight from the arguments of anariLoadLibrary.
void reportLoadError(ANARIStatusCallback cb, const void *userData,
                     ANARIStatusCode code, const std::string &message)
{
  reportStatus(cb, userData, nullptr, nullptr, ANARI_LIBRARY,
               ANARI_SEVERITY_ERROR, code, message);
}

// Runs a call on a library object; an escaping exception is reported through
// the library's default callback and answered with fallback.
template <typename R, typename F>
R libraryCall(ANARILibrary l, const char *api, R fallback, F &&call)
{
  anari::LibraryImpl *library = libraryFrom(l);
  if (!library)
    return fallback;
  std::string failure;
  try {
    return call(*library);
  } catch (const std::exception &e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  // The callback is read from the library object, which got it in its constructor. The two nulls
  // stand where a device and an object would go, as neither is involved in a library call.
  reportStatus(library->defaultStatusCB(), library->defaultStatusCBUserPtr(),
               nullptr, nullptr, ANARI_LIBRARY, ANARI_SEVERITY_ERROR,
               ANARI_STATUS_UNKNOWN_ERROR,
               std::string(api) + " failed: " + failure);
  return fallback;
}

} // namespace

extern "C" ANARILibrary anariLoadLibrary(const char *name,
                                         ANARIStatusCallback statusCallback,
                                         const void *statusCallbackUserData)
{
  if (!name) {
    reportLoadError(statusCallback, statusCallbackUserData,
                    ANARI_STATUS_INVALID_ARGUMENT,
                    "anariLoadLibrary: no library name given");
    return nullptr;
  }
  std::string libName = name;
  // Only the whole name matches: "environment,libs" is taken as a library called "environment" in
  // the directory libs.
  if (libName == "environment") {
    const char *fromEnvironment = std::getenv("ANARI_LIBRARY");
    if (!fromEnvironment || !*fromEnvironment) {
      reportLoadError(statusCallback, statusCallbackUserData,
                      ANARI_STATUS_INVALID_ARGUMENT,
                      "library 'environment' selected but ANARI_LIBRARY is "
                      "not set");
      return nullptr;
    }
    // The value may carry a ",<directory>" part of its own. It is not compared with "environment"
    // again, so the variable cannot refer back to itself.
    libName = fromEnvironment;
  }

  // Everything that reaches into the library's code runs inside the try;
  // the library is closed only afterwards, when nothing of it is in use.
  void *lib = nullptr;
  ANARILibrary library = nullptr;
  std::string failure;
  // Without a comma, find gives npos and the whole name is kept. For "foo,libs" baseName is "foo",
  // the loader opens libs/libanari_library_foo.so, and the entry point looked up is
  // anari_library_foo_new_library.
  const std::string baseName = libName.substr(0, libName.find(','));
  try {
    // Throws when nothing could be opened, with the dynamic loader's reasons in the text. lib is
    // then still null.
    lib = anari::loadANARILibrary(libName);
    const std::string entryName = "anari_library_" + baseName + "_new_library";
    auto entry = reinterpret_cast<NewLibraryFcn>(
        anari::getSymbolAddress(lib, entryName));
    // The second condition also assigns library. It stays null if the entry point is missing,
    // returns null or throws, so one test after the try separates success from failure.
    if (!entry)
      failure = "it has no entry point " + entryName;
    else if (!(library = entry(lib, statusCallback, statusCallbackUserData)))
      failure = "its entry point " + entryName + " returned no library";
  } catch (const std::exception &e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown exception";
  }
  // The handle stays open on success, since the new object's code lives in it. The entry point
  // received lib so that the object can return it from libraryHandle() when unloading.
  if (library)
    return library;
  // Does nothing for a null lib, which covers a failed open.
  anari::freeLibrary(lib);
  reportLoadError(statusCallback, statusCallbackUserData,
                  ANARI_STATUS_INVALID_OPERATION,
                  "cannot load ANARI library '" + libName + "': " + failure);
  return nullptr;
}

extern "C" void anariUnloadLibrary(ANARILibrary module)
{
  // Devices made by this library run its code too, so they have to be released before this call.
  anari::LibraryImpl *library = libraryFrom(module);
  if (!library)
    return;
  // The object's code lives in the library: delete it before closing.
  void *lib = library->libraryHandle();
  delete library;
  anari::freeLibrary(lib);
}

extern "C" void anariLoadModule(ANARILibrary library, const char *name)
{
  // The 0 only gives libraryCall a result type. LibraryImpl::loadModule does nothing unless
  // overridden, so a library without modules accepts the call silently.
  libraryCall(library, "anariLoadModule", 0, [&](anari::LibraryImpl &l) {
    l.loadModule(name);
    return 0;
  });
}

extern "C" void anariUnloadModule(ANARILibrary library, const char *name)
{
  libraryCall(library, "anariUnloadModule", 0, [&](anari::LibraryImpl &l) {
    l.unloadModule(name);
    return 0;
  });
}

extern "C" ANARIDevice anariNewDevice(ANARILibrary library, const char *type)
{
  return libraryCall(library, "anariNewDevice", ANARIDevice(nullptr),
                     [&](anari::LibraryImpl &l) { return l.newDevice(type); });
}

extern "C" ANARIDevice
anariNewInitializedDevice(ANARILibrary library, const char *type,
                          ANARIParameterValue *initializers)
{
  // Unless overridden, LibraryImpl::newInitializedDevice ignores the initializers and calls
  // newDevice(type).
  return libraryCall(library, "anariNewInitializedDevice", ANARIDevice(nullptr),
                     [&](anari::LibraryImpl &l) {
                       return l.newInitializedDevice(type, initializers);
                     });
}

extern "C" const char **anariGetDeviceSubtypes(ANARILibrary library)
{
  // The default list is {"default", nullptr}: a null entry ends it, and its static storage means
  // the caller must not free it. The list itself is null for a null library.
  return libraryCall(
      library, "anariGetDeviceSubtypes", (const char **)nullptr,
      [&](anari::LibraryImpl &l) { return l.getDeviceSubtypes(); });
}

extern "C" const char **anariGetDeviceExtensions(ANARILibrary library,
                                                 const char *deviceSubtype)
{
  return libraryCall(library, "anariGetDeviceExtensions",
                     (const char **)nullptr, [&](anari::LibraryImpl &l) {
                       return l.getDeviceExtensions(deviceSubtype);
                     });
}
