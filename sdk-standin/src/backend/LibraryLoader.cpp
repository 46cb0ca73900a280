// Finds and opens device libraries for anariLoadLibrary: first by the
// dynamic loader's own search rules, then in the directory that holds the
// front end itself.

#include "anari/backend/LibraryImpl.h"

#include <dlfcn.h>

#include <stdexcept>

namespace anari {

namespace {

// Directory (with a trailing slash) of the shared object that contains this
// code, or empty when the loader cannot tell.
std::string ownDirectory()
{
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&loadANARILibrary), &info) ||
      !info.dli_fname)
    return {};
  std::string path = info.dli_fname;
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void *openLibrary(const std::string &path, std::string &reasons)
{
  void *lib = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!lib) {
    const char *error = dlerror();
    reasons += "\n  ";
    reasons += error ? error : path + ": unknown error";
  }
  return lib;
}

} // namespace

// libName is a library name, optionally followed by ",<directory>" to load
// from that directory only.
void *loadANARILibrary(const std::string &libName)
{
  const auto comma = libName.find(',');
  const std::string name = libName.substr(0, comma);
  const std::string file = "libanari_library_" + name + ".so";

  std::string reasons;
  void *lib = nullptr;
  if (comma != std::string::npos) {
    std::string dir = libName.substr(comma + 1);
    if (!dir.empty() && dir.back() != '/')
      dir += '/';
    lib = openLibrary(dir + file, reasons);
  } else {
    lib = openLibrary(file, reasons);
    const std::string dir = ownDirectory();
    if (!lib && !dir.empty())
      lib = openLibrary(dir + file, reasons);
  }
  if (!lib)
    throw std::runtime_error("cannot open " + file + ":" + reasons);
  return lib;
}

void *getSymbolAddress(void *lib, const std::string &symbol)
{
  return lib ? dlsym(lib, symbol.c_str()) : nullptr;
}

void freeLibrary(void *lib)
{
  if (lib)
    dlclose(lib);
}

} // namespace anari
