#include "ValueText.h"

#include <cmath>
#include <cstring>

namespace capture_device {

namespace {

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
  return capture_text::idPrefixOf(uint32_t(type));
}

Layout layoutOfType(ANARIDataType type)
{
  const capture_text::TypeInfo *info = capture_text::typeOfCode(uint32_t(type));
  return info ? info->layout : Layout{};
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
