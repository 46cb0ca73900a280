#pragma once

#include <anari/anari.h>

#ifdef __cplusplus
extern "C" {
#endif

// Looks up a device's extension function by name; null when it has none.
ANARI_INTERFACE void (*anariDeviceGetProcAddress(ANARIDevice device,
                                                 const char *name))(void);

#ifdef __cplusplus
} // extern "C"
#endif
