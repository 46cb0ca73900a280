/*
 * Works out an object's bounding box by walking down its committed parameters: from a world to its
 * instances and surfaces, from an instance to its group, and on through surfaces to vertex
 * positions. The levels above a surface gather the boxes below them in an Extent, where a missing
 * box adds nothing, so a branch without content does not affect its siblings. No result is cached,
 * so a query walks the objects again. No lock is taken here either: the caller must keep the
 * parameters and arrays from changing during the walk.
 */
#include "core/Bounds.h"

#include "core/CaptureArrays.h"
#include "core/CommittedParams.h"
#include "definitions/Definitions.h"

#include <helium/BaseObject.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

namespace capture_device {

namespace {

// A box that grows point by point. The empty flag marks the first point, because the corners start
// at zero and would otherwise pull the origin into the box.
class Extent
{
public:
  void add(float x, float y, float z, float r = 0.f)
  {
    // One non-finite coordinate drops the whole point. The radius is not tested here, so callers
    // must pass a finite one.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
      return;
    const float p[3] = {x, y, z};
    for (int i = 0; i < 3; ++i) {
      // A first point at x = 1 with r = 0.5 gives 0.5 to 1.5; a second at x = 3 with r = 0 widens
      // that to 0.5 to 3.
      lower[i] = empty ? p[i] - r : std::min(lower[i], p[i] - r);
      upper[i] = empty ? p[i] + r : std::max(upper[i], p[i] + r);
    }
    empty = false;
  }

  void add(const std::optional<Box3> &box)
  {
    if (!box)
      return;
    add((*box)[0], (*box)[1], (*box)[2]);
    add((*box)[3], (*box)[4], (*box)[5]);
  }

  // The box after a column-major 4x4 affine transform: the extent of its
  // eight transformed corners.
  void addTransformed(const Box3 &box, const float *m)
  {
    // The bits of the corner number choose lower or upper per axis: corner 5, binary 101, takes
    // upper x, lower y and upper z. Under a rotation any corner may become the extreme one, so all
    // eight are needed.
    for (int corner = 0; corner < 8; ++corner) {
      const float x = box[(corner & 1) ? 3 : 0];
      const float y = box[(corner & 2) ? 4 : 1];
      const float z = box[(corner & 4) ? 5 : 2];
      add(m[0] * x + m[4] * y + m[8] * z + m[12],
          m[1] * x + m[5] * y + m[9] * z + m[13],
          m[2] * x + m[6] * y + m[10] * z + m[14]);
    }
  }

  std::optional<Box3> box() const
  {
    if (empty)
      return std::nullopt;
    return Box3{lower[0], lower[1], lower[2], upper[0], upper[1], upper[2]};
  }

private:
  bool empty{true};
  float lower[3]{};
  float upper[3]{};
};

const CommittedValue *committed(const helium::BaseObject &o,
                                std::string_view name)
{
  const auto *params = dynamic_cast<const CommittedParams *>(&o);
  if (!params)
    return nullptr;
  // The returned pointer refers into the object's own list, so it must not be kept across a change
  // of its parameters.
  for (const auto &[paramName, value] : params->params) {
    if (paramName == name)
      return &value;
  }
  return nullptr;
}

helium::BaseObject *objectValue(const CommittedValue *value, ANARIDataType type)
{
  if (!value || value->type() != type)
    return nullptr;
  helium::BaseObject *o = nullptr;
  // The value's bytes are the object pointer itself. No reference is taken, and the object's own
  // type is checked as well as the type the value was set with.
  std::memcpy(&o, value->data(), sizeof(o));
  return o && o->type() == type ? o : nullptr;
}

// The active elements of a 1D array parameter of the given element type.
template <typename T>
std::vector<T> arrayValues(const helium::BaseObject &o, std::string_view name,
                           ANARIDataType elementType)
{
  const auto *array = dynamic_cast<const CaptureArray1D *>(
      objectValue(committed(o, name), ANARI_ARRAY1D));
  // The bytes are copied as T without conversion, so the element type must match exactly and T
  // must have its size.
  if (!array || array->elementType() != elementType || !array->activeBytes())
    return {};
  std::vector<T> out(array->activeSize());
  std::memcpy(out.data(), array->activeBytes(), out.size() * sizeof(T));
  return out;
}

// The objects of an object array parameter of the given element type.
std::vector<helium::BaseObject *> arrayObjects(const helium::BaseObject &o,
                                               std::string_view name,
                                               ANARIDataType elementType)
{
  const auto *array = dynamic_cast<const CaptureObjectArray *>(
      objectValue(committed(o, name), ANARI_ARRAY1D));
  std::vector<helium::BaseObject *> out;
  if (!array || array->elementType() != elementType)
    return out;
  // Null entries are left out, so positions in the result need not match positions in the array.
  for (helium::BaseObject *h : array->activeHandles()) {
    if (h && h->type() == elementType)
      out.push_back(h);
  }
  return out;
}

// The geometry's uniform "radius", or its default from the definitions.
float uniformRadius(const helium::BaseObject &geometry,
                    const std::string &subtype)
{
  const CommittedValue *value = committed(geometry, "radius");
  float r = 0.f;
  // A radius of another type is treated as unset and gives way to the default; without a default
  // the result is 0.
  if (value && value->type() == ANARI_FLOAT32) {
    std::memcpy(&r, value->data(), sizeof(r));
    return r;
  }
  if (const auto *fallback = static_cast<const float *>(
          parameterInfo(ANARI_GEOMETRY, subtype.c_str(), "radius",
                        ANARI_FLOAT32, "default", ANARI_FLOAT32)))
    r = *fallback;
  return r;
}

// Every finite vertex position counts, whether or not a primitive uses it, since no index array is
// read. The box can therefore be larger than what is drawn.
std::optional<Box3> geometryBounds(const helium::BaseObject &g)
{
  struct Vec3
  {
    float x, y, z;
  };
  const auto positions =
      arrayValues<Vec3>(g, "vertex.position", ANARI_FLOAT32_VEC3);
  if (positions.empty())
    return std::nullopt;
  const auto *params = dynamic_cast<const CommittedParams *>(&g);
  const std::string subtype = params ? params->subtype : std::string();

  // Round primitives reach out by their radius around each vertex.
  std::vector<float> radii;
  float radius = 0.f;
  if (subtype == "sphere" || subtype == "cone" || subtype == "curve") {
    radii = arrayValues<float>(g, "vertex.radius", ANARI_FLOAT32);
    // Radii per vertex are used only when there is one for each position. Otherwise a sphere or
    // curve falls back to the uniform radius, and a cone to its bare vertices.
    if (radii.size() != positions.size()) {
      radii.clear();
      if (subtype != "cone")
        radius = uniformRadius(g, subtype);
    }
  } else if (subtype == "cylinder") {
    const auto perPrimitive =
        arrayValues<float>(g, "primitive.radius", ANARI_FLOAT32);
    // Radii belong to primitives here, not vertices, so the largest is applied at all vertices:
    // 0.1 and 0.5 give a reach of 0.5 everywhere.
    radius = perPrimitive.empty()
                 ? uniformRadius(g, subtype)
                 : *std::max_element(perPrimitive.begin(), perPrimitive.end());
  }

  Extent e;
  for (size_t i = 0; i < positions.size(); ++i) {
    // A negative radius would turn the box inside out, so its magnitude is used; a non-finite one
    // becomes 0 and the vertex still counts.
    const float r = std::fabs(radii.empty() ? radius : radii[i]);
    e.add(positions[i].x, positions[i].y, positions[i].z,
          std::isfinite(r) ? r : 0.f);
  }
  return e.box();
}

std::optional<Box3> surfaceBounds(const helium::BaseObject &s)
{
  const helium::BaseObject *g =
      objectValue(committed(s, "geometry"), ANARI_GEOMETRY);
  return g ? geometryBounds(*g) : std::nullopt;
}

// Surfaces held directly, by a group or a world.
void addSurfaces(Extent &e, const helium::BaseObject &holder)
{
  for (const helium::BaseObject *s :
       arrayObjects(holder, "surface", ANARI_SURFACE))
    e.add(surfaceBounds(*s));
}

std::optional<Box3> groupBounds(const helium::BaseObject &g)
{
  Extent e;
  addSurfaces(e, g);
  return e.box();
}

std::optional<Box3> instanceBounds(const helium::BaseObject &i)
{
  const helium::BaseObject *group =
      objectValue(committed(i, "group"), ANARI_GROUP);
  // The transforms act on the group's box, not on its vertices, so the result encloses the content
  // but may be loose: a box from -1 to 1 turned by 45 degrees about z reaches about 1.41 in x and
  // y.
  const std::optional<Box3> inner = group ? groupBounds(*group) : std::nullopt;
  if (!inner)
    return std::nullopt;

  static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0,
                                     0, 0, 1, 0, 0, 0, 0, 1};
  std::vector<std::array<float, 16>> transforms;
  const CommittedValue *transform = committed(i, "transform");
  if (transform && transform->type() == ANARI_FLOAT32_MAT4) {
    transforms.emplace_back();
    std::memcpy(transforms.back().data(), transform->data(),
                16 * sizeof(float));
  } else if (transform && transform->type() == ANARI_ARRAY1D) {
    // One instance per matrix of a transform array.
    transforms =
        arrayValues<std::array<float, 16>>(i, "transform", ANARI_FLOAT32_MAT4);
  }
  Extent e;
  // An unset transform, one of another type and an array without usable matrices all count as the
  // identity, so the instance keeps its group's box.
  if (transforms.empty())
    e.addTransformed(*inner, identity);
  for (const auto &m : transforms)
    e.addTransformed(*inner, m.data());
  return e.box();
}

std::optional<Box3> worldBounds(const helium::BaseObject &w)
{
  Extent e;
  addSurfaces(e, w);
  for (const helium::BaseObject *i :
       arrayObjects(w, "instance", ANARI_INSTANCE))
    e.add(instanceBounds(*i));
  return e.box();
}

} // namespace

std::optional<Box3> objectBounds(const helium::BaseObject &object)
{
  switch (object.type()) {
  case ANARI_GEOMETRY:
    return geometryBounds(object);
  case ANARI_SURFACE:
    return surfaceBounds(object);
  case ANARI_GROUP:
    return groupBounds(object);
  case ANARI_INSTANCE:
    return instanceBounds(object);
  case ANARI_WORLD:
    return worldBounds(object);
  default:
    return std::nullopt;
  }
}

} // namespace capture_device
