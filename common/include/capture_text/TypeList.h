#pragma once

// Every ANARI data type a capture names, one row each, ascending by code:
//
//   X(name, code, kind, components, componentBytes, role, idPrefix, create)
//
// name is the SDK's enumerator, spelled out as the type-name text. kind is
// the Layout::Kind of a component; a type without numeric layout is Other
// with one component of its size in memory (a pointer, a handle, a code), so
// that components x componentBytes is always the type's size. role is a
// TypeRole (ValueCodec.h). idPrefix is the text before '@' of the IDs of
// objects of the type, nullptr for non-object types. create is the ANARI
// function that makes an object of the type, nullptr for none; where the
// ANARI headers are at hand it is the function itself, elsewhere only its
// name is taken (by stringizing). The list needs no ANARI headers;
// TypeTable.h checks codes, sizes and create functions against the SDK.
//
// Adding a type is one row here (plus a C spelling of its component type
// where emitted programs need a new one).

// clang-format off
#define CAPTURE_TEXT_TYPE_LIST(X) \
  X(ANARI_DATA_TYPE, 100, Other, 1, 4, Value, nullptr, nullptr) \
  X(ANARI_STRING, 101, Other, 1, 8, String, nullptr, nullptr) \
  X(ANARI_VOID_POINTER, 102, Other, 1, 8, Pointer, nullptr, nullptr) \
  X(ANARI_BOOL, 103, Bool, 1, 1, Value, nullptr, nullptr) \
  X(ANARI_STRING_LIST, 150, Other, 1, 8, String, nullptr, nullptr) \
  X(ANARI_DATA_TYPE_LIST, 151, Other, 1, 8, List, nullptr, nullptr) \
  X(ANARI_PARAMETER_LIST, 152, Other, 1, 8, List, nullptr, nullptr) \
  X(ANARI_FUNCTION_POINTER, 200, Other, 1, 8, Function, nullptr, nullptr) \
  X(ANARI_MEMORY_DELETER, 201, Other, 1, 8, Function, nullptr, nullptr) \
  X(ANARI_STATUS_CALLBACK, 202, Other, 1, 8, Function, nullptr, nullptr) \
  X(ANARI_FRAME_COMPLETION_CALLBACK, 203, Other, 1, 8, Function, nullptr, nullptr) \
  X(ANARI_LIBRARY, 500, Other, 1, 8, Handle, nullptr, nullptr) \
  X(ANARI_DEVICE, 501, Other, 1, 8, Handle, nullptr, nullptr) \
  X(ANARI_OBJECT, 502, Other, 1, 8, Object, "object", nullptr) \
  X(ANARI_ARRAY, 503, Other, 1, 8, Array, "object", nullptr) \
  X(ANARI_ARRAY1D, 504, Other, 1, 8, Array, "array1d", anariNewArray1D) \
  X(ANARI_ARRAY2D, 505, Other, 1, 8, Array, "array2d", anariNewArray2D) \
  X(ANARI_ARRAY3D, 506, Other, 1, 8, Array, "array3d", anariNewArray3D) \
  X(ANARI_CAMERA, 507, Other, 1, 8, Object, "camera", anariNewCamera) \
  X(ANARI_FRAME, 508, Other, 1, 8, Object, "frame", anariNewFrame) \
  X(ANARI_GEOMETRY, 509, Other, 1, 8, Object, "geometry", anariNewGeometry) \
  X(ANARI_GROUP, 510, Other, 1, 8, Object, "group", anariNewGroup) \
  X(ANARI_INSTANCE, 511, Other, 1, 8, Object, "instance", anariNewInstance) \
  X(ANARI_LIGHT, 512, Other, 1, 8, Object, "light", anariNewLight) \
  X(ANARI_MATERIAL, 513, Other, 1, 8, Object, "material", anariNewMaterial) \
  X(ANARI_RENDERER, 514, Other, 1, 8, Object, "renderer", anariNewRenderer) \
  X(ANARI_SURFACE, 515, Other, 1, 8, Object, "surface", anariNewSurface) \
  X(ANARI_SAMPLER, 516, Other, 1, 8, Object, "sampler", anariNewSampler) \
  X(ANARI_SPATIAL_FIELD, 517, Other, 1, 8, Object, "spatialField", anariNewSpatialField) \
  X(ANARI_VOLUME, 518, Other, 1, 8, Object, "volume", anariNewVolume) \
  X(ANARI_WORLD, 519, Other, 1, 8, Object, "world", anariNewWorld) \
  X(ANARI_INT8, 1000, Int, 1, 1, Value, nullptr, nullptr) \
  X(ANARI_INT8_VEC2, 1001, Int, 2, 1, Value, nullptr, nullptr) \
  X(ANARI_INT8_VEC3, 1002, Int, 3, 1, Value, nullptr, nullptr) \
  X(ANARI_INT8_VEC4, 1003, Int, 4, 1, Value, nullptr, nullptr) \
  X(ANARI_UINT8, 1004, UInt, 1, 1, Value, nullptr, nullptr) \
  X(ANARI_UINT8_VEC2, 1005, UInt, 2, 1, Value, nullptr, nullptr) \
  X(ANARI_UINT8_VEC3, 1006, UInt, 3, 1, Value, nullptr, nullptr) \
  X(ANARI_UINT8_VEC4, 1007, UInt, 4, 1, Value, nullptr, nullptr) \
  X(ANARI_INT16, 1008, Int, 1, 2, Value, nullptr, nullptr) \
  X(ANARI_INT16_VEC2, 1009, Int, 2, 2, Value, nullptr, nullptr) \
  X(ANARI_INT16_VEC3, 1010, Int, 3, 2, Value, nullptr, nullptr) \
  X(ANARI_INT16_VEC4, 1011, Int, 4, 2, Value, nullptr, nullptr) \
  X(ANARI_UINT16, 1012, UInt, 1, 2, Value, nullptr, nullptr) \
  X(ANARI_UINT16_VEC2, 1013, UInt, 2, 2, Value, nullptr, nullptr) \
  X(ANARI_UINT16_VEC3, 1014, UInt, 3, 2, Value, nullptr, nullptr) \
  X(ANARI_UINT16_VEC4, 1015, UInt, 4, 2, Value, nullptr, nullptr) \
  X(ANARI_INT32, 1016, Int, 1, 4, Value, nullptr, nullptr) \
  X(ANARI_INT32_VEC2, 1017, Int, 2, 4, Value, nullptr, nullptr) \
  X(ANARI_INT32_VEC3, 1018, Int, 3, 4, Value, nullptr, nullptr) \
  X(ANARI_INT32_VEC4, 1019, Int, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_UINT32, 1020, UInt, 1, 4, Value, nullptr, nullptr) \
  X(ANARI_UINT32_VEC2, 1021, UInt, 2, 4, Value, nullptr, nullptr) \
  X(ANARI_UINT32_VEC3, 1022, UInt, 3, 4, Value, nullptr, nullptr) \
  X(ANARI_UINT32_VEC4, 1023, UInt, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_INT64, 1024, Int, 1, 8, Value, nullptr, nullptr) \
  X(ANARI_INT64_VEC2, 1025, Int, 2, 8, Value, nullptr, nullptr) \
  X(ANARI_INT64_VEC3, 1026, Int, 3, 8, Value, nullptr, nullptr) \
  X(ANARI_INT64_VEC4, 1027, Int, 4, 8, Value, nullptr, nullptr) \
  X(ANARI_UINT64, 1028, UInt, 1, 8, Value, nullptr, nullptr) \
  X(ANARI_UINT64_VEC2, 1029, UInt, 2, 8, Value, nullptr, nullptr) \
  X(ANARI_UINT64_VEC3, 1030, UInt, 3, 8, Value, nullptr, nullptr) \
  X(ANARI_UINT64_VEC4, 1031, UInt, 4, 8, Value, nullptr, nullptr) \
  X(ANARI_FIXED8, 1032, Int, 1, 1, Value, nullptr, nullptr) \
  X(ANARI_FIXED8_VEC2, 1033, Int, 2, 1, Value, nullptr, nullptr) \
  X(ANARI_FIXED8_VEC3, 1034, Int, 3, 1, Value, nullptr, nullptr) \
  X(ANARI_FIXED8_VEC4, 1035, Int, 4, 1, Value, nullptr, nullptr) \
  X(ANARI_UFIXED8, 1036, UInt, 1, 1, Value, nullptr, nullptr) \
  X(ANARI_UFIXED8_VEC2, 1037, UInt, 2, 1, Value, nullptr, nullptr) \
  X(ANARI_UFIXED8_VEC3, 1038, UInt, 3, 1, Value, nullptr, nullptr) \
  X(ANARI_UFIXED8_VEC4, 1039, UInt, 4, 1, Value, nullptr, nullptr) \
  X(ANARI_FIXED16, 1040, Int, 1, 2, Value, nullptr, nullptr) \
  X(ANARI_FIXED16_VEC2, 1041, Int, 2, 2, Value, nullptr, nullptr) \
  X(ANARI_FIXED16_VEC3, 1042, Int, 3, 2, Value, nullptr, nullptr) \
  X(ANARI_FIXED16_VEC4, 1043, Int, 4, 2, Value, nullptr, nullptr) \
  X(ANARI_UFIXED16, 1044, UInt, 1, 2, Value, nullptr, nullptr) \
  X(ANARI_UFIXED16_VEC2, 1045, UInt, 2, 2, Value, nullptr, nullptr) \
  X(ANARI_UFIXED16_VEC3, 1046, UInt, 3, 2, Value, nullptr, nullptr) \
  X(ANARI_UFIXED16_VEC4, 1047, UInt, 4, 2, Value, nullptr, nullptr) \
  X(ANARI_FIXED32, 1048, Int, 1, 4, Value, nullptr, nullptr) \
  X(ANARI_FIXED32_VEC2, 1049, Int, 2, 4, Value, nullptr, nullptr) \
  X(ANARI_FIXED32_VEC3, 1050, Int, 3, 4, Value, nullptr, nullptr) \
  X(ANARI_FIXED32_VEC4, 1051, Int, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_UFIXED32, 1052, UInt, 1, 4, Value, nullptr, nullptr) \
  X(ANARI_UFIXED32_VEC2, 1053, UInt, 2, 4, Value, nullptr, nullptr) \
  X(ANARI_UFIXED32_VEC3, 1054, UInt, 3, 4, Value, nullptr, nullptr) \
  X(ANARI_UFIXED32_VEC4, 1055, UInt, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_FIXED64, 1056, Int, 1, 8, Value, nullptr, nullptr) \
  X(ANARI_FIXED64_VEC2, 1057, Int, 2, 8, Value, nullptr, nullptr) \
  X(ANARI_FIXED64_VEC3, 1058, Int, 3, 8, Value, nullptr, nullptr) \
  X(ANARI_FIXED64_VEC4, 1059, Int, 4, 8, Value, nullptr, nullptr) \
  X(ANARI_UFIXED64, 1060, UInt, 1, 8, Value, nullptr, nullptr) \
  X(ANARI_UFIXED64_VEC2, 1061, UInt, 2, 8, Value, nullptr, nullptr) \
  X(ANARI_UFIXED64_VEC3, 1062, UInt, 3, 8, Value, nullptr, nullptr) \
  X(ANARI_UFIXED64_VEC4, 1063, UInt, 4, 8, Value, nullptr, nullptr) \
  X(ANARI_FLOAT16, 1064, Float, 1, 2, Value, nullptr, nullptr) \
  X(ANARI_FLOAT16_VEC2, 1065, Float, 2, 2, Value, nullptr, nullptr) \
  X(ANARI_FLOAT16_VEC3, 1066, Float, 3, 2, Value, nullptr, nullptr) \
  X(ANARI_FLOAT16_VEC4, 1067, Float, 4, 2, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32, 1068, Float, 1, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_VEC2, 1069, Float, 2, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_VEC3, 1070, Float, 3, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_VEC4, 1071, Float, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT64, 1072, Float, 1, 8, Value, nullptr, nullptr) \
  X(ANARI_FLOAT64_VEC2, 1073, Float, 2, 8, Value, nullptr, nullptr) \
  X(ANARI_FLOAT64_VEC3, 1074, Float, 3, 8, Value, nullptr, nullptr) \
  X(ANARI_FLOAT64_VEC4, 1075, Float, 4, 8, Value, nullptr, nullptr) \
  X(ANARI_UFIXED8_R_SRGB, 2000, UInt, 1, 1, Value, nullptr, nullptr) \
  X(ANARI_UFIXED8_RA_SRGB, 2001, UInt, 2, 1, Value, nullptr, nullptr) \
  X(ANARI_UFIXED8_RGB_SRGB, 2002, UInt, 3, 1, Value, nullptr, nullptr) \
  X(ANARI_UFIXED8_RGBA_SRGB, 2003, UInt, 4, 1, Value, nullptr, nullptr) \
  X(ANARI_INT32_BOX1, 2004, Int, 2, 4, Value, nullptr, nullptr) \
  X(ANARI_INT32_BOX2, 2005, Int, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_INT32_BOX3, 2006, Int, 6, 4, Value, nullptr, nullptr) \
  X(ANARI_INT32_BOX4, 2007, Int, 8, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_BOX1, 2008, Float, 2, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_BOX2, 2009, Float, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_BOX3, 2010, Float, 6, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_BOX4, 2011, Float, 8, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_MAT2, 2012, Float, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_MAT3, 2013, Float, 9, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_MAT4, 2014, Float, 16, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_MAT2x3, 2015, Float, 6, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_MAT3x4, 2016, Float, 12, 4, Value, nullptr, nullptr) \
  X(ANARI_FLOAT32_QUAT_IJKW, 2017, Float, 4, 4, Value, nullptr, nullptr) \
  X(ANARI_UINT64_REGION1, 2104, UInt, 2, 8, Value, nullptr, nullptr) \
  X(ANARI_UINT64_REGION2, 2105, UInt, 4, 8, Value, nullptr, nullptr) \
  X(ANARI_UINT64_REGION3, 2106, UInt, 6, 8, Value, nullptr, nullptr) \
  X(ANARI_UINT64_REGION4, 2107, UInt, 8, 8, Value, nullptr, nullptr) \
  X(ANARI_FLOAT64_BOX1, 2208, Float, 2, 8, Value, nullptr, nullptr) \
  X(ANARI_FLOAT64_BOX2, 2209, Float, 4, 8, Value, nullptr, nullptr) \
  X(ANARI_FLOAT64_BOX3, 2210, Float, 6, 8, Value, nullptr, nullptr) \
  X(ANARI_FLOAT64_BOX4, 2211, Float, 8, 8, Value, nullptr, nullptr)
// clang-format on
