/*
 * Turns typed memory into capture text in two steps: a type code is looked up in the shared type
 * table for its name, ID prefix or layout, then the layout drives how each component is read and
 * written. The functions share no state. Normalised fixed-point types are read as their raw
 * integers, so a UFIXED8 byte 0x80 reads as 128.
 */
#include "ValueText.h"

#include "capture_text/HalfFloat.h"

#include <cmath>
#include <cstring>

namespace capture_device {

namespace {

// Copies the bytes because an element may start at an address not aligned for T, where a direct
// typed read would be undefined.
template <typename T> T load(const unsigned char *p)
{
  T v;
  std::memcpy(&v, p, sizeof(v));
  return v;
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

// A code without a table row gives the default layout, kind Other with 0 components.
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
  // Components are packed without gaps: index 1 of an INT16_VEC3 starts 2 bytes in.
  const auto *p = static_cast<const unsigned char *>(element) +
                  index * layout.componentBytes;
  switch (layout.kind) {
  case Layout::Float:
    if (layout.componentBytes == 4)
      v.floatValue = load<float>(p);
    else if (layout.componentBytes == 2)
      v.floatValue = capture_text::halfToDouble(load<uint16_t>(p));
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
    // Any nonzero byte counts as true, so 0x02 gives 1.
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
  // Returns before the element is touched, so a null element is fine for Other.
  if (layout.kind == Layout::Other) {
    out += "<opaque>";
    return;
  }
  capture_text::appendTuple(out, layout.components,
                            [&](std::string &text, uint64_t i) {
                              capture_text::appendComponentText(
                                  text, readComponent(layout, element, i));
                            });
}

std::string elementText(const Layout &layout, const void *element)
{
  std::string out;
  appendElementText(out, layout, element);
  return out;
}

} // namespace capture_device
