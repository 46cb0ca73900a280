#pragma once

// The scenes the comparison benchmarks compare: a world of surfaces, each
// with its own sphere geometry, matte material and index array (four
// objects per surface), written as the device writes captures.

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace velcomp_bench {

inline std::string fixed(double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.12g", value);
  return text;
}

// The capture text of the scene. order[i] is the surface listed at place
// i; every float of surface k is moved by shift(k).
template <typename Shift>
std::string sceneText(const std::vector<size_t> &order, Shift shift)
{
  const size_t n = order.size();
  std::string text =
      "anari-capture 2\n\ncalls {\n  total 1\n}\n\n"
      "frame@0 {\n  size ANARI_UINT32_VEC2 (640, 480)\n"
      "  world ANARI_WORLD world@0\n}\n\n"
      "world@0 {\n  surface ANARI_ARRAY1D array1d@0\n}\n\n"
      "array1d@0 {\n  elementType ANARI_SURFACE\n  dimensions (" +
      std::to_string(n) + ")\n  data [\n";
  for (size_t i = 0; i < n; ++i)
    text += "    surface@" + std::to_string(order[i]) + "\n";
  text += "  ]\n}\n";
  for (size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    const double d = shift(i);
    text += "\nsurface@" + k + " {\n  geometry ANARI_GEOMETRY geometry@" + k +
            "\n  material ANARI_MATERIAL material@" + k + "\n}\n";
    text += "\ngeometry@" + k +
            " \"sphere\" {\n  primitive.index ANARI_ARRAY1D array1d@" +
            std::to_string(i + 1) + "\n  radius ANARI_FLOAT32 " +
            fixed(double(i % 97) + 0.5 + d) +
            "\n  vertex.position ANARI_FLOAT32_VEC3 (" + fixed(double(i) + d) +
            ", " + fixed(0.5 + d) + ", " + fixed(-2 + d) + ")\n}\n";
    text += "\nmaterial@" + k + " \"matte\" {\n  color ANARI_FLOAT32_VEC3 (" +
            fixed(0.8 + d) + ", " + fixed(0.1 + d) + ", " +
            fixed(double(i % 89) / 89 + d) + ")\n  opacity ANARI_FLOAT32 " +
            fixed(1 + d) + "\n}\n";
    text += "\narray1d@" + std::to_string(i + 1) +
            " {\n  elementType ANARI_UINT32_VEC3\n  dimensions (2)\n  data [\n"
            "    (0, 1, 2)\n    (2, 3, " +
            k + ")\n  ]\n}\n";
  }
  return text;
}

inline std::vector<size_t> identity(size_t n)
{
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  return order;
}

inline std::vector<size_t> shuffled(size_t n)
{
  std::vector<size_t> order = identity(n);
  std::shuffle(order.begin(), order.end(), std::mt19937(3));
  return order;
}

} // namespace velcomp_bench
