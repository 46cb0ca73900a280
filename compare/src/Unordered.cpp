#include "Differ.h"

#include "InvalidCapture.h"

#include <algorithm>

namespace anari::velcomp {

using detail::Block;
using detail::Entry;

namespace {

constexpr uint64_t kNullHash = 0x9e3779b97f4a7c15ull;

// 64-bit FNV-1a over a stream of byte strings and separators.
class Fnv1a
{
public:
  void bytes(const std::string &text)
  {
    for (unsigned char c : text)
      byte(c);
  }
  void separator() { byte(0xff); }
  void number(uint64_t value) { bytes(std::to_string(value)); }
  uint64_t value() const { return m_hash; }

private:
  void byte(unsigned char c)
  {
    m_hash ^= c;
    m_hash *= 0x100000001b3ull;
  }

  uint64_t m_hash{0xcbf29ce484222325ull};
};

} // namespace

bool Differ::isUnordered(const std::string &path,
                         const std::string &elementType) const
{
  if (!detail::isObjectType(elementType))
    return false;
  if (m_options.allArraysUnordered)
    return true;
  if (m_patterns.empty())
    return false;
  const std::vector<Segment> pathSegments = segments(path);
  for (const std::vector<Segment> &pattern : m_patterns) {
    if (patternMatches(pattern, pathSegments))
      return true;
  }
  return false;
}

uint64_t Differ::structuralHash(int side, const std::string &id)
{
  if (id == "null")
    return kNullHash;
  auto &cache = m_hashCache[side];
  const auto cached = cache.find(id);
  if (cached != cache.end())
    return cached->second;
  // A cycle that leads back here while this hash is computed contributes 0.
  cache.emplace(id, 0);
  DepthGuard depth(*this);

  const Block &b = block(side, id);
  const bool objectItems =
      b.isArray() && detail::isObjectType(fieldOf(b, "elementType"));
  std::vector<const Entry *> entries;
  entries.reserve(b.entries.size());
  for (const Entry &entry : b.entries)
    entries.push_back(&entry);
  std::stable_sort(
      entries.begin(), entries.end(),
      [](const Entry *x, const Entry *y) { return x->name < y->name; });

  Fnv1a hash;
  hash.bytes(b.type);
  hash.separator();
  if (b.hasSubtype)
    hash.bytes(b.subtype);
  hash.separator();
  for (const Entry *entry : entries) {
    hash.bytes(entry->name);
    hash.separator();
    hash.bytes(entry->type);
    hash.separator();
    if (detail::isObjectType(entry->type)) {
      hash.number(structuralHash(side, entry->value));
      hash.separator();
    } else if (entry->isList) {
      for (const std::string &item : entry->items) {
        if (objectItems)
          hash.number(structuralHash(side, item));
        else
          hash.bytes(item);
        hash.separator();
      }
    } else {
      hash.bytes(entry->value);
      hash.separator();
    }
  }
  // The cache may have rehashed during the recursion; look the slot up again.
  cache[id] = hash.value();
  return hash.value();
}

void Differ::countTrialSteps(uint64_t steps)
{
  m_trialSteps += steps;
  if (m_trialSteps > m_limits.maxTrialSteps) {
    throw InvalidCapture("matching the elements of the unordered array at '" +
                         m_trialRootPath + "' takes more than " +
                         std::to_string(m_limits.maxTrialSteps) +
                         " trial comparisons");
  }
}

bool Differ::trial(const std::string &path, const std::string &e,
                   const std::string &a)
{
  const size_t logLength = m_pairLog.size();
  const bool wasProbing = m_probing;
  const size_t probeCount = m_probeCount;
  m_probing = true;
  compareRef(path, e, a);
  m_probing = wasProbing;
  while (m_pairLog.size() > logLength) {
    const auto &[expectedId, actualId] = m_pairLog.back();
    m_expectedToActual.erase(expectedId);
    m_actualToExpected.erase(actualId);
    m_pairLog.pop_back();
  }
  const bool success = m_probeCount == probeCount;
  // The differences of a trial are its own: an enclosing trial counts only
  // the real comparisons made inside it, not the failed attempts of this one.
  m_probeCount = probeCount;
  return success;
}

void Differ::compareUnordered(const std::string &path,
                              const std::vector<std::string> &eItems,
                              const std::vector<std::string> &aItems)
{
  const auto elementPath = [&](size_t i) {
    return path + "[" + std::to_string(i) + "]";
  };
  std::vector<bool> matchedE(eItems.size(), false);
  std::vector<bool> matchedA(aItems.size(), false);

  // Actual indexes by hash, in ascending order. The first pass takes them
  // in that order, so the unmatched ones of a bucket start at `next`.
  struct Bucket
  {
    std::vector<size_t> indexes;
    size_t next{0};
  };
  std::unordered_map<uint64_t, Bucket> byHash;
  for (size_t k = 0; k < aItems.size(); ++k)
    byHash[structuralHash(1, aItems[k])].indexes.push_back(k);

  for (size_t i = 0; i < eItems.size(); ++i) {
    const auto found = byHash.find(structuralHash(0, eItems[i]));
    if (found == byHash.end())
      continue;
    Bucket &bucket = found->second;
    if (bucket.next == bucket.indexes.size())
      continue;
    const size_t k = bucket.indexes[bucket.next++];
    matchedE[i] = true;
    matchedA[k] = true;
    compareRef(elementPath(i), eItems[i], aItems[k]);
  }

  std::vector<size_t> openA;
  for (size_t k = 0; k < aItems.size(); ++k) {
    if (!matchedA[k])
      openA.push_back(k);
  }
  for (size_t i = 0; i < eItems.size() && !openA.empty(); ++i) {
    if (matchedE[i])
      continue;
    if (!m_probing)
      m_trialRootPath = path;
    for (size_t slot = 0; slot < openA.size(); ++slot) {
      const size_t k = openA[slot];
      if (!trial(elementPath(i), eItems[i], aItems[k]))
        continue;
      matchedE[i] = true;
      matchedA[k] = true;
      openA.erase(openA.begin() + std::ptrdiff_t(slot));
      compareRef(elementPath(i), eItems[i], aItems[k]);
      break;
    }
  }

  for (size_t i = 0; i < eItems.size(); ++i) {
    if (!matchedE[i]) {
      addNote(elementPath(i),
              "no matching element, expected " +
                  (eItems[i] == "null" ? std::string("null")
                                       : describe(0, eItems[i])));
    }
  }
  for (size_t k = 0; k < aItems.size(); ++k) {
    if (!matchedA[k]) {
      addNote(elementPath(k),
              "unexpected element, " + (aItems[k] == "null"
                                            ? std::string("null")
                                            : describe(1, aItems[k])));
    }
  }
}

} // namespace anari::velcomp
