// The compact store of committed values gives back what helium held: the
// same type and bytes, strings and string lists, through copies, moves and
// assignments, and it holds one INTERNAL reference on an object value for as
// long as it lives.

#include "core/CommittedValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace capture_device {
namespace {

// A value to store and the label that names it in failure traces.
struct ValueCase
{
  const char *label;
  helium::AnariAny value;
};

// Covers values of at most sixteen bytes, larger ones, text, lists, a null object and no value at
// all.
std::vector<ValueCase> valueCases()
{
  // Sixteen floats take 64 bytes, whereas the two vectors below take exactly 16 each (4 x 4 and 2
  // x 8), the largest size here labelled as kept in place.
  const float mat4[16] = {1, 2,  3,  4,  5,  6,  7,  8,
                          9, 10, 11, 12, 13, 14, 15, 16};
  const float vec4[4] = {0.5f, -1, 2, 3};
  // The first component needs more than 32 bits, so a copy that cut it down to 32 would read back
  // as 0.
  const uint64_t uvec2[2] = {1ull << 40, 7};
  const int32_t dataType = ANARI_FLOAT32_VEC3;
  const float one = 1.5f;
  // The null pointer ends the list, not the empty string: all three entries have to survive,
  // including the one in the middle.
  const char *list[] = {"a", "", "a string longer than sixteen bytes", nullptr};
  const char *emptyList[] = {nullptr};
  int pointee = 0;
  return {
      {"float", helium::AnariAny(ANARI_FLOAT32, &one)},
      {"vec4InPlace", helium::AnariAny(ANARI_FLOAT32_VEC4, vec4)},
      {"uvec2InPlace", helium::AnariAny(ANARI_UINT64_VEC2, uvec2)},
      {"mat4OnHeap", helium::AnariAny(ANARI_FLOAT32_MAT4, mat4)},
      {"dataType", helium::AnariAny(ANARI_DATA_TYPE, &dataType)},
      {"voidPointer", helium::AnariAny(ANARI_VOID_POINTER, &pointee)},
      {"emptyString", helium::AnariAny(ANARI_STRING, "")},
      {"shortString", helium::AnariAny(ANARI_STRING, "matte")},
      {"longString",
       helium::AnariAny(ANARI_STRING, "a name of more than sixteen bytes")},
      {"stringList", helium::AnariAny(ANARI_STRING_LIST, list)},
      {"emptyStringList", helium::AnariAny(ANARI_STRING_LIST, emptyList)},
      {"nullArray", helium::AnariAny(ANARI_ARRAY1D, nullptr)},
      {"unset", helium::AnariAny()},
  };
}

// A failed ASSERT leaves only this function, so the caller goes on with its next check.
void expectSame(const CommittedValue &kept, const helium::AnariAny &value)
{
  // An unset value has no type of its own to compare; it is stored as ANARI_UNKNOWN and has no
  // data to check further.
  ASSERT_EQ(kept.type(), value.valid() ? value.type() : ANARI_UNKNOWN);
  if (!value.valid())
    return;
  EXPECT_TRUE(kept.toAny() == value);
  if (value.type() == ANARI_STRING) {
    EXPECT_EQ(kept.getString(), value.getString());
    // For a string, data() has to give null-terminated characters, which is checked apart from
    // getString().
    EXPECT_STREQ(static_cast<const char *>(kept.data()),
                 value.getString().c_str());
  } else if (value.type() == ANARI_STRING_LIST) {
    EXPECT_EQ(kept.getStringList(), value.getStringList());
  } else {
    // Comparing raw bytes suits only fixed-size types, which is why strings and lists are compared
    // by content above.
    EXPECT_EQ(
        std::memcmp(kept.data(), value.data(), anari::sizeOf(value.type())), 0);
  }
}

TEST(CommittedValue, KeepsEveryKindOfValueThroughCopiesAndMoves)
{
  for (const ValueCase &c : valueCases()) {
    SCOPED_TRACE(c.label);
    const CommittedValue kept(c.value);
    expectSame(kept, c.value);
    // The copy is made to be moved from, so that `kept` stays intact as the source for the later
    // steps.
    CommittedValue copy(kept);
    expectSame(copy, c.value);
    CommittedValue moved(std::move(copy));
    expectSame(moved, c.value);
    // Assigned over a value on the heap and over one in place.
    CommittedValue assigned(
        helium::AnariAny(ANARI_STRING, "to be replaced by it"));
    assigned = kept;
    expectSame(assigned, c.value);
    const float zero = 0;
    CommittedValue movedInto(helium::AnariAny(ANARI_FLOAT32, &zero));
    movedInto = std::move(moved);
    expectSame(movedInto, c.value);
    std::vector<CommittedValue> grown;
    // Growing to nine elements makes the vector reallocate along the way, so earlier elements are
    // relocated while they hold values.
    for (int i = 0; i < 9; ++i)
      grown.push_back(kept);
    for (const CommittedValue &v : grown)
      expectSame(v, c.value);
  }
}

TEST(CommittedValue, HoldsOneReferenceOnAnObjectPerLivingValue)
{
  auto *object = new helium::RefCounted; // with one public reference
  // Counts only INTERNAL references; the public one held by the test keeps the object alive and
  // never shows up here.
  auto internal = [&] { return object->useCount(helium::RefType::INTERNAL); };
  {
    const helium::AnariAny any(ANARI_GEOMETRY, &object);
    ASSERT_EQ(internal(), 1u);
    CommittedValue kept(any);
    // One reference for `any` and one for `kept`.
    EXPECT_EQ(internal(), 2u);
    {
      CommittedValue copy(kept);
      std::vector<CommittedValue> copies(3, kept);
      // `any`, `kept`, `copy` and the three vector elements make 6.
      EXPECT_EQ(internal(), 6u);
      CommittedValue moved(std::move(copy));
      // A move hands the reference over, so `copy` no longer counts and the total stays at 6.
      EXPECT_EQ(internal(), 6u);
      const float zero = 0;
      // Overwriting an object value with a float must give up its reference: 6 becomes 5.
      moved = CommittedValue(helium::AnariAny(ANARI_FLOAT32, &zero));
      EXPECT_EQ(internal(), 5u);
    }
    EXPECT_EQ(internal(), 2u);
    {
      const helium::AnariAny back = kept.toAny();
      // The returned value holds a reference of its own, dropped again at the end of this block.
      EXPECT_EQ(internal(), 3u);
    }
    EXPECT_EQ(internal(), 2u);
  }
  EXPECT_EQ(internal(), 0u);
  // This drops the last reference and destroys the object, so its count must be read before this.
  object->refDec(helium::RefType::PUBLIC);
}

} // namespace
} // namespace capture_device
