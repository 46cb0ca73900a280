// Cost of the parameter check for typical recorded objects; a capture runs
// it once per object.

#include "Definitions.h"

#include <benchmark/benchmark.h>

namespace {

using namespace capture_device;

ParameterValues typicalTriangleMesh()
{
  ParameterValues params;
  // checkObject looks at the type of a value, not at its contents, so the arrays can be null.
  for (const char *name : {"vertex.position", "vertex.normal", "vertex.color",
                           "vertex.attribute0", "primitive.index"})
    params.emplace_back(name, helium::AnariAny(ANARI_ARRAY1D, nullptr));
  params.emplace_back("name", helium::AnariAny(ANARI_STRING, "mesh"));
  params.emplace_back("color", helium::AnariAny(ANARI_FLOAT32_VEC4, nullptr));
  return params;
}

void checkCleanGeometry(benchmark::State &state)
{
  const ParameterValues params = typicalTriangleMesh();
  const std::string id = "geometry@12345";
  // The parameters and the id are built once outside the loop, but the literal "triangle" becomes
  // a std::string in each pass, so its construction is part of the measured time.
  for (auto _ : state)
    benchmark::DoNotOptimize(
        checkObject(id, ANARI_GEOMETRY, "triangle", params));
}
BENCHMARK(checkCleanGeometry);

// The "perspective" entry does not list shutter. Its lookup misses there and succeeds in the
// "default" camera entry, which checkObject consults as the fallback.
void checkCameraWithFallback(benchmark::State &state)
{
  ParameterValues params;
  for (const char *name : {"position", "direction", "up"})
    params.emplace_back(name, helium::AnariAny(ANARI_FLOAT32_VEC3, nullptr));
  params.emplace_back("fovy", helium::AnariAny(ANARI_FLOAT32, nullptr));
  params.emplace_back("shutter", helium::AnariAny(ANARI_FLOAT32_BOX1, nullptr));
  const std::string id = "camera@0";
  for (auto _ : state)
    benchmark::DoNotOptimize(
        checkObject(id, ANARI_CAMERA, "perspective", params));
}
BENCHMARK(checkCameraWithFallback);

// Measures the part that an object without mismatches skips: building the warning texts, sorting
// them by parameter name and moving them into the result.
void checkObjectWithWarnings(benchmark::State &state)
{
  ParameterValues params = typicalTriangleMesh();
  params.emplace_back("radius", helium::AnariAny(ANARI_FLOAT64, nullptr));
  params.emplace_back("bogus", helium::AnariAny(ANARI_INT32, nullptr));
  const std::string id = "geometry@7";
  for (auto _ : state)
    benchmark::DoNotOptimize(
        checkObject(id, ANARI_GEOMETRY, "triangle", params));
}
BENCHMARK(checkObjectWithWarnings);

} // namespace
