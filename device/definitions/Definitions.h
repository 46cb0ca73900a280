#pragma once

// The device's definition tables: the object subtypes, object info and
// parameter info that the introspection queries answer, and the check of a
// recorded object against them.

#include "core/CommittedValue.h"
#include <anari/anari.h>

#include <string>
#include <utility>
#include <vector>

namespace capture_device {

// Answer of anariGetObjectSubtypes: a null-terminated list, never null.
const char **objectSubtypes(ANARIDataType objectType);

// Answer of anariGetObjectInfo: a pointer into static data, or null.
const void *objectInfo(ANARIDataType objectType, const char *objectSubtype,
                       const char *infoName, ANARIDataType infoType);

// Answer of anariGetParameterInfo: a pointer into static data, or null.
const void *parameterInfo(ANARIDataType objectType, const char *objectSubtype,
                          const char *parameterName,
                          ANARIDataType parameterType, const char *infoName,
                          ANARIDataType infoType);

using ParameterValues = std::vector<std::pair<std::string, CommittedValue>>;

// Warnings for one recorded object: an unknown subtype, or unknown
// parameters and parameters of a type the definitions do not allow.
std::vector<std::string> checkObject(const std::string &id, ANARIDataType type,
                                     const std::string &subtype,
                                     const ParameterValues &params);

// Whether a value of type actual fits an allowed type: the same type, or any
// object type for ANARI_OBJECT, or any array type for ANARI_ARRAY.
bool typeAccepts(ANARIDataType allowed, ANARIDataType actual);

} // namespace capture_device
