/* The C API headers as a C program sees them. */

#include <anari/anari.h>
#include <anari/ext/anari_ext_interface.h>
#include <anari/frontend/type_utility.h>

size_t standinSizeOfFromC(ANARIDataType type)
{
  return anariSizeOf(type);
}

const char *standinNameFromC(ANARIDataType type)
{
  return anariToString(type);
}

/* Loading from C: null when the library cannot be found. */
ANARILibrary standinLoadFromC(const char *name)
{
  return anariLoadLibrary(name, 0, 0);
}
