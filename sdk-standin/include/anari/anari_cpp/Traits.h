#pragma once

// Compile-time mapping from C++ types to ANARI type codes, used by the typed
// parameter accessors of helium and by applications.

#include "anari/anari.h"

#include <stdint.h>

namespace anari {

// ANARI_UNKNOWN for every type that has no specialization.
template <typename T> struct ANARITypeFor
{
  static constexpr int value = ANARI_UNKNOWN;
};

#define ANARI_TYPEFOR_SPECIALIZATION(type, anari_type)                         \
  template <> struct ANARITypeFor<type>                                        \
  {                                                                            \
    static constexpr int value = anari_type;                                   \
  };                                                                           \
  template <> struct ANARITypeFor<const type>                                  \
  {                                                                            \
    static constexpr int value = anari_type;                                   \
  };

// String types are spelled out one by one instead of getting a const twin.
#define ANARI_TYPEFOR_SPECIALIZATION_STRING(type, anari_type)                  \
  template <> struct ANARITypeFor<type>                                        \
  {                                                                            \
    static constexpr int value = anari_type;                                   \
  };

// Out-of-line definitions; static constexpr members are inline since C++17,
// so these are only kept for sources written against older standards.
#define ANARI_TYPEFOR_DEFINITION(type)                                         \
  constexpr int ANARITypeFor<type>::value;                                     \
  constexpr int ANARITypeFor<const type>::value

#define ANARI_TYPEFOR_DEFINITION_STRING(type)                                  \
  constexpr int ANARITypeFor<type>::value;

ANARI_TYPEFOR_SPECIALIZATION(void *, ANARI_VOID_POINTER);
ANARI_TYPEFOR_SPECIALIZATION_STRING(char *, ANARI_STRING);
ANARI_TYPEFOR_SPECIALIZATION_STRING(char[], ANARI_STRING);
ANARI_TYPEFOR_SPECIALIZATION_STRING(const char *, ANARI_STRING);
ANARI_TYPEFOR_SPECIALIZATION_STRING(const char[], ANARI_STRING);
ANARI_TYPEFOR_SPECIALIZATION_STRING(const char *[], ANARI_STRING_LIST);
ANARI_TYPEFOR_SPECIALIZATION_STRING(const char **, ANARI_STRING_LIST);
ANARI_TYPEFOR_SPECIALIZATION_STRING(const char *const *, ANARI_STRING_LIST);

#define ANARI_TYPEFOR_NUMBER_FAMILY(scalar, code)                              \
  ANARI_TYPEFOR_SPECIALIZATION(scalar, code);                                  \
  ANARI_TYPEFOR_SPECIALIZATION(scalar[2], code##_VEC2);                        \
  ANARI_TYPEFOR_SPECIALIZATION(scalar[3], code##_VEC3);                        \
  ANARI_TYPEFOR_SPECIALIZATION(scalar[4], code##_VEC4)

ANARI_TYPEFOR_NUMBER_FAMILY(int8_t, ANARI_INT8);
ANARI_TYPEFOR_NUMBER_FAMILY(uint8_t, ANARI_UINT8);
ANARI_TYPEFOR_NUMBER_FAMILY(int16_t, ANARI_INT16);
ANARI_TYPEFOR_NUMBER_FAMILY(uint16_t, ANARI_UINT16);
ANARI_TYPEFOR_NUMBER_FAMILY(int32_t, ANARI_INT32);
ANARI_TYPEFOR_NUMBER_FAMILY(uint32_t, ANARI_UINT32);
ANARI_TYPEFOR_NUMBER_FAMILY(int64_t, ANARI_INT64);
ANARI_TYPEFOR_NUMBER_FAMILY(uint64_t, ANARI_UINT64);
ANARI_TYPEFOR_NUMBER_FAMILY(float, ANARI_FLOAT32);
ANARI_TYPEFOR_NUMBER_FAMILY(double, ANARI_FLOAT64);
#undef ANARI_TYPEFOR_NUMBER_FAMILY

ANARI_TYPEFOR_SPECIALIZATION(float[12], ANARI_FLOAT32_MAT3x4);
ANARI_TYPEFOR_SPECIALIZATION(float[16], ANARI_FLOAT32_MAT4);

ANARI_TYPEFOR_SPECIALIZATION(ANARILibrary, ANARI_LIBRARY);
ANARI_TYPEFOR_SPECIALIZATION(ANARIDevice, ANARI_DEVICE);
ANARI_TYPEFOR_SPECIALIZATION(ANARIObject, ANARI_OBJECT);
ANARI_TYPEFOR_SPECIALIZATION(ANARICamera, ANARI_CAMERA);
ANARI_TYPEFOR_SPECIALIZATION(ANARIArray, ANARI_ARRAY);
ANARI_TYPEFOR_SPECIALIZATION(ANARIArray1D, ANARI_ARRAY1D);
ANARI_TYPEFOR_SPECIALIZATION(ANARIArray2D, ANARI_ARRAY2D);
ANARI_TYPEFOR_SPECIALIZATION(ANARIArray3D, ANARI_ARRAY3D);
ANARI_TYPEFOR_SPECIALIZATION(ANARIFrame, ANARI_FRAME);
ANARI_TYPEFOR_SPECIALIZATION(ANARIGeometry, ANARI_GEOMETRY);
ANARI_TYPEFOR_SPECIALIZATION(ANARIGroup, ANARI_GROUP);
ANARI_TYPEFOR_SPECIALIZATION(ANARIInstance, ANARI_INSTANCE);
ANARI_TYPEFOR_SPECIALIZATION(ANARILight, ANARI_LIGHT);
ANARI_TYPEFOR_SPECIALIZATION(ANARIMaterial, ANARI_MATERIAL);
ANARI_TYPEFOR_SPECIALIZATION(ANARIRenderer, ANARI_RENDERER);
ANARI_TYPEFOR_SPECIALIZATION(ANARISampler, ANARI_SAMPLER);
ANARI_TYPEFOR_SPECIALIZATION(ANARISurface, ANARI_SURFACE);
ANARI_TYPEFOR_SPECIALIZATION(ANARISpatialField, ANARI_SPATIAL_FIELD);
ANARI_TYPEFOR_SPECIALIZATION(ANARIVolume, ANARI_VOLUME);
ANARI_TYPEFOR_SPECIALIZATION(ANARIWorld, ANARI_WORLD);

ANARI_TYPEFOR_SPECIALIZATION(ANARIStatusCallback, ANARI_STATUS_CALLBACK);
ANARI_TYPEFOR_SPECIALIZATION(ANARIMemoryDeleter, ANARI_MEMORY_DELETER);
ANARI_TYPEFOR_SPECIALIZATION(ANARIFrameCompletionCallback,
                             ANARI_FRAME_COMPLETION_CALLBACK);
ANARI_TYPEFOR_SPECIALIZATION(ANARIDataType, ANARI_DATA_TYPE);

// Type codes of object handles: ANARI_OBJECT through ANARI_WORLD.
constexpr bool isObject(ANARIDataType type)
{
  return type >= ANARI_OBJECT && type <= ANARI_WORLD;
}

constexpr bool isArray(ANARIDataType type)
{
  return type >= ANARI_ARRAY && type <= ANARI_ARRAY3D;
}

} // namespace anari
