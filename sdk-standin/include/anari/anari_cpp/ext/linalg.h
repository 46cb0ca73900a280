#pragma once

// Fixed-size vectors and matrices under the names the SDK gives them
// (anari::math::float3, uint2, mat4, ...). Storage, element access and
// comparison only: nothing in the stand-in computes with them.

#include "../Traits.h"

// The SDK's math header brings these along; code may rely on that.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iosfwd>
#include <type_traits>

namespace linalg {

template <class T, int M> struct vec;

template <class T> struct vec<T, 2>
{
  T x{}, y{};

  constexpr vec() = default;
  constexpr vec(T x_, T y_) : x(x_), y(y_) {}
  constexpr explicit vec(T s) : x(s), y(s) {}

  constexpr T &operator[](int i) { return i == 0 ? x : y; }
  constexpr const T &operator[](int i) const { return i == 0 ? x : y; }
};

template <class T> struct vec<T, 3>
{
  T x{}, y{}, z{};

  constexpr vec() = default;
  constexpr vec(T x_, T y_, T z_) : x(x_), y(y_), z(z_) {}
  constexpr explicit vec(T s) : x(s), y(s), z(s) {}

  constexpr T &operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
  constexpr const T &operator[](int i) const
  {
    return i == 0 ? x : i == 1 ? y : z;
  }
};

template <class T> struct vec<T, 4>
{
  T x{}, y{}, z{}, w{};

  constexpr vec() = default;
  constexpr vec(T x_, T y_, T z_, T w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr explicit vec(T s) : x(s), y(s), z(s), w(s) {}

  constexpr T &operator[](int i)
  {
    return i == 0 ? x : i == 1 ? y : i == 2 ? z : w;
  }
  constexpr const T &operator[](int i) const
  {
    return i == 0 ? x : i == 1 ? y : i == 2 ? z : w;
  }
};

template <class T, int M>
constexpr bool operator==(const vec<T, M> &a, const vec<T, M> &b)
{
  for (int i = 0; i < M; i++) {
    if (!(a[i] == b[i]))
      return false;
  }
  return true;
}

template <class T, int M>
constexpr bool operator!=(const vec<T, M> &a, const vec<T, M> &b)
{
  return !(a == b);
}

// Column-major: N columns of M rows.
template <class T, int M, int N> struct mat
{
  vec<T, M> columns[N]{};

  constexpr vec<T, M> &operator[](int j) { return columns[j]; }
  constexpr const vec<T, M> &operator[](int j) const { return columns[j]; }
};

namespace aliases {
using byte2 = vec<uint8_t, 2>;
using byte3 = vec<uint8_t, 3>;
using byte4 = vec<uint8_t, 4>;
using int2 = vec<int, 2>;
using int3 = vec<int, 3>;
using int4 = vec<int, 4>;
using uint2 = vec<unsigned, 2>;
using uint3 = vec<unsigned, 3>;
using uint4 = vec<unsigned, 4>;
using float2 = vec<float, 2>;
using float3 = vec<float, 3>;
using float4 = vec<float, 4>;
using double2 = vec<double, 2>;
using double3 = vec<double, 3>;
using double4 = vec<double, 4>;
using float3x3 = mat<float, 3, 3>;
using float3x4 = mat<float, 3, 4>;
using float4x4 = mat<float, 4, 4>;
} // namespace aliases

} // namespace linalg

namespace anari {
namespace math {
using namespace linalg::aliases;
using namespace linalg;
using mat3 = float3x3;
using mat4 = float4x4;
} // namespace math

ANARI_TYPEFOR_SPECIALIZATION(math::float2, ANARI_FLOAT32_VEC2);
ANARI_TYPEFOR_SPECIALIZATION(math::float3, ANARI_FLOAT32_VEC3);
ANARI_TYPEFOR_SPECIALIZATION(math::float4, ANARI_FLOAT32_VEC4);
ANARI_TYPEFOR_SPECIALIZATION(math::byte2, ANARI_UINT8_VEC2);
ANARI_TYPEFOR_SPECIALIZATION(math::byte3, ANARI_UINT8_VEC3);
ANARI_TYPEFOR_SPECIALIZATION(math::byte4, ANARI_UINT8_VEC4);
ANARI_TYPEFOR_SPECIALIZATION(math::int2, ANARI_INT32_VEC2);
ANARI_TYPEFOR_SPECIALIZATION(math::int3, ANARI_INT32_VEC3);
ANARI_TYPEFOR_SPECIALIZATION(math::int4, ANARI_INT32_VEC4);
ANARI_TYPEFOR_SPECIALIZATION(math::uint2, ANARI_UINT32_VEC2);
ANARI_TYPEFOR_SPECIALIZATION(math::uint3, ANARI_UINT32_VEC3);
ANARI_TYPEFOR_SPECIALIZATION(math::uint4, ANARI_UINT32_VEC4);
ANARI_TYPEFOR_SPECIALIZATION(math::mat3, ANARI_FLOAT32_MAT3);
ANARI_TYPEFOR_SPECIALIZATION(math::mat4, ANARI_FLOAT32_MAT4);

} // namespace anari
