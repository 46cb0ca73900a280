#include "ValueDecoding.h"

#include "capture_text/TypeTable.h"
#include "velcomp/CaptureModel.h"

#include <anari/frontend/type_utility.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <unordered_map>

namespace capture_replay {

namespace {

using capture_text::Layout;

const std::unordered_map<std::string_view, ANARIDataType> &codesByName()
{
  static const std::unordered_map<std::string_view, ANARIDataType> codes = [] {
    std::unordered_map<std::string_view, ANARIDataType> m;
    for (const capture_text::TypeEntry &e : capture_text::typeTable)
      m.emplace(e.name, e.code);
    m.emplace("ANARI_UNKNOWN", ANARI_UNKNOWN);
    return m;
  }();
  return codes;
}

int hexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::string_view trimmed(std::string_view s)
{
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

// The components of a value text: the bare text for one component, the
// comma-separated parts of "(...)" otherwise.
std::vector<std::string_view> componentTexts(std::string_view text,
                                             uint64_t components)
{
  std::vector<std::string_view> parts;
  text = trimmed(text);
  if (components == 1) {
    parts.push_back(text);
    return parts;
  }
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return parts;
  text = text.substr(1, text.size() - 2);
  while (true) {
    const size_t comma = text.find(',');
    parts.push_back(trimmed(text.substr(0, comma)));
    if (comma == std::string_view::npos)
      break;
    text.remove_prefix(comma + 1);
  }
  return parts;
}

template <typename T> bool parseNumber(std::string_view text, T &value)
{
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

template <typename T> void appendRaw(std::vector<uint8_t> &out, T value)
{
  uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// The half-precision bits of a float; exact for every value a half holds,
// rounded to nearest even otherwise.
uint16_t halfBits(float value)
{
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  if (std::isnan(value))
    return static_cast<uint16_t>(sign | 0x7e00u);
  const float magnitude = std::fabs(value);
  if (magnitude == 0.0f)
    return sign;
  if (std::isinf(magnitude) || magnitude >= 65520.0f)
    return static_cast<uint16_t>(sign | 0x7c00u);
  int exponent = 0;
  std::frexp(magnitude, &exponent); // magnitude = m * 2^exponent, m in [0.5, 1)
  // Below the smallest normal half the step is 2^-24.
  const int shift = exponent - 1 < -14 ? 24 : 10 - (exponent - 1);
  const float scaled = std::nearbyint(std::ldexp(magnitude, shift));
  uint32_t mantissa = static_cast<uint32_t>(scaled);
  if (exponent - 1 < -14)
    return static_cast<uint16_t>(sign | mantissa);
  uint32_t biased = static_cast<uint32_t>(exponent - 1 + 15);
  if (mantissa >= 2048u) { // rounding carried into the next power of two
    mantissa >>= 1;
    ++biased;
  }
  if (biased >= 31)
    return static_cast<uint16_t>(sign | 0x7c00u);
  return static_cast<uint16_t>(sign | (biased << 10) | (mantissa & 0x3ffu));
}

bool appendFloat(std::string_view text, uint64_t width,
                 std::vector<uint8_t> &out)
{
  if (width == 8) {
    double v;
    if (!parseNumber(text, v))
      return false;
    appendRaw(out, v);
    return true;
  }
  float v;
  if (!parseNumber(text, v))
    return false;
  if (width == 4)
    appendRaw(out, v);
  else if (width == 2)
    appendRaw(out, halfBits(v));
  else
    return false;
  return true;
}

// Appends v as the integer of the given byte width, when it fits there.
template <typename Wide, typename Narrow>
bool appendIfFits(Wide v, std::vector<uint8_t> &out)
{
  if (v < Wide(std::numeric_limits<Narrow>::min()) ||
      v > Wide(std::numeric_limits<Narrow>::max()))
    return false;
  appendRaw(out, static_cast<Narrow>(v));
  return true;
}

template <typename Int8, typename Int16, typename Int32, typename Int64>
bool appendInteger(std::string_view text, uint64_t width,
                   std::vector<uint8_t> &out)
{
  Int64 v;
  if (!parseNumber(text, v))
    return false;
  switch (width) {
  case 1:
    return appendIfFits<Int64, Int8>(v, out);
  case 2:
    return appendIfFits<Int64, Int16>(v, out);
  case 4:
    return appendIfFits<Int64, Int32>(v, out);
  case 8:
    appendRaw(out, v);
    return true;
  default:
    return false;
  }
}

bool appendInt(std::string_view text, uint64_t width, std::vector<uint8_t> &out)
{
  return appendInteger<int8_t, int16_t, int32_t, int64_t>(text, width, out);
}

bool appendUInt(std::string_view text, uint64_t width,
                std::vector<uint8_t> &out)
{
  return appendInteger<uint8_t, uint16_t, uint32_t, uint64_t>(text, width, out);
}

} // namespace

std::optional<ANARIDataType> typeCodeOf(std::string_view name)
{
  const auto &codes = codesByName();
  const auto found = codes.find(name);
  if (found == codes.end())
    return std::nullopt;
  return found->second;
}

namespace {

struct TypeFacts
{
  const char *name;
  Layout layout;
};

// Name and layout of every type of the table, found once.
const std::unordered_map<int, TypeFacts> &factsByCode()
{
  static const std::unordered_map<int, TypeFacts> facts = [] {
    std::unordered_map<int, TypeFacts> m;
    for (const capture_text::TypeEntry &e : capture_text::typeTable)
      m.emplace(static_cast<int>(e.code),
                TypeFacts{e.name, anari::velcomp::detail::layoutOf(e.name)});
    return m;
  }();
  return facts;
}

const TypeFacts *factsOf(ANARIDataType type)
{
  const auto &facts = factsByCode();
  const auto found = facts.find(static_cast<int>(type));
  return found != facts.end() ? &found->second : nullptr;
}

} // namespace

const char *typeNameOf(ANARIDataType type)
{
  const TypeFacts *facts = factsOf(type);
  return facts ? facts->name : nullptr;
}

std::optional<std::string> unquote(std::string_view text)
{
  if (text.size() < 2 || text.front() != '"' || text.back() != '"')
    return std::nullopt;
  std::string out;
  out.reserve(text.size() - 2);
  const size_t end = text.size() - 1;
  for (size_t i = 1; i < end; ++i) {
    const char c = text[i];
    if (c == '"')
      return std::nullopt; // a quote inside must be escaped
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= end)
      return std::nullopt;
    switch (text[i]) {
    case 't':
      out += '\t';
      break;
    case 'n':
      out += '\n';
      break;
    case 'r':
      out += '\r';
      break;
    case '"':
      out += '"';
      break;
    case '\\':
      out += '\\';
      break;
    case 'x': {
      const int high = i + 1 < end ? hexDigit(text[i + 1]) : -1;
      const int low = i + 2 < end ? hexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0)
        return std::nullopt;
      out += static_cast<char>(high * 16 + low);
      i += 2;
      break;
    }
    default:
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::string> parameterName(std::string_view text)
{
  if (!text.empty() && text.front() == '"')
    return unquote(text);
  return std::string(text);
}

bool isObjectTypeCode(ANARIDataType type)
{
  return type >= ANARI_OBJECT && type <= ANARI_WORLD;
}

bool hasElementText(ANARIDataType type)
{
  if (type == ANARI_DATA_TYPE || type == ANARI_BOOL)
    return true;
  const TypeFacts *facts = factsOf(type);
  return facts != nullptr && facts->layout.kind != Layout::Other;
}

bool appendElementBytes(ANARIDataType type, std::string_view text,
                        std::vector<uint8_t> &out)
{
  text = trimmed(text);
  if (type == ANARI_DATA_TYPE) {
    const std::optional<ANARIDataType> code = typeCodeOf(text);
    if (!code)
      return false;
    appendRaw(out, static_cast<int32_t>(*code));
    return true;
  }
  const size_t size = anariSizeOf(type);
  if (type == ANARI_BOOL) {
    if (text != "true" && text != "false")
      return false;
    std::vector<uint8_t> value(size, 0);
    value[0] = text == "true" ? 1 : 0;
    out.insert(out.end(), value.begin(), value.end());
    return true;
  }
  const TypeFacts *facts = factsOf(type);
  if (facts == nullptr)
    return false;
  const Layout &layout = facts->layout;
  if (layout.kind == Layout::Other ||
      layout.components * layout.componentBytes != size)
    return false;
  const std::vector<std::string_view> parts =
      componentTexts(text, layout.components);
  if (parts.size() != layout.components)
    return false;
  for (std::string_view part : parts) {
    bool ok = false;
    switch (layout.kind) {
    case Layout::Float:
      ok = appendFloat(part, layout.componentBytes, out);
      break;
    case Layout::Int:
      ok = appendInt(part, layout.componentBytes, out);
      break;
    case Layout::UInt:
      ok = appendUInt(part, layout.componentBytes, out);
      break;
    default:
      break;
    }
    if (!ok)
      return false;
  }
  return true;
}

} // namespace capture_replay
