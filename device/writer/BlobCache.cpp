/*
 * Remembers blob summaries across renders in two maps: find() moves a match from the last render's
 * map to the current one, keep() adds new ones, and endRender() must close each render.
 */
#include "BlobCache.h"

#include <cstring>

namespace capture_device {

namespace {

bool sameArray(const BlobSummary &a, const BlobSummary &b)
{
  return a.dataModified == b.dataModified && a.elementType == b.elementType &&
         a.dimensions == b.dimensions && a.data == b.data &&
         std::memcmp(a.sizes, b.sizes, sizeof(a.sizes)) == 0;
}

} // namespace

const BlobSummary *BlobCache::find(const helium::Array *array,
                                   const BlobSummary &current)
{
  if (current.dataModified == 0)
    return nullptr;
  // An array met twice in one render has already moved here.
  if (const auto done = kept.find(array); done != kept.end())
    return sameArray(done->second, current) ? &done->second : nullptr;
  const auto found = previous.find(array);
  if (found == previous.end() || !sameArray(found->second, current))
    return nullptr;
  // Map nodes stay put, so the returned pointer survives later insertions.
  const auto [at, inserted] = kept.emplace(array, std::move(found->second));
  (void)inserted;
  previous.erase(found);
  return &at->second;
}

void BlobCache::keep(const helium::Array *array, BlobSummary summary)
{
  if (summary.dataModified == 0)
    return;
  kept[array] = std::move(summary);
}

void BlobCache::endRender()
{
  // After the swap, kept holds the older entries, which clear() drops.
  previous.swap(kept);
  kept.clear();
}

} // namespace capture_device
