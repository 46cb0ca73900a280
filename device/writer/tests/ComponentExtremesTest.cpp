/*
 * Runs componentExtremes over a table of small arrays and compares the results as text. Each row
 * gives raw bytes with their ANARI type; layoutOfType turns the type into the layout used for the
 * scan, and tupleText formats the two results. Comparing text lets NaN match NaN and keeps -0
 * apart from 0, which a numeric comparison would not.
 */
#include "writer/ComponentExtremes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace capture_device;

namespace {

template <typename T> std::vector<uint8_t> bytesOf(const std::vector<T> &values)
{
  std::vector<uint8_t> bytes(values.size() * sizeof(T));
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

struct Case
{
  const char *what;
  ANARIDataType type;
  std::vector<uint8_t> bytes;
  const char *minimum;
  const char *maximum;
};

TEST(ComponentExtremes, PerComponentMinimumAndMaximum)
{
  const float nan = std::nanf("");
  const float inf = INFINITY;
  std::vector<int8_t> allInt8;
  // The counter is an int because an int8_t cannot go below -128 to end the loop. Counting down
  // puts the maximum first and the minimum last.
  for (int v = 127; v >= -128; --v)
    allInt8.push_back(int8_t(v));

  const Case cases[] = {
      {"one element", ANARI_FLOAT32, bytesOf<float>({0.5f}), "0.5", "0.5"},
      {"NaNs passed over", ANARI_FLOAT32, bytesOf<float>({nan, 2, -1, nan}),
       "-1", "2"},
      {"all NaN", ANARI_FLOAT32, bytesOf<float>({nan, nan, -nan}), "nan",
       "nan"},
      {"infinities", ANARI_FLOAT32, bytesOf<float>({1, inf, -inf}), "-inf",
       "inf"},
      {"-0 first stays", ANARI_FLOAT32, bytesOf<float>({-0.0f, 0.0f}), "-0",
       "-0"},
      {"0 first stays", ANARI_FLOAT32, bytesOf<float>({0.0f, -0.0f}), "0", "0"},
      {"double precision", ANARI_FLOAT64, bytesOf<double>({0.1, 0.3}), "0.1",
       "0.3"},
      {"signed", ANARI_INT8, bytesOf(allInt8), "-128", "127"},
      {"unsigned above the signed range", ANARI_UINT32,
       bytesOf<uint32_t>({5, 4000000000u, 7}), "5", "4000000000"},
      {"signed 64-bit", ANARI_INT64,
       bytesOf<int64_t>({0, INT64_MIN, INT64_MAX}), "-9223372036854775808",
       "9223372036854775807"},
      {"per component", ANARI_FLOAT32_VEC2,
       bytesOf<float>({1, 9, 3, -2, 2, nan}), "(1, -2)", "(3, 9)"},
      {"fixed point raw", ANARI_UFIXED8_RGBA_SRGB,
       bytesOf<uint8_t>({255, 0, 10, 1, 3, 200, 10, 0}), "(3, 0, 10, 0)",
       "(255, 200, 10, 1)"},
      {"half", ANARI_FLOAT16, bytesOf<uint16_t>({0x3c00, 0x7e00, 0xc000}), "-2",
       "1"},
  };
  for (const Case &c : cases) {
    const Layout layout = layoutOfType(c.type);
    // The byte count divided by this gives the element count: the FLOAT32_VEC2 row has six floats,
    // so 24 / (2 * 4) = 3 elements.
    const uint64_t elementSize = layout.components * layout.componentBytes;
    const ComponentExtremes e = componentExtremes(
        layout, c.bytes.data(), c.bytes.size() / elementSize, elementSize);
    EXPECT_EQ(tupleText(e.minimum.data(), e.minimum.size()), c.minimum)
        << c.what;
    EXPECT_EQ(tupleText(e.maximum.data(), e.maximum.size()), c.maximum)
        << c.what;
  }
}

} // namespace
