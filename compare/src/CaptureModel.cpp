#include "velcomp/CaptureModel.h"

#include "ParserText.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace anari::velcomp::detail {

bool Block::isArray() const
{
  return type.compare(0, 5, "array") == 0;
}

const Entry *Block::find(const std::string &name) const
{
  for (const Entry &entry : entries) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

namespace {

struct Suffix
{
  const char *text;
  uint64_t components;
};

constexpr std::array<Suffix, 22> kSuffixes{{
    {"", 1},          {"_VEC2", 2},      {"_VEC3", 3},    {"_VEC4", 4},
    {"_BOX1", 2},     {"_BOX2", 4},      {"_BOX3", 6},    {"_BOX4", 8},
    {"_REGION1", 2},  {"_REGION2", 4},   {"_REGION3", 6}, {"_REGION4", 8},
    {"_MAT2", 4},     {"_MAT3", 9},      {"_MAT4", 16},   {"_MAT2x3", 6},
    {"_MAT3x4", 12},  {"_QUAT_IJKW", 4}, {"_R_SRGB", 1},  {"_RA_SRGB", 2},
    {"_RGB_SRGB", 3}, {"_RGBA_SRGB", 4},
}};

struct Prefix
{
  const char *text;
  Layout::Kind kind;
};

// Tried in this order: "ANARI_UFIXED" before "ANARI_FIXED" does not matter
// for correctness, but "ANARI_UINT" must come before "ANARI_INT".
constexpr std::array<Prefix, 5> kPrefixes{{
    {"ANARI_FLOAT", Layout::Float},
    {"ANARI_UFIXED", Layout::UInt},
    {"ANARI_FIXED", Layout::Int},
    {"ANARI_UINT", Layout::UInt},
    {"ANARI_INT", Layout::Int},
}};

constexpr std::array<std::string_view, 18> kObjectTypes{{
    "ANARI_OBJECT",
    "ANARI_ARRAY",
    "ANARI_ARRAY1D",
    "ANARI_ARRAY2D",
    "ANARI_ARRAY3D",
    "ANARI_CAMERA",
    "ANARI_FRAME",
    "ANARI_GEOMETRY",
    "ANARI_GROUP",
    "ANARI_INSTANCE",
    "ANARI_LIGHT",
    "ANARI_MATERIAL",
    "ANARI_RENDERER",
    "ANARI_SURFACE",
    "ANARI_SAMPLER",
    "ANARI_SPATIAL_FIELD",
    "ANARI_VOLUME",
    "ANARI_WORLD",
}};

bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

} // namespace

Layout layoutOf(const std::string &typeName)
{
  if (typeName == "ANARI_BOOL")
    return Layout{Layout::Bool, 1, 1};

  for (const Prefix &prefix : kPrefixes) {
    const size_t length = std::strlen(prefix.text);
    if (typeName.compare(0, length, prefix.text) != 0 ||
        typeName.size() <= length || !isDigit(typeName[length]))
      continue;
    // The bit width, read exactly; a width beyond 64 bits is no layout.
    uint64_t bits = 0;
    bool fits = true;
    size_t pos = length;
    for (; pos < typeName.size() && isDigit(typeName[pos]); ++pos) {
      const uint64_t digit = uint64_t(typeName[pos] - '0');
      if (bits > (UINT64_MAX - digit) / 10)
        fits = false;
      else
        bits = bits * 10 + digit;
    }
    if (!fits)
      return Layout{};
    const std::string suffix = typeName.substr(pos);
    for (const Suffix &entry : kSuffixes) {
      if (suffix == entry.text)
        return Layout{prefix.kind, entry.components, bits / 8};
    }
    return Layout{};
  }
  return Layout{};
}

bool isObjectType(const std::string &typeName)
{
  // Called for every entry; views compare their lengths first.
  const std::string_view name(typeName);
  for (std::string_view objectType : kObjectTypes) {
    if (name == objectType)
      return true;
  }
  return false;
}

std::vector<std::string> splitTuple(const std::string &text)
{
  size_t begin = 0;
  size_t end = text.size();
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
    begin = 1;
    end = text.size() - 1;
  }
  std::vector<std::string> parts;
  for (;;) {
    const size_t comma = text.find(',', begin);
    if (comma == std::string::npos || comma >= end) {
      parts.push_back(trim(text.substr(begin, end - begin)));
      return parts;
    }
    parts.push_back(trim(text.substr(begin, comma - begin)));
    begin = comma + 1;
  }
}

} // namespace anari::velcomp::detail
