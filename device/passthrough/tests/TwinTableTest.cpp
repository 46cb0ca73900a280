// The twin table against std::map on random inserts, replacements, lookups
// and removals, with keys packed closely enough to make long probe runs
// that wrap around the table's end.

#include "passthrough/TwinTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace capture_device {
namespace {

// Puts a TwinTable and a std::map through the same seeded operations and requires equal answers,
// then tries null as a key. Keys are numbers turned into addresses 16 apart: 0 gives 16 and 1
// gives 32, so none is null.
const void *keyOf(uint64_t n)
{
  return reinterpret_cast<const void *>(uintptr_t((n + 1) * 16));
}

TEST(TwinTable, BehavesAsAMapOnRandomOperations)
{
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 random(seed);
    TwinTable table;
    std::map<const void *, int32_t> reference;
    // From 90 keys at seed 1 to 850 at seed 20, so 20000 steps hit each key many times, present
    // and absent.
    const uint64_t keys = 50 + seed * 40;
    for (int step = 0; step < 20000; ++step) {
      const void *key = keyOf(random() % keys);
      switch (random() % 3) {
      case 0: {
        Twin twin;
        twin.publicReferences = int32_t(random() % 1000);
        table.insert(key, twin);
        reference[key] = twin.publicReferences;
        break;
      }
      case 1:
        table.erase(key);
        reference.erase(key);
        break;
      default: {
        const Twin *found = table.find(key);
        const auto expected = reference.find(key);
        // Must come first: once both agree on presence, a found twin means expected can be
        // dereferenced.
        ASSERT_EQ(found != nullptr, expected != reference.end());
        if (found) {
          ASSERT_EQ(found->publicReferences, expected->second);
        }
      }
      }
    }
    // The lambda catches stale or wrong entries, and the count those skipped or visited twice.
    size_t count = 0;
    table.forEach([&](const void *key, const Twin &twin) {
      ++count;
      ASSERT_EQ(reference.at(key), twin.publicReferences);
    });
    EXPECT_EQ(count, reference.size());
  }
}

TEST(TwinTable, NullIsNeverFound)
{
  TwinTable table;
  EXPECT_EQ(table.find(nullptr), nullptr);
  table.insert(keyOf(1), Twin{});
  EXPECT_EQ(table.find(nullptr), nullptr);
  // Erasing null must leave the stored key alone.
  table.erase(nullptr);
  EXPECT_NE(table.find(keyOf(1)), nullptr);
}

} // namespace
} // namespace capture_device
