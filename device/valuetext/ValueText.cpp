#include "ValueText.h"

#include "capture_text/TypeTable.h"

#include <anari/frontend/type_utility.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace capture_device {

namespace {

using capture_text::TypeEntry;
using capture_text::typeTable;

const TypeEntry *findType(ANARIDataType type)
{
  const TypeEntry *end = std::end(typeTable);
  const TypeEntry *e = std::lower_bound(
      std::begin(typeTable), end, type,
      [](const TypeEntry &a, ANARIDataType t) { return a.code < t; });
  return e != end && e->code == type ? e : nullptr;
}

bool startsWith(const char *text, const char *prefix)
{
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

Layout::Kind kindOfName(const char *name)
{
  if (startsWith(name, "ANARI_FLOAT"))
    return Layout::Float;
  if (startsWith(name, "ANARI_UFIXED") || startsWith(name, "ANARI_UINT"))
    return Layout::UInt;
  if (startsWith(name, "ANARI_FIXED") || startsWith(name, "ANARI_INT"))
    return Layout::Int;
  return Layout::Other;
}

template <typename T> T load(const unsigned char *p)
{
  T v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

double halfToDouble(uint16_t bits)
{
  const bool negative = (bits & 0x8000u) != 0;
  const int exponent = (bits >> 10) & 0x1f;
  const int fraction = bits & 0x3ff;
  double v;
  if (exponent == 31)
    v = fraction == 0 ? INFINITY : NAN;
  else if (exponent == 0)
    v = std::ldexp(static_cast<double>(fraction), -24);
  else
    v = std::ldexp(static_cast<double>(fraction + 1024), exponent - 25);
  return negative ? -v : v;
}

} // namespace

const char *typeName(ANARIDataType type)
{
  return capture_text::typeNameOf(uint32_t(type));
}

const char *objectTypeName(ANARIDataType type)
{
  switch (type) {
  case ANARI_ARRAY1D:
    return "array1d";
  case ANARI_ARRAY2D:
    return "array2d";
  case ANARI_ARRAY3D:
    return "array3d";
  case ANARI_CAMERA:
    return "camera";
  case ANARI_FRAME:
    return "frame";
  case ANARI_GEOMETRY:
    return "geometry";
  case ANARI_GROUP:
    return "group";
  case ANARI_INSTANCE:
    return "instance";
  case ANARI_LIGHT:
    return "light";
  case ANARI_MATERIAL:
    return "material";
  case ANARI_RENDERER:
    return "renderer";
  case ANARI_SURFACE:
    return "surface";
  case ANARI_SAMPLER:
    return "sampler";
  case ANARI_SPATIAL_FIELD:
    return "spatialField";
  case ANARI_VOLUME:
    return "volume";
  case ANARI_WORLD:
    return "world";
  default:
    return "object";
  }
}

Layout layoutOfType(ANARIDataType type)
{
  Layout layout;
  if (type == ANARI_BOOL) {
    layout.kind = Layout::Bool;
    layout.components = 1;
    layout.componentBytes = anariSizeOf(type);
    return layout;
  }
  const TypeEntry *e = findType(type);
  if (e == nullptr)
    return layout;
  const Layout::Kind kind = kindOfName(e->name);
  const uint64_t bytes = anariSizeOf(type);
  if (kind == Layout::Other || e->components == 0 || bytes == 0)
    return layout;
  layout.kind = kind;
  layout.components = e->components;
  layout.componentBytes = bytes / e->components;
  return layout;
}

ComponentValue readComponent(const Layout &layout, const void *element,
                             uint64_t index)
{
  ComponentValue v;
  v.kind = layout.kind;
  v.componentBytes = layout.componentBytes;
  const auto *p = static_cast<const unsigned char *>(element) +
                  index * layout.componentBytes;
  switch (layout.kind) {
  case Layout::Float:
    if (layout.componentBytes == 4)
      v.floatValue = load<float>(p);
    else if (layout.componentBytes == 2)
      v.floatValue = halfToDouble(load<uint16_t>(p));
    else
      v.floatValue = load<double>(p);
    break;
  case Layout::Int:
    if (layout.componentBytes == 1)
      v.intValue = load<int8_t>(p);
    else if (layout.componentBytes == 2)
      v.intValue = load<int16_t>(p);
    else if (layout.componentBytes == 4)
      v.intValue = load<int32_t>(p);
    else
      v.intValue = load<int64_t>(p);
    break;
  case Layout::UInt:
    if (layout.componentBytes == 1)
      v.uintValue = load<uint8_t>(p);
    else if (layout.componentBytes == 2)
      v.uintValue = load<uint16_t>(p);
    else if (layout.componentBytes == 4)
      v.uintValue = load<uint32_t>(p);
    else
      v.uintValue = load<uint64_t>(p);
    break;
  case Layout::Bool:
    v.uintValue = *p != 0 ? 1 : 0;
    break;
  default:
    break;
  }
  return v;
}

void appendElementText(std::string &out, const Layout &layout,
                       const void *element)
{
  if (layout.kind == Layout::Other) {
    out += "<opaque>";
    return;
  }
  if (layout.components == 1) {
    capture_text::appendComponentText(out, readComponent(layout, element, 0));
    return;
  }
  out.push_back('(');
  for (uint64_t i = 0; i < layout.components; ++i) {
    if (i > 0)
      out += ", ";
    capture_text::appendComponentText(out, readComponent(layout, element, i));
  }
  out.push_back(')');
}

std::string elementText(const Layout &layout, const void *element)
{
  std::string out;
  appendElementText(out, layout, element);
  return out;
}

} // namespace capture_device
