/*
 * Holds one list of types as a macro and derives from it a constant table and a lookup by name.
 * CAPTURE_TEXT_TYPES takes the name of another macro and applies it to each row, so different
 * users can build different things from the same rows. Here the rows become the typeCodes array,
 * which typeCodeOf searches from the front. The type names are only turned into strings, so no
 * enumerator needs to be declared for this to compile. Nothing here changes at run time, and no
 * call has to come before another.
 */
#pragma once

// The ANARI data types a capture names: the enumerator name that is their
// type-name text, their code in the ANARI standard and their component
// count, in ascending order of code. The list needs no ANARI headers, so
// that readers of captures without them (the comparison library) know the
// codes too; TypeTable.h checks every code against the SDK's enumerator.

#include <cstdint>
#include <string_view>

// X(name, code, components) for every type.
#define CAPTURE_TEXT_TYPES(X)                                                  \
  X(ANARI_DATA_TYPE, 100, 1)                                                   \
  X(ANARI_STRING, 101, 1)                                                      \
  X(ANARI_VOID_POINTER, 102, 1)                                                \
  X(ANARI_BOOL, 103, 1)                                                        \
  X(ANARI_STRING_LIST, 150, 1)                                                 \
  X(ANARI_DATA_TYPE_LIST, 151, 1)                                              \
  X(ANARI_PARAMETER_LIST, 152, 1)                                              \
  X(ANARI_FUNCTION_POINTER, 200, 1)                                            \
  X(ANARI_MEMORY_DELETER, 201, 1)                                              \
  X(ANARI_STATUS_CALLBACK, 202, 1)                                             \
  X(ANARI_FRAME_COMPLETION_CALLBACK, 203, 1)                                   \
  X(ANARI_LIBRARY, 500, 1)                                                     \
  X(ANARI_DEVICE, 501, 1)                                                      \
  X(ANARI_OBJECT, 502, 1)                                                      \
  X(ANARI_ARRAY, 503, 1)                                                       \
  X(ANARI_ARRAY1D, 504, 1)                                                     \
  X(ANARI_ARRAY2D, 505, 1)                                                     \
  X(ANARI_ARRAY3D, 506, 1)                                                     \
  X(ANARI_CAMERA, 507, 1)                                                      \
  X(ANARI_FRAME, 508, 1)                                                       \
  X(ANARI_GEOMETRY, 509, 1)                                                    \
  X(ANARI_GROUP, 510, 1)                                                       \
  X(ANARI_INSTANCE, 511, 1)                                                    \
  X(ANARI_LIGHT, 512, 1)                                                       \
  X(ANARI_MATERIAL, 513, 1)                                                    \
  X(ANARI_RENDERER, 514, 1)                                                    \
  X(ANARI_SURFACE, 515, 1)                                                     \
  X(ANARI_SAMPLER, 516, 1)                                                     \
  X(ANARI_SPATIAL_FIELD, 517, 1)                                               \
  X(ANARI_VOLUME, 518, 1)                                                      \
  X(ANARI_WORLD, 519, 1)                                                       \
  X(ANARI_INT8, 1000, 1)                                                       \
  X(ANARI_INT8_VEC2, 1001, 2)                                                  \
  X(ANARI_INT8_VEC3, 1002, 3)                                                  \
  X(ANARI_INT8_VEC4, 1003, 4)                                                  \
  X(ANARI_UINT8, 1004, 1)                                                      \
  X(ANARI_UINT8_VEC2, 1005, 2)                                                 \
  X(ANARI_UINT8_VEC3, 1006, 3)                                                 \
  X(ANARI_UINT8_VEC4, 1007, 4)                                                 \
  X(ANARI_INT16, 1008, 1)                                                      \
  X(ANARI_INT16_VEC2, 1009, 2)                                                 \
  X(ANARI_INT16_VEC3, 1010, 3)                                                 \
  X(ANARI_INT16_VEC4, 1011, 4)                                                 \
  X(ANARI_UINT16, 1012, 1)                                                     \
  X(ANARI_UINT16_VEC2, 1013, 2)                                                \
  X(ANARI_UINT16_VEC3, 1014, 3)                                                \
  X(ANARI_UINT16_VEC4, 1015, 4)                                                \
  X(ANARI_INT32, 1016, 1)                                                      \
  X(ANARI_INT32_VEC2, 1017, 2)                                                 \
  X(ANARI_INT32_VEC3, 1018, 3)                                                 \
  X(ANARI_INT32_VEC4, 1019, 4)                                                 \
  X(ANARI_UINT32, 1020, 1)                                                     \
  X(ANARI_UINT32_VEC2, 1021, 2)                                                \
  X(ANARI_UINT32_VEC3, 1022, 3)                                                \
  X(ANARI_UINT32_VEC4, 1023, 4)                                                \
  X(ANARI_INT64, 1024, 1)                                                      \
  X(ANARI_INT64_VEC2, 1025, 2)                                                 \
  X(ANARI_INT64_VEC3, 1026, 3)                                                 \
  X(ANARI_INT64_VEC4, 1027, 4)                                                 \
  X(ANARI_UINT64, 1028, 1)                                                     \
  X(ANARI_UINT64_VEC2, 1029, 2)                                                \
  X(ANARI_UINT64_VEC3, 1030, 3)                                                \
  X(ANARI_UINT64_VEC4, 1031, 4)                                                \
  X(ANARI_FIXED8, 1032, 1)                                                     \
  X(ANARI_FIXED8_VEC2, 1033, 2)                                                \
  X(ANARI_FIXED8_VEC3, 1034, 3)                                                \
  X(ANARI_FIXED8_VEC4, 1035, 4)                                                \
  X(ANARI_UFIXED8, 1036, 1)                                                    \
  X(ANARI_UFIXED8_VEC2, 1037, 2)                                               \
  X(ANARI_UFIXED8_VEC3, 1038, 3)                                               \
  X(ANARI_UFIXED8_VEC4, 1039, 4)                                               \
  X(ANARI_FIXED16, 1040, 1)                                                    \
  X(ANARI_FIXED16_VEC2, 1041, 2)                                               \
  X(ANARI_FIXED16_VEC3, 1042, 3)                                               \
  X(ANARI_FIXED16_VEC4, 1043, 4)                                               \
  X(ANARI_UFIXED16, 1044, 1)                                                   \
  X(ANARI_UFIXED16_VEC2, 1045, 2)                                              \
  X(ANARI_UFIXED16_VEC3, 1046, 3)                                              \
  X(ANARI_UFIXED16_VEC4, 1047, 4)                                              \
  X(ANARI_FIXED32, 1048, 1)                                                    \
  X(ANARI_FIXED32_VEC2, 1049, 2)                                               \
  X(ANARI_FIXED32_VEC3, 1050, 3)                                               \
  X(ANARI_FIXED32_VEC4, 1051, 4)                                               \
  X(ANARI_UFIXED32, 1052, 1)                                                   \
  X(ANARI_UFIXED32_VEC2, 1053, 2)                                              \
  X(ANARI_UFIXED32_VEC3, 1054, 3)                                              \
  X(ANARI_UFIXED32_VEC4, 1055, 4)                                              \
  X(ANARI_FIXED64, 1056, 1)                                                    \
  X(ANARI_FIXED64_VEC2, 1057, 2)                                               \
  X(ANARI_FIXED64_VEC3, 1058, 3)                                               \
  X(ANARI_FIXED64_VEC4, 1059, 4)                                               \
  X(ANARI_UFIXED64, 1060, 1)                                                   \
  X(ANARI_UFIXED64_VEC2, 1061, 2)                                              \
  X(ANARI_UFIXED64_VEC3, 1062, 3)                                              \
  X(ANARI_UFIXED64_VEC4, 1063, 4)                                              \
  X(ANARI_FLOAT16, 1064, 1)                                                    \
  X(ANARI_FLOAT16_VEC2, 1065, 2)                                               \
  X(ANARI_FLOAT16_VEC3, 1066, 3)                                               \
  X(ANARI_FLOAT16_VEC4, 1067, 4)                                               \
  X(ANARI_FLOAT32, 1068, 1)                                                    \
  X(ANARI_FLOAT32_VEC2, 1069, 2)                                               \
  X(ANARI_FLOAT32_VEC3, 1070, 3)                                               \
  X(ANARI_FLOAT32_VEC4, 1071, 4)                                               \
  X(ANARI_FLOAT64, 1072, 1)                                                    \
  X(ANARI_FLOAT64_VEC2, 1073, 2)                                               \
  X(ANARI_FLOAT64_VEC3, 1074, 3)                                               \
  X(ANARI_FLOAT64_VEC4, 1075, 4)                                               \
  X(ANARI_UFIXED8_R_SRGB, 2000, 1)                                             \
  X(ANARI_UFIXED8_RA_SRGB, 2001, 2)                                            \
  X(ANARI_UFIXED8_RGB_SRGB, 2002, 3)                                           \
  X(ANARI_UFIXED8_RGBA_SRGB, 2003, 4)                                          \
  X(ANARI_INT32_BOX1, 2004, 2)                                                 \
  X(ANARI_INT32_BOX2, 2005, 4)                                                 \
  X(ANARI_INT32_BOX3, 2006, 6)                                                 \
  X(ANARI_INT32_BOX4, 2007, 8)                                                 \
  X(ANARI_FLOAT32_BOX1, 2008, 2)                                               \
  X(ANARI_FLOAT32_BOX2, 2009, 4)                                               \
  X(ANARI_FLOAT32_BOX3, 2010, 6)                                               \
  X(ANARI_FLOAT32_BOX4, 2011, 8)                                               \
  X(ANARI_FLOAT32_MAT2, 2012, 4)                                               \
  X(ANARI_FLOAT32_MAT3, 2013, 9)                                               \
  X(ANARI_FLOAT32_MAT4, 2014, 16)                                              \
  X(ANARI_FLOAT32_MAT2x3, 2015, 6)                                             \
  X(ANARI_FLOAT32_MAT3x4, 2016, 12)                                            \
  X(ANARI_FLOAT32_QUAT_IJKW, 2017, 4)                                          \
  X(ANARI_UINT64_REGION1, 2104, 2)                                             \
  X(ANARI_UINT64_REGION2, 2105, 4)                                             \
  X(ANARI_UINT64_REGION3, 2106, 6)                                             \
  X(ANARI_UINT64_REGION4, 2107, 8)                                             \
  X(ANARI_FLOAT64_BOX1, 2208, 2)                                               \
  X(ANARI_FLOAT64_BOX2, 2209, 4)                                               \
  X(ANARI_FLOAT64_BOX3, 2210, 6)                                               \
  X(ANARI_FLOAT64_BOX4, 2211, 8)

namespace capture_text {

// One row of the list as data. The table fills it by position, not by field name, so the order of
// the fields must stay that of the macro's arguments: name, code, components. Swapping code and
// components would still compile, since both are integers, and would give wrong codes without any
// message.
struct TypeCode
{
  // Points to a string literal made from the row's name, so it is zero-terminated, stays valid for
  // the whole run and needs no freeing. It is spelled exactly as in the list, with the ANARI_
  // prefix and the lower-case x of names such as ANARI_FLOAT32_MAT2x3.
  const char *name;
  // Not a position in the table: the codes rise but leave gaps, as from 103 to 150 or from 519 to
  // 1000. ANARI_INT8, for example, has code 1000 but index 31, so a code can't be used to index
  // typeCodes. The 32 bits match the element type that blobName takes.
  uint32_t code;
  // Counts scalar components, not bytes: ANARI_FLOAT32_MAT3x4 has 3 * 4 = 12, and
  // ANARI_FLOAT32_BOX3 has 2 * 3 = 6, two corners of three numbers. Types with no numeric parts,
  // such as strings, objects and callbacks, count as 1, so the value is never 0 in this table. The
  // size of one component is not recorded here.
  uint64_t components;
};

// Turns the row X(ANARI_BOOL, 103, 1) into the initializer {"ANARI_BOOL", 103, 1} and a comma. The
// # operator takes the name as it is spelled, without expanding it, so the text stays right even
// where that name is itself a macro. The comma separates the rows, and the one left after the last
// row is allowed in a braced list. The macro is undefined again right after its use, so it does
// not leak into the files that include this header.
#define CAPTURE_TEXT_TYPE_CODE(name, code, components)                         \
  {#name, code, components},
// The array takes its size from the list, 133 rows at present, so a new type needs only a new row
// there. Being inline, it is one object shared by all source files that include the header, not a
// copy in each. The braces also reject narrowing: a negative code, or one too large for 32 bits,
// is a compile error instead of a wrapped value.
inline constexpr TypeCode typeCodes[] = {
    CAPTURE_TEXT_TYPES(CAPTURE_TEXT_TYPE_CODE)};
#undef CAPTURE_TEXT_TYPE_CODE

// The code of the type with this name; false for a name that is no type of
// the list.
inline bool typeCodeOf(std::string_view name, uint32_t &code)
{
  // A plain walk from the front, because the rows are sorted by code and not by name: ANARI_STRING
  // (101) comes before ANARI_BOOL (103), so a binary search by name would miss entries. A name
  // that is not in the list costs a comparison with every row. A caller that looks up the same
  // names very often may want to keep the result.
  for (const TypeCode &type : typeCodes) {
    // Compares characters, not pointers, and the whole length: ANARI_INT8 does not match the row
    // ANARI_INT8_VEC2, nor the other way round. Case counts, and a name without its ANARI_ prefix
    // matches nothing. The given name need not be zero-terminated, so it can be a slice of a
    // longer line.
    if (name == type.name) {
      // The only write to the output: ANARI_FLOAT32_VEC3, for example, sets it to 1070.
      code = type.code;
      // The names in the list are distinct, so the first match is the only one and the rest need
      // not be looked at.
      return true;
    }
  }
  // Reached for an empty name too. The caller's variable still holds what it held before the call,
  // so the result must be tested before the code is used.
  return false;
}

} // namespace capture_text
