/*
 * Reads array elements as numbers or as text, however they are stored. elementLayoutOf gives the
 * layout for a type name; components then takes an element from the values already decoded, else
 * from blob bytes, else from its inline text. decodeItems builds that decoded store by running
 * components once over the elements, and text relies on components for blob elements.
 */
#include "Elements.h"

#include "capture_text/HalfFloat.h"
#include "capture_text/ValueCodec.h"

#include <cmath>
#include <cstring>

namespace anari::velcomp {

namespace {

using detail::Layout;

// Little-endian unsigned value of the first min(width, 8) bytes; wider
// components keep their low 8 bytes.
uint64_t readUnsigned(const uint8_t *p, uint64_t width)
{
  const uint64_t n = width < 8 ? width : 8;
  uint64_t value = 0;
  // Assembled byte by byte, so the bytes 0x34 0x12 give 0x1234 whatever the host's byte order; a
  // width of 0 gives 0.
  for (uint64_t i = 0; i < n; ++i)
    value |= uint64_t(p[i]) << (8 * i);
  return value;
}

int64_t readSigned(const uint8_t *p, uint64_t width)
{
  const uint64_t n = width < 8 ? width : 8;
  uint64_t value = readUnsigned(p, width);
  // Sign extension: the single byte 0xFE reads as 254, its bit 7 is set, and filling ones from bit
  // 8 up gives -2. The bounds on n keep both shift counts between 0 and 63, as a shift by 64 is
  // undefined.
  if (n > 0 && n < 8 && (value >> (8 * n - 1)) & 1)
    value |= ~uint64_t(0) << (8 * n);
  return int64_t(value);
}

double readFloat(const uint8_t *p, uint64_t width)
{
  if (width == 8) {
    double d;
    // Copied because p need not be aligned for a double.
    std::memcpy(&d, p, 8);
    return d;
  }
  if (width == 4) {
    float f;
    std::memcpy(&f, p, 4);
    return f;
  }
  // Half precision; a component narrower than two bytes (only from a
  // nonsense type name) supplies what it has.
  return capture_text::halfToDouble(
      uint16_t(readUnsigned(p, width < 2 ? width : 2)));
}

} // namespace

ElementLayout elementLayoutOf(std::string_view typeName)
{
  ElementLayout result{detail::layoutOf(typeName), false};
  if (result.layout.kind != Layout::Other)
    return result;
  if (typeName == "ANARI_DATA_TYPE") {
    result.layout = Layout{Layout::Int, 1, 4};
    return result;
  }
  const capture_text::TypeInfo *type = capture_text::typeNamed(typeName);
  // An unknown type name gives null here and so stays non-opaque.
  result.opaque = type && type->isPointerOrHandle();
  return result;
}

// The index must be below elementCount, as nothing here checks it. After a false return out must
// not be used: the decoded path leaves its old contents, and the text path may have filled only
// some components.
bool Elements::components(uint64_t index, std::vector<Scalar> &out) const
{
  if (decoded) {
    if (!decoded->readable[index])
      return false;
    // Elements lie back to back: with 3 components each, element 2 starts at value 6.
    const auto first =
        decoded->values.begin() + std::ptrdiff_t(index * layout.components);
    out.assign(first, first + std::ptrdiff_t(layout.components));
    return true;
  }
  out.assign(layout.components, Scalar{});
  if (fromBlob) {
    const uint64_t width = layout.componentBytes;
    const uint8_t *element = elementData(index);
    for (uint64_t k = 0; k < layout.components; ++k) {
      const uint8_t *p = element + k * width;
      switch (layout.kind) {
      case Layout::Int:
        out[k].intValue = readSigned(p, width);
        break;
      case Layout::Float:
        out[k].floatValue = readFloat(p, width);
        break;
      case Layout::Bool:
        // Any non-zero byte is true, as the device reads a bool.
        out[k].uintValue = readUnsigned(p, width) != 0 ? 1 : 0;
        break;
      default:
        out[k].uintValue = readUnsigned(p, width);
        break;
      }
    }
    return true;
  }

  // The texts were read against the element type when the capture was
  // parsed; the same codec reads their values.
  return capture_text::forEachPart(
      (*items)[index], layout.components,
      [&](uint64_t k, std::string_view part) {
        capture_text::ComponentValue value;
        if (!capture_text::readComponentText(layout, part, value))
          return false;
        out[k].floatValue = value.floatValue;
        out[k].intValue = value.intValue;
        out[k].uintValue = value.uintValue;
        return true;
      });
}

DecodedItems Elements::decodeItems() const
{
  DecodedItems decodedItems;
  // Sized up front so that an unreadable element still keeps its zeroed slots and later ones stay
  // at index times components.
  decodedItems.readable.resize(size_t(elementCount));
  decodedItems.values.resize(size_t(elementCount * layout.components));
  std::vector<Scalar> one;
  for (uint64_t i = 0; i < elementCount; ++i) {
    decodedItems.readable[i] = components(i, one);
    if (decodedItems.readable[i])
      std::copy(one.begin(), one.end(),
                decodedItems.values.begin() +
                    std::ptrdiff_t(i * layout.components));
  }
  return decodedItems;
}

std::string Elements::text(uint64_t index) const
{
  // Inline text is returned unchanged, even when components could not read it.
  if (!fromBlob)
    return std::string((*items)[index]);
  if (opaque)
    return "<opaque>";
  std::vector<Scalar> values;
  components(index, values);
  std::string text;
  if (values.empty())
    return text;
  // A blob's element reads as the writer writes it; any kind but these
  // three is read as unsigned.
  const Layout::Kind kind = layout.kind == Layout::Bool ||
                                    layout.kind == Layout::Int ||
                                    layout.kind == Layout::Float
                                ? layout.kind
                                : Layout::UInt;
  capture_text::appendTuple(text, values.size(),
                            [&](std::string &out, uint64_t k) {
                              capture_text::ComponentValue v;
                              v.kind = kind;
                              v.componentBytes = layout.componentBytes;
                              v.floatValue = values[k].floatValue;
                              v.intValue = values[k].intValue;
                              // Bool and unsigned components both arrive in uintValue; kind tells
                              // them apart.
                              v.uintValue = values[k].uintValue;
                              capture_text::appendComponentText(out, v);
                            });
  return text;
}

} // namespace anari::velcomp
