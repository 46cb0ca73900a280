// A shared library that the front end can open but not use: without
// EMPTY_LIBRARY_NAME it has no entry point at all; with it, its entry point
// returns no library.

extern "C" __attribute__((visibility("default"))) int standinEmptyLibrary()
{
  return 0;
}

#ifdef EMPTY_LIBRARY_NAME
#include <anari/backend/LibraryImpl.h>

#define EMPTY_ENTRY_POINT(name)                                                \
  extern "C" __attribute__((visibility("default")))                            \
  ANARI_DEFINE_LIBRARY_ENTRYPOINT(name, lib, defaultCallback, userData)
#define EMPTY_EXPAND(name) EMPTY_ENTRY_POINT(name)

EMPTY_EXPAND(EMPTY_LIBRARY_NAME)
{
  (void)lib;
  (void)defaultCallback;
  (void)userData;
  return nullptr;
}
#endif
