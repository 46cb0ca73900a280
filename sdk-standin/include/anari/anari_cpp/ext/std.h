#pragma once

// ANARI types of std::array vectors, boxes and matrices, for the C++ layer
// (anari_cpp.hpp): with this header, anari::setParameter deduces
// ANARI_FLOAT32_VEC3 from a std::array<float, 3>.

#include <array>

#include "../Traits.h"

namespace anari {

namespace std_types {
using vec2 = std::array<float, 2>;
using vec3 = std::array<float, 3>;
using vec4 = std::array<float, 4>;
using ivec2 = std::array<int, 2>;
using ivec3 = std::array<int, 3>;
using ivec4 = std::array<int, 4>;
using uvec2 = std::array<unsigned int, 2>;
using uvec3 = std::array<unsigned int, 3>;
using uvec4 = std::array<unsigned int, 4>;
using box2 = std::array<vec2, 2>;
using box3 = std::array<vec3, 2>;
using box4 = std::array<vec4, 2>;
using mat4 = std::array<vec4, 4>;
} // namespace std_types

#define ANARI_STD_TYPEFOR(name, code)                                          \
  ANARI_TYPEFOR_SPECIALIZATION(std_types::name, code)
ANARI_STD_TYPEFOR(vec2, ANARI_FLOAT32_VEC2);
ANARI_STD_TYPEFOR(vec3, ANARI_FLOAT32_VEC3);
ANARI_STD_TYPEFOR(vec4, ANARI_FLOAT32_VEC4);
ANARI_STD_TYPEFOR(ivec2, ANARI_INT32_VEC2);
ANARI_STD_TYPEFOR(ivec3, ANARI_INT32_VEC3);
ANARI_STD_TYPEFOR(ivec4, ANARI_INT32_VEC4);
ANARI_STD_TYPEFOR(uvec2, ANARI_UINT32_VEC2);
ANARI_STD_TYPEFOR(uvec3, ANARI_UINT32_VEC3);
ANARI_STD_TYPEFOR(uvec4, ANARI_UINT32_VEC4);
ANARI_STD_TYPEFOR(box2, ANARI_FLOAT32_BOX2);
ANARI_STD_TYPEFOR(box3, ANARI_FLOAT32_BOX3);
ANARI_STD_TYPEFOR(box4, ANARI_FLOAT32_BOX4);
ANARI_STD_TYPEFOR(mat4, ANARI_FLOAT32_MAT4);
#undef ANARI_STD_TYPEFOR

} // namespace anari
