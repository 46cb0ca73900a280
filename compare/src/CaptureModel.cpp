#include "velcomp/CaptureModel.h"

#include "ParserText.h"
#include "TupleParts.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace anari::velcomp::detail {

bool Block::isArray() const
{
  return type.compare(0, 5, "array") == 0;
}

const Entry *Block::find(std::string_view name) const
{
  for (const Entry &entry : entries) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

struct ObjectMap::Order
{
  std::vector<size_t> byRank; // block numbers in byte order of their IDs
  std::vector<size_t> rankOf; // the inverse
};

ObjectMap::ObjectMap() = default;
ObjectMap::ObjectMap(ObjectMap &&) noexcept = default;
ObjectMap &ObjectMap::operator=(ObjectMap &&) noexcept = default;
ObjectMap::~ObjectMap() = default;

ObjectMap::value_type ObjectMap::const_iterator::operator*() const
{
  const Block &block = m_map->m_blocks[m_map->order().byRank[m_rank]];
  return value_type(block.id, block);
}

namespace {

// A slot holds the high half of the ID's hash and the block number + 1, so
// that a probe compares IDs only when their hashes agree.
uint64_t hashOf(std::string_view id)
{
  return std::hash<std::string_view>()(id);
}
uint64_t slotOf(uint64_t hash, size_t index)
{
  return (hash & ~uint64_t(0xffffffff)) | uint64_t(index + 1);
}

} // namespace

namespace {

// Splits an ID of the form type@n, n a decimal number without leading zeros
// of at most nine digits; false for any other ID.
bool splitNumbered(std::string_view id, std::string_view &type, size_t &n)
{
  const size_t at = id.find('@');
  if (at == std::string_view::npos || at + 1 == id.size() ||
      id.size() - at > 10 || (id[at + 1] == '0' && id.size() - at > 2))
    return false;
  n = 0;
  for (size_t i = at + 1; i < id.size(); ++i) {
    if (id[i] < '0' || id[i] > '9')
      return false;
    n = n * 10 + size_t(id[i] - '0');
  }
  type = id.substr(0, at);
  return true;
}

} // namespace

const ObjectMap::Numbered *ObjectMap::numberedTable(std::string_view type) const
{
  for (const Numbered &table : m_numbered) {
    if (table.type == type)
      return &table;
  }
  return nullptr;
}

size_t ObjectMap::indexOf(std::string_view id) const
{
  std::string_view type;
  size_t n;
  if (splitNumbered(id, type, n)) {
    const Numbered *table = numberedTable(type);
    if (table && n < table->indexes.size() && table->indexes[n] != 0)
      return table->indexes[n] - 1;
  }
  return hashedIndexOf(id);
}

size_t ObjectMap::hashedIndexOf(std::string_view id) const
{
  if (m_hashed == 0)
    return npos;
  const uint64_t hash = hashOf(id);
  const uint64_t tag = hash & ~uint64_t(0xffffffff);
  const size_t mask = m_slots.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const uint64_t slot = m_slots[at];
    if (slot == 0)
      return npos;
    const size_t index = size_t(slot & 0xffffffff) - 1;
    if ((slot & ~uint64_t(0xffffffff)) == tag && m_blocks[index].id == id)
      return index;
  }
}

const Block &ObjectMap::at(std::string_view id) const
{
  const size_t index = indexOf(id);
  if (index == npos)
    throw std::out_of_range("no object block '" + std::string(id) + "'");
  return m_blocks[index];
}

const Block &ObjectMap::operator[](std::string_view id) const
{
  static const Block kNone;
  const size_t index = indexOf(id);
  return index == npos ? kNone : m_blocks[index];
}

ObjectMap::const_iterator ObjectMap::find(std::string_view id) const
{
  const size_t index = indexOf(id);
  return index == npos ? end() : const_iterator(this, order().rankOf[index]);
}

ObjectMap::const_iterator ObjectMap::begin() const
{
  return const_iterator(this, 0);
}

const ObjectMap::Order &ObjectMap::order() const
{
  // Sorting is the costly part of an ordered map; only iteration needs it.
  if (m_order && m_order->byRank.size() == m_blocks.size())
    return *m_order;
  auto order = std::make_unique<Order>();
  order->byRank.resize(m_blocks.size());
  std::iota(order->byRank.begin(), order->byRank.end(), size_t(0));
  std::sort(
      order->byRank.begin(), order->byRank.end(),
      [this](size_t x, size_t y) { return m_blocks[x].id < m_blocks[y].id; });
  order->rankOf.resize(m_blocks.size());
  for (size_t rank = 0; rank < order->byRank.size(); ++rank)
    order->rankOf[order->byRank[rank]] = rank;
  m_order = std::move(order);
  return *m_order;
}

void ObjectMap::reserve(size_t blocks)
{
  m_blocks.reserve(blocks);
}

void ObjectMap::rehash(size_t slots)
{
  std::vector<uint64_t> old(slots, 0);
  old.swap(m_slots);
  const size_t mask = slots - 1;
  for (const uint64_t slot : old) {
    if (slot == 0)
      continue;
    const size_t index = size_t(slot & 0xffffffff) - 1;
    size_t at = hashOf(m_blocks[index].id) & mask;
    while (m_slots[at] != 0)
      at = (at + 1) & mask;
    m_slots[at] = slot;
  }
}

bool ObjectMap::insert(Block block)
{
  // Block numbers live in 32 bits of a slot; a text of that many blocks
  // would be tens of gigabytes.
  if (m_blocks.size() >= 0xfffffffe)
    throw std::length_error("too many object blocks");
  if (indexOf(block.id) != npos)
    return false;
  // A type@n ID goes into the table of its type as long as n stays near
  // the number of blocks, so that a crafted number cannot claim much memory.
  std::string_view type;
  size_t n;
  if (splitNumbered(block.id, type, n) && n <= 2 * m_blocks.size() + 1024) {
    Numbered *table = nullptr;
    for (Numbered &candidate : m_numbered) {
      if (candidate.type == type)
        table = &candidate;
    }
    if (!table)
      table = &m_numbered.emplace_back(Numbered{type, {}});
    if (n >= table->indexes.size())
      table->indexes.resize(std::max(n + 1, 2 * table->indexes.size()), 0);
    table->indexes[n] = m_blocks.size() + 1;
    m_blocks.push_back(std::move(block));
    m_order.reset();
    return true;
  }
  // At most half full, so that probe sequences stay short.
  if (2 * (m_hashed + 1) > m_slots.size())
    rehash(m_slots.empty() ? 16 : 2 * m_slots.size());
  const uint64_t hash = hashOf(block.id);
  const size_t mask = m_slots.size() - 1;
  size_t at = hash & mask;
  while (m_slots[at] != 0)
    at = (at + 1) & mask;
  m_slots[at] = slotOf(hash, m_blocks.size());
  ++m_hashed;
  m_blocks.push_back(std::move(block));
  m_order.reset();
  return true;
}

void *ModelArena::raw(size_t bytes, size_t alignment)
{
  size_t pad = size_t(-reinterpret_cast<uintptr_t>(m_next)) & (alignment - 1);
  if (m_left < bytes + pad) {
    // Chunks grow with the model, so a large capture needs few of them.
    constexpr size_t kMinChunk = size_t(64) << 10;
    size_t chunk = std::max(kMinChunk, bytes + alignment);
    if (!m_chunks.empty())
      chunk = std::max(
          chunk, std::min(size_t(64) << 20, m_chunks.size() * kMinChunk * 4));
    m_chunks.emplace_back(new unsigned char[chunk]);
    m_next = m_chunks.back().get();
    m_left = chunk;
    pad = size_t(-reinterpret_cast<uintptr_t>(m_next)) & (alignment - 1);
  }
  unsigned char *p = m_next + pad;
  m_next = p + bytes;
  m_left -= bytes + pad;
  return p;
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

Layout layoutOf(std::string_view typeName)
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
    const std::string_view suffix = typeName.substr(pos);
    for (const Suffix &entry : kSuffixes) {
      if (suffix == entry.text)
        return Layout{prefix.kind, entry.components, bits / 8};
    }
    return Layout{};
  }
  return Layout{};
}

bool isObjectType(std::string_view name)
{
  // Called for every entry; views compare their lengths first.
  for (std::string_view objectType : kObjectTypes) {
    if (name == objectType)
      return true;
  }
  return false;
}

void splitTuple(std::string_view text, std::vector<std::string_view> &parts)
{
  parts.clear();
  TupleParts tuple(text);
  for (std::string_view part; tuple.next(part);)
    parts.push_back(part);
}

namespace {

// An item of the dimensions as an unsigned decimal number; text that is no
// number reads as 0. False when the number does not fit in 64 bits.
bool readDimension(std::string_view text, uint64_t &out)
{
  out = 0;
  for (char c : text) {
    if (!isDigit(c))
      break;
    const uint64_t digit = uint64_t(c - '0');
    if (out > (UINT64_MAX - digit) / 10)
      return false;
    out = out * 10 + digit;
  }
  return true;
}

} // namespace

std::optional<uint64_t> elementCountOf(std::string_view dimensions)
{
  uint64_t count = 1;
  std::vector<std::string_view> items;
  splitTuple(dimensions, items);
  for (std::string_view item : items) {
    uint64_t size;
    if (!readDimension(item, size))
      return std::nullopt;
    if (size != 0 && count > UINT64_MAX / size)
      return std::nullopt;
    count *= size;
  }
  return count;
}

std::vector<std::string> splitTuple(std::string_view text)
{
  std::vector<std::string_view> views;
  splitTuple(text, views);
  return std::vector<std::string>(views.begin(), views.end());
}

} // namespace anari::velcomp::detail
