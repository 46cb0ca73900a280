#include "StructuralHasher.h"

#include "InvalidCapture.h"

#include <algorithm>
#include <string>

namespace anari::velcomp {

using detail::Block;
using detail::Entry;

namespace {

constexpr uint64_t kNullHash = 0x9e3779b97f4a7c15ull;
constexpr uint64_t kOpaqueHash = 0x6a09e667f3bcc909ull;

// The entries of a block in byte order of their names; empty when the block
// already lists them in that order, as the device writes them.
std::vector<const Entry *> sortedByName(const Block &b)
{
  std::vector<const Entry *> entries;
  bool sorted = true;
  for (size_t i = 1; i < b.entries.size() && sorted; ++i)
    sorted = !(b.entries[i].name < b.entries[i - 1].name);
  if (sorted)
    return entries;
  entries.reserve(b.entries.size());
  for (const Entry &entry : b.entries)
    entries.push_back(&entry);
  const auto byName = [](const Entry *x, const Entry *y) {
    return x->name < y->name;
  };
  // The few entries of an array block are put in order in place; a merge
  // sort would take a buffer for them.
  constexpr size_t kInPlace = 16;
  if (entries.size() > kInPlace) {
    std::stable_sort(entries.begin(), entries.end(), byName);
    return entries;
  }
  for (size_t i = 1; i < entries.size(); ++i) {
    for (size_t j = i; j > 0 && byName(entries[j], entries[j - 1]); --j)
      std::swap(entries[j], entries[j - 1]);
  }
  return entries;
}

bool hasObjectItems(const Block &b)
{
  if (!b.isArray())
    return false;
  const Entry *elementType = b.find("elementType");
  return detail::isObjectType(elementType ? std::string_view(elementType->value)
                                          : std::string_view());
}

} // namespace

uint64_t StructuralHasher::kindOf(const Block &b)
{
  Fnv1a hash;
  hash.bytes(b.type);
  hash.separator();
  if (b.hasSubtype)
    hash.bytes(b.subtype);
  return hash.value();
}

bool StructuralHasher::known(int side, std::string_view id, uint64_t &hash,
                             size_t &index)
{
  if (id == "null") {
    hash = kNullHash;
    return true;
  }
  if (!isReference(id)) {
    hash = kOpaqueHash;
    return true;
  }
  index = (*m_index)[side].find(id);
  (*m_index)[side].defined(side, index, id);
  if (m_state[side][index] == State::Unknown)
    return false;
  // A cycle that leads back to a hash being computed contributes 0.
  hash = m_hashes[side][index];
  return true;
}

void StructuralHasher::begin(int side, size_t index)
{
  if (m_frames.size() >= m_maxDepth) {
    exceedLimit("the objects are nested more than " +
                std::to_string(m_maxDepth) + " levels deep");
  }
  m_state[side][index] = State::Computing;
  m_hashes[side][index] = 0;
  const Block &b = (*m_index)[side].block(index);
  m_frames.emplace_back();
  Frame &frame = m_frames.back();
  frame.side = side;
  frame.index = index;
  frame.order = sortedByName(b);
  frame.objectItems = hasObjectItems(b);
  Fnv1a &hash = frame.hash;
  hash.bytes(b.type);
  hash.separator();
  if (b.hasSubtype)
    hash.bytes(b.subtype);
  hash.separator();
}

// The hash of an object depends on the hashes of the objects it refers to;
// those are computed first, each on a level of m_frames, so that deep graphs
// take memory rather than stack.
uint64_t StructuralHasher::hash(int side, std::string_view id)
{
  // Only unordered arrays need hashes: the tables are made at the first.
  if (m_state[side].empty()) {
    m_hashes[side].resize((*m_index)[side].size());
    m_state[side].resize((*m_index)[side].size(), State::Unknown);
  }
  uint64_t value = 0;
  size_t index = 0;
  if (known(side, id, value, index))
    return value;
  const size_t top = index;
  m_frames.clear();
  begin(side, top);
  while (!m_frames.empty()) {
    Frame &frame = m_frames.back();
    if (!hashEntries(frame, index)) {
      // This level goes on with the same entry once the object it refers
      // to (index) has its hash.
      begin(frame.side, index);
      continue;
    }
    m_hashes[frame.side][frame.index] = frame.hash.value();
    m_state[frame.side][frame.index] = State::Known;
    m_frames.pop_back();
  }
  return m_hashes[side][top];
}

bool StructuralHasher::hashEntries(Frame &frame, size_t &pending)
{
  const Block &b = (*m_index)[frame.side].block(frame.index);
  Fnv1a &hash = frame.hash;
  uint64_t child = 0;
  for (; frame.entry < b.entries.size(); ++frame.entry) {
    const Entry *entry = frame.order.empty() ? &b.entries[frame.entry]
                                             : frame.order[frame.entry];
    if (!frame.entryStarted) {
      hash.bytes(entry->name);
      hash.separator();
      hash.bytes(entry->type);
      hash.separator();
      frame.entryStarted = true;
      frame.item = 0;
    }
    if (detail::isObjectType(entry->type)) {
      if (!known(frame.side, entry->value, child, pending))
        return false;
      hash.number(child);
      hash.separator();
    } else if (entry->isList) {
      for (; frame.item < entry->items.size(); ++frame.item) {
        const std::string_view item = entry->items[frame.item];
        if (frame.objectItems) {
          if (!known(frame.side, item, child, pending))
            return false;
          hash.number(child);
        } else {
          hash.bytes(item);
        }
        hash.separator();
      }
    } else {
      hash.bytes(entry->value);
      hash.separator();
    }
    frame.entryStarted = false;
  }
  return true;
}

std::vector<uint64_t> StructuralHasher::entrySignatures(int side,
                                                        const Block &b)
{
  const uint64_t kind = kindOf(b);
  const bool objectItems = hasObjectItems(b);
  std::vector<uint64_t> signatures;
  signatures.reserve(b.entries.size());
  for (const Entry &entry : b.entries) {
    Fnv1a hash;
    hash.number(kind);
    hash.separator();
    hash.bytes(entry.name);
    hash.separator();
    hash.bytes(entry.type);
    hash.separator();
    if (detail::isObjectType(entry.type)) {
      hash.number(this->hash(side, entry.value));
    } else if (entry.isList) {
      for (const auto &item : entry.items) {
        if (objectItems)
          hash.number(this->hash(side, item));
        else
          hash.bytes(item);
        hash.separator();
      }
    } else {
      hash.bytes(entry.value);
    }
    signatures.push_back(hash.value());
  }
  return signatures;
}

} // namespace anari::velcomp
