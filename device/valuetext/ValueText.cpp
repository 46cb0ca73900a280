#include "ValueText.h"

#include <anari/frontend/type_utility.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace capture_device {

namespace {

struct TypeEntry
{
  ANARIDataType code;
  const char *name;
  uint64_t components;
};

// The type names a capture uses, ascending by code. The name is the SDK's
// own enumerator spelled out, so the two cannot drift apart.
#define TYPE(code, components)                                                 \
  {                                                                            \
    code, #code, components                                                    \
  }
constexpr TypeEntry typeTable[] = {
    TYPE(ANARI_DATA_TYPE, 1),
    TYPE(ANARI_STRING, 1),
    TYPE(ANARI_VOID_POINTER, 1),
    TYPE(ANARI_BOOL, 1),
    TYPE(ANARI_STRING_LIST, 1),
    TYPE(ANARI_DATA_TYPE_LIST, 1),
    TYPE(ANARI_PARAMETER_LIST, 1),
    TYPE(ANARI_FUNCTION_POINTER, 1),
    TYPE(ANARI_MEMORY_DELETER, 1),
    TYPE(ANARI_STATUS_CALLBACK, 1),
    TYPE(ANARI_FRAME_COMPLETION_CALLBACK, 1),
    TYPE(ANARI_LIBRARY, 1),
    TYPE(ANARI_DEVICE, 1),
    TYPE(ANARI_OBJECT, 1),
    TYPE(ANARI_ARRAY, 1),
    TYPE(ANARI_ARRAY1D, 1),
    TYPE(ANARI_ARRAY2D, 1),
    TYPE(ANARI_ARRAY3D, 1),
    TYPE(ANARI_CAMERA, 1),
    TYPE(ANARI_FRAME, 1),
    TYPE(ANARI_GEOMETRY, 1),
    TYPE(ANARI_GROUP, 1),
    TYPE(ANARI_INSTANCE, 1),
    TYPE(ANARI_LIGHT, 1),
    TYPE(ANARI_MATERIAL, 1),
    TYPE(ANARI_RENDERER, 1),
    TYPE(ANARI_SURFACE, 1),
    TYPE(ANARI_SAMPLER, 1),
    TYPE(ANARI_SPATIAL_FIELD, 1),
    TYPE(ANARI_VOLUME, 1),
    TYPE(ANARI_WORLD, 1),
    TYPE(ANARI_INT8, 1),
    TYPE(ANARI_INT8_VEC2, 2),
    TYPE(ANARI_INT8_VEC3, 3),
    TYPE(ANARI_INT8_VEC4, 4),
    TYPE(ANARI_UINT8, 1),
    TYPE(ANARI_UINT8_VEC2, 2),
    TYPE(ANARI_UINT8_VEC3, 3),
    TYPE(ANARI_UINT8_VEC4, 4),
    TYPE(ANARI_INT16, 1),
    TYPE(ANARI_INT16_VEC2, 2),
    TYPE(ANARI_INT16_VEC3, 3),
    TYPE(ANARI_INT16_VEC4, 4),
    TYPE(ANARI_UINT16, 1),
    TYPE(ANARI_UINT16_VEC2, 2),
    TYPE(ANARI_UINT16_VEC3, 3),
    TYPE(ANARI_UINT16_VEC4, 4),
    TYPE(ANARI_INT32, 1),
    TYPE(ANARI_INT32_VEC2, 2),
    TYPE(ANARI_INT32_VEC3, 3),
    TYPE(ANARI_INT32_VEC4, 4),
    TYPE(ANARI_UINT32, 1),
    TYPE(ANARI_UINT32_VEC2, 2),
    TYPE(ANARI_UINT32_VEC3, 3),
    TYPE(ANARI_UINT32_VEC4, 4),
    TYPE(ANARI_INT64, 1),
    TYPE(ANARI_INT64_VEC2, 2),
    TYPE(ANARI_INT64_VEC3, 3),
    TYPE(ANARI_INT64_VEC4, 4),
    TYPE(ANARI_UINT64, 1),
    TYPE(ANARI_UINT64_VEC2, 2),
    TYPE(ANARI_UINT64_VEC3, 3),
    TYPE(ANARI_UINT64_VEC4, 4),
    TYPE(ANARI_FIXED8, 1),
    TYPE(ANARI_FIXED8_VEC2, 2),
    TYPE(ANARI_FIXED8_VEC3, 3),
    TYPE(ANARI_FIXED8_VEC4, 4),
    TYPE(ANARI_UFIXED8, 1),
    TYPE(ANARI_UFIXED8_VEC2, 2),
    TYPE(ANARI_UFIXED8_VEC3, 3),
    TYPE(ANARI_UFIXED8_VEC4, 4),
    TYPE(ANARI_FIXED16, 1),
    TYPE(ANARI_FIXED16_VEC2, 2),
    TYPE(ANARI_FIXED16_VEC3, 3),
    TYPE(ANARI_FIXED16_VEC4, 4),
    TYPE(ANARI_UFIXED16, 1),
    TYPE(ANARI_UFIXED16_VEC2, 2),
    TYPE(ANARI_UFIXED16_VEC3, 3),
    TYPE(ANARI_UFIXED16_VEC4, 4),
    TYPE(ANARI_FIXED32, 1),
    TYPE(ANARI_FIXED32_VEC2, 2),
    TYPE(ANARI_FIXED32_VEC3, 3),
    TYPE(ANARI_FIXED32_VEC4, 4),
    TYPE(ANARI_UFIXED32, 1),
    TYPE(ANARI_UFIXED32_VEC2, 2),
    TYPE(ANARI_UFIXED32_VEC3, 3),
    TYPE(ANARI_UFIXED32_VEC4, 4),
    TYPE(ANARI_FIXED64, 1),
    TYPE(ANARI_FIXED64_VEC2, 2),
    TYPE(ANARI_FIXED64_VEC3, 3),
    TYPE(ANARI_FIXED64_VEC4, 4),
    TYPE(ANARI_UFIXED64, 1),
    TYPE(ANARI_UFIXED64_VEC2, 2),
    TYPE(ANARI_UFIXED64_VEC3, 3),
    TYPE(ANARI_UFIXED64_VEC4, 4),
    TYPE(ANARI_FLOAT16, 1),
    TYPE(ANARI_FLOAT16_VEC2, 2),
    TYPE(ANARI_FLOAT16_VEC3, 3),
    TYPE(ANARI_FLOAT16_VEC4, 4),
    TYPE(ANARI_FLOAT32, 1),
    TYPE(ANARI_FLOAT32_VEC2, 2),
    TYPE(ANARI_FLOAT32_VEC3, 3),
    TYPE(ANARI_FLOAT32_VEC4, 4),
    TYPE(ANARI_FLOAT64, 1),
    TYPE(ANARI_FLOAT64_VEC2, 2),
    TYPE(ANARI_FLOAT64_VEC3, 3),
    TYPE(ANARI_FLOAT64_VEC4, 4),
    TYPE(ANARI_UFIXED8_R_SRGB, 1),
    TYPE(ANARI_UFIXED8_RA_SRGB, 2),
    TYPE(ANARI_UFIXED8_RGB_SRGB, 3),
    TYPE(ANARI_UFIXED8_RGBA_SRGB, 4),
    TYPE(ANARI_INT32_BOX1, 2),
    TYPE(ANARI_INT32_BOX2, 4),
    TYPE(ANARI_INT32_BOX3, 6),
    TYPE(ANARI_INT32_BOX4, 8),
    TYPE(ANARI_FLOAT32_BOX1, 2),
    TYPE(ANARI_FLOAT32_BOX2, 4),
    TYPE(ANARI_FLOAT32_BOX3, 6),
    TYPE(ANARI_FLOAT32_BOX4, 8),
    TYPE(ANARI_FLOAT32_MAT2, 4),
    TYPE(ANARI_FLOAT32_MAT3, 9),
    TYPE(ANARI_FLOAT32_MAT4, 16),
    TYPE(ANARI_FLOAT32_MAT2x3, 6),
    TYPE(ANARI_FLOAT32_MAT3x4, 12),
    TYPE(ANARI_FLOAT32_QUAT_IJKW, 4),
    TYPE(ANARI_UINT64_REGION1, 2),
    TYPE(ANARI_UINT64_REGION2, 4),
    TYPE(ANARI_UINT64_REGION3, 6),
    TYPE(ANARI_UINT64_REGION4, 8),
    TYPE(ANARI_FLOAT64_BOX1, 2),
    TYPE(ANARI_FLOAT64_BOX2, 4),
    TYPE(ANARI_FLOAT64_BOX3, 6),
    TYPE(ANARI_FLOAT64_BOX4, 8),
};
#undef TYPE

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

void appendComponentText(std::string &out, const ComponentValue &v)
{
  switch (v.kind) {
  case Layout::Float:
    capture_text::appendFloat(out, v.floatValue, v.componentBytes == 8);
    break;
  case Layout::Int:
  case Layout::UInt: {
    char digits[24];
    const std::to_chars_result r =
        v.kind == Layout::Int
            ? std::to_chars(digits, digits + sizeof(digits), v.intValue)
            : std::to_chars(digits, digits + sizeof(digits), v.uintValue);
    out.append(digits, r.ptr);
    break;
  }
  case Layout::Bool:
    out += v.uintValue != 0 ? "true" : "false";
    break;
  default:
    out += "<opaque>";
    break;
  }
}

} // namespace

const char *typeName(ANARIDataType type)
{
  const TypeEntry *e = findType(type);
  return e ? e->name : "ANARI_UNKNOWN";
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

std::string componentText(const ComponentValue &value)
{
  std::string out;
  appendComponentText(out, value);
  return out;
}

std::string tupleText(const ComponentValue *values, size_t count)
{
  std::string out;
  if (count == 1) {
    appendComponentText(out, values[0]);
    return out;
  }
  out.push_back('(');
  for (size_t i = 0; i < count; ++i) {
    if (i > 0)
      out += ", ";
    appendComponentText(out, values[i]);
  }
  out.push_back(')');
  return out;
}

void appendElementText(std::string &out, const Layout &layout,
                       const void *element)
{
  if (layout.kind == Layout::Other) {
    out += "<opaque>";
    return;
  }
  if (layout.components == 1) {
    appendComponentText(out, readComponent(layout, element, 0));
    return;
  }
  out.push_back('(');
  for (uint64_t i = 0; i < layout.components; ++i) {
    if (i > 0)
      out += ", ";
    appendComponentText(out, readComponent(layout, element, i));
  }
  out.push_back(')');
}

std::string elementText(const Layout &layout, const void *element)
{
  std::string out;
  appendElementText(out, layout, element);
  return out;
}

std::string quoteString(std::string_view text)
{
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      if (byte < 0x20 || byte == 0x7f) {
        out += "\\x";
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0xf]);
      } else {
        out.push_back(c);
      }
      break;
    }
  }
  out.push_back('"');
  return out;
}

} // namespace capture_device
