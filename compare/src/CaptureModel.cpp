#include "CaptureModel.h"

#include "LargePages.h"

#include "ParserText.h"
#include "TupleParts.h"

#include "capture_text/ValueCodec.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace anari::velcomp::detail {

struct ObjectMap::Order
{
  std::vector<size_t> byRank; // block numbers in byte order of their IDs
  std::vector<size_t> rankOf; // the inverse
};

void ObjectMap::FreeChunk::operator()(Block *chunk) const
{
  std::allocator<Block>().deallocate(chunk, kChunk);
}

ObjectMap::ObjectMap() = default;

ObjectMap::ObjectMap(ObjectMap &&other) noexcept
    : m_chunks(std::move(other.m_chunks)), m_size(other.m_size),
      m_numbered(std::move(other.m_numbered)),
      m_slots(std::move(other.m_slots)), m_hashed(other.m_hashed),
      m_order(std::move(other.m_order))
{
  other.m_chunks.clear();
  other.m_size = 0;
  other.m_hashed = 0;
}

ObjectMap &ObjectMap::operator=(ObjectMap &&other) noexcept
{
  if (this != &other) {
    for (size_t i = 0; i < m_size; ++i)
      slot(i).~Block();
    m_chunks = std::move(other.m_chunks);
    m_size = other.m_size;
    m_numbered = std::move(other.m_numbered);
    m_slots = std::move(other.m_slots);
    m_hashed = other.m_hashed;
    m_order = std::move(other.m_order);
    other.m_chunks.clear();
    other.m_size = 0;
    other.m_hashed = 0;
  }
  return *this;
}

ObjectMap::~ObjectMap()
{
  for (size_t i = 0; i < m_size; ++i)
    slot(i).~Block();
}

ObjectMap::value_type ObjectMap::const_iterator::operator*() const
{
  const Block &block = m_map->byIndex(m_map->order().byRank[m_rank]);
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

// Splits an ID that ends in '@' and a decimal number without leading zeros
// of at most nine digits; false for any other ID. Read from the back, so
// that the common case costs a few byte tests.
bool splitNumbered(std::string_view id, std::string_view &type, size_t &n)
{
  size_t at = id.size();
  while (at > 0 && id[at - 1] >= '0' && id[at - 1] <= '9')
    --at;
  const size_t digits = id.size() - at;
  if (digits == 0 || digits > 9 || at == 0 || id[at - 1] != '@' ||
      (digits > 1 && id[at] == '0'))
    return false;
  n = 0;
  for (size_t i = at; i < id.size(); ++i)
    n = n * 10 + size_t(id[i] - '0');
  type = id.substr(0, at - 1);
  return true;
}

// The first and the last 8 bytes of a type name (fewer when it is short)
// with its length: equal keys mean equal names up to 16 bytes.
void typeKey(std::string_view type, uint64_t &head, uint64_t &tail)
{
  head = 0;
  tail = type.size();
  if (type.size() >= 8) {
    std::memcpy(&head, type.data(), 8);
    uint64_t last;
    std::memcpy(&last, type.data() + type.size() - 8, 8);
    tail ^= last << 8 | last >> 56;
  } else {
    std::memcpy(&head, type.data(), type.size());
  }
}

} // namespace

const ObjectMap::Numbered *ObjectMap::numberedTable(std::string_view type) const
{
  uint64_t head, tail;
  typeKey(type, head, tail);
  for (const Numbered &table : m_numbered) {
    if (table.head == head && table.tail == tail &&
        (type.size() <= 16 || table.type == type))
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
    const uint64_t entry = m_slots[at];
    if (entry == 0)
      return npos;
    const size_t index = size_t(entry & 0xffffffff) - 1;
    if ((entry & ~uint64_t(0xffffffff)) == tag && byIndex(index).id == id)
      return index;
  }
}

const Block &ObjectMap::at(std::string_view id) const
{
  const size_t index = indexOf(id);
  if (index == npos)
    throw std::out_of_range("no object block '" + std::string(id) + "'");
  return byIndex(index);
}

const Block &ObjectMap::operator[](std::string_view id) const
{
  static const Block kNone;
  const size_t index = indexOf(id);
  return index == npos ? kNone : byIndex(index);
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
  if (m_order && m_order->byRank.size() == m_size)
    return *m_order;
  auto order = std::make_unique<Order>();
  order->byRank.resize(m_size);
  std::iota(order->byRank.begin(), order->byRank.end(), size_t(0));
  std::sort(
      order->byRank.begin(), order->byRank.end(),
      [this](size_t x, size_t y) { return byIndex(x).id < byIndex(y).id; });
  order->rankOf.resize(m_size);
  for (size_t rank = 0; rank < order->byRank.size(); ++rank)
    order->rankOf[order->byRank[rank]] = rank;
  m_order = std::move(order);
  return *m_order;
}

void ObjectMap::reserve(size_t blocks)
{
  m_chunks.reserve((blocks + kChunk - 1) / kChunk);
}

void ObjectMap::rehash(size_t slots)
{
  std::vector<uint64_t> old(slots, 0);
  old.swap(m_slots);
  const size_t mask = slots - 1;
  for (const uint64_t entry : old) {
    if (entry == 0)
      continue;
    const size_t index = size_t(entry & 0xffffffff) - 1;
    size_t at = hashOf(byIndex(index).id) & mask;
    while (m_slots[at] != 0)
      at = (at + 1) & mask;
    m_slots[at] = entry;
  }
}

bool ObjectMap::insert(Block block)
{
  // Block numbers live in 32 bits of a slot; a text of that many blocks
  // would be tens of gigabytes.
  if (m_size >= 0xfffffffe)
    throw std::length_error("too many object blocks");
  if (m_size == m_chunks.size() * kChunk) {
    m_chunks.reserve(m_chunks.size() + 1);
    m_chunks.emplace_back(std::allocator<Block>().allocate(kChunk));
  }
  // A type@n ID goes into the table of its type as long as n stays near
  // the number of blocks, so that a crafted number cannot claim much memory.
  std::string_view type;
  size_t n;
  Numbered *table = nullptr;
  if (splitNumbered(block.id, type, n)) {
    table = const_cast<Numbered *>(numberedTable(type));
    if (table && n < table->indexes.size() && table->indexes[n] != 0)
      return false;
    if (n > 2 * m_size + 1024)
      table = nullptr;
    else if (!table) {
      uint64_t head, tail;
      typeKey(type, head, tail);
      table = &m_numbered.emplace_back(Numbered{head, tail, type, {}});
    }
  }
  // An ID that is numbered now may have been hashed when it came first.
  if (hashedIndexOf(block.id) != npos)
    return false;
  if (table) {
    if (n >= table->indexes.size())
      table->indexes.resize(std::max(n + 1, 2 * table->indexes.size()), 0);
    table->indexes[n] = uint32_t(m_size + 1);
  } else {
    // At most half full, so that probe sequences stay short.
    if (2 * (m_hashed + 1) > m_slots.size())
      rehash(m_slots.empty() ? 16 : 2 * m_slots.size());
    const uint64_t hash = hashOf(block.id);
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    while (m_slots[at] != 0)
      at = (at + 1) & mask;
    m_slots[at] = slotOf(hash, m_size);
    ++m_hashed;
  }
  new (&slot(m_size)) Block(std::move(block));
  ++m_size;
  m_order.reset();
  return true;
}

void *ModelArena::raw(size_t bytes, size_t alignment)
{
  size_t room;
  unsigned char *p = static_cast<unsigned char *>(tail(alignment, room));
  if (room < bytes)
    p = static_cast<unsigned char *>(fresh(bytes));
  take(bytes);
  return p;
}

void *ModelArena::tail(size_t alignment, size_t &bytes)
{
  const size_t pad =
      size_t(-reinterpret_cast<uintptr_t>(m_next)) & (alignment - 1);
  if (m_left < pad) {
    bytes = 0;
    return m_next;
  }
  m_next += pad;
  m_left -= pad;
  bytes = m_left;
  return m_next;
}

void ModelArena::adopt(ModelArena &&other)
{
  // The current chunk stays the one to allocate from.
  m_chunks.reserve(m_chunks.size() + other.m_chunks.size());
  for (std::unique_ptr<unsigned char[]> &chunk : other.m_chunks)
    m_chunks.push_back(std::move(chunk));
  other.m_chunks.clear();
  other.m_next = nullptr;
  other.m_left = 0;
}

void *ModelArena::fresh(size_t bytes)
{
  // Chunks grow with the model, so a large capture needs few of them.
  constexpr size_t kMinChunk = size_t(64) << 10;
  size_t chunk = std::max(kMinChunk, bytes);
  if (!m_chunks.empty())
    chunk = std::max(
        chunk, std::min(size_t(64) << 20, m_chunks.size() * kMinChunk * 4));
  m_chunks.emplace_back(new unsigned char[chunk]);
  preferLargePages(m_chunks.back().get(), chunk);
  m_next = m_chunks.back().get();
  m_left = chunk;
  return m_next;
}

namespace {

bool isDigit(char c)
{
  return c >= '0' && c <= '9';
}

} // namespace

Layout layoutOf(std::string_view typeName)
{
  return capture_text::layoutOfName(typeName);
}

namespace {

// An object type name by its length and its last 8 bytes, which with the
// common "ANARI_" prefix tell every name of up to 14 bytes apart.
struct ObjectTypeKey
{
  size_t size;
  uint64_t last;
  const char *name;
};

uint64_t lastEightBytes(std::string_view name)
{
  uint64_t last;
  std::memcpy(&last, name.data() + name.size() - 8, 8);
  return last;
}

struct ObjectTypeKeys
{
  std::vector<ObjectTypeKey> keys;
  size_t shortest{SIZE_MAX};
  size_t longest{0};
};

const ObjectTypeKeys &objectTypeKeys()
{
  static const ObjectTypeKeys keys = [] {
    ObjectTypeKeys made;
    for (const capture_text::TypeRow &row : capture_text::typeRows) {
      if (!capture_text::isObjectTypeCode(row.code))
        continue;
      const std::string_view name = row.name;
      made.keys.push_back({name.size(), lastEightBytes(name), row.name});
      made.shortest = std::min(made.shortest, name.size());
      made.longest = std::max(made.longest, name.size());
    }
    return made;
  }();
  return keys;
}

} // namespace

bool isObjectType(std::string_view name)
{
  // Called for every entry, so integers are compared, not texts.
  constexpr std::string_view kPrefix = "ANARI_";
  const ObjectTypeKeys &known = objectTypeKeys();
  if (name.size() < known.shortest || name.size() > known.longest ||
      std::memcmp(name.data(), kPrefix.data(), kPrefix.size()) != 0)
    return false;
  const uint64_t last = lastEightBytes(name);
  for (const ObjectTypeKey &key : known.keys) {
    if (key.size == name.size() && key.last == last)
      return name.size() - kPrefix.size() <= 8 ||
             std::memcmp(name.data(), key.name, name.size()) == 0;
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
  TupleParts items(dimensions);
  for (std::string_view item; items.next(item);) {
    uint64_t size;
    if (!readDimension(item, size))
      return std::nullopt;
    if (size != 0 && count > UINT64_MAX / size)
      return std::nullopt;
    count *= size;
  }
  return count;
}

// The parser packs these behind one another; every byte counts once per
// entry and block of a capture.
static_assert(sizeof(Entry) <= 7 * sizeof(Text) / 2, "Entry grew");
static_assert(sizeof(Block) <= 7 * sizeof(Text) / 2, "Block grew");

std::vector<std::string> splitTuple(std::string_view text)
{
  std::vector<std::string_view> views;
  splitTuple(text, views);
  return std::vector<std::string>(views.begin(), views.end());
}

} // namespace anari::velcomp::detail
