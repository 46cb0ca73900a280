/*
 * Checks the small pieces a capture model is built from: the layout read out of a type name, the
 * set of object type names, tuple splitting, block lookup, lists that view or own their elements,
 * and float text. Each test builds its own input and calls one piece directly, without parsing a
 * capture. The lists get the closest look, since copying a view shares its elements while growing
 * or copying an owning list does not.
 */
#include "CaptureModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace anari::velcomp::detail;

// The name serves three times: as the input of layoutOf, in the failure messages and as the label
// of the test.
struct LayoutCase
{
  const char *name;
  Layout expected;
};

class LayoutOf : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(LayoutOf, IsTheLayoutOfTheTypeNamed)
{
  const Layout got = layoutOf(GetParam().name);
  EXPECT_EQ(got.kind, GetParam().expected.kind) << GetParam().name;
  EXPECT_EQ(got.components, GetParam().expected.components) << GetParam().name;
  EXPECT_EQ(got.componentBytes, GetParam().expected.componentBytes)
      << GetParam().name;
}

const Layout kOther{Layout::Other, 0, 0};

// The component count covers the whole value: BOX2 has two corners of two numbers, so 4 components
// of 8 bytes, and MAT3x4 has 3 * 4 = 12.
INSTANTIATE_TEST_SUITE_P(
    Model, LayoutOf,
    testing::Values(LayoutCase{"ANARI_FLOAT32_VEC3", {Layout::Float, 3, 4}},
                    LayoutCase{"ANARI_UFIXED8_RGBA_SRGB", {Layout::UInt, 4, 1}},
                    LayoutCase{"ANARI_FLOAT64_BOX2", {Layout::Float, 4, 8}},
                    LayoutCase{"ANARI_INT32", {Layout::Int, 1, 4}},
                    LayoutCase{"ANARI_UINT64_REGION3", {Layout::UInt, 6, 8}},
                    LayoutCase{"ANARI_FIXED16_VEC2", {Layout::Int, 2, 2}},
                    LayoutCase{"ANARI_FLOAT16", {Layout::Float, 1, 2}},
                    LayoutCase{"ANARI_FLOAT32_MAT3x4", {Layout::Float, 12, 4}},
                    LayoutCase{"ANARI_FLOAT32_QUAT_IJKW",
                               {Layout::Float, 4, 4}},
                    LayoutCase{"ANARI_BOOL", {Layout::Bool, 1, 1}},
                    // Names of the pattern that no type has lay out nothing.
                    LayoutCase{"ANARI_UINT80000000", kOther},
                    LayoutCase{"ANARI_INT18446744073709551616", kOther},
                    LayoutCase{"ANARI_FLOAT8", kOther},
                    LayoutCase{"ANARI_FLOAT32_MAT5", kOther},
                    LayoutCase{"ANARI_FLOAT", kOther},
                    LayoutCase{"ANARI_FLOAT32_vec3", kOther},
                    LayoutCase{"ANARI_STRING", kOther},
                    LayoutCase{"ANARI_GEOMETRY", kOther},
                    LayoutCase{"", kOther}),
    [](const auto &info) {
      // googletest refuses an empty test name, so the empty type name gets a label in words.
      std::string label = info.param.name;
      return label.empty() ? std::string("empty") : label;
    });

TEST(Model, ObjectTypesAreExactlyTheObjectNames)
{
  for (const char *name :
       {"ANARI_OBJECT", "ANARI_ARRAY", "ANARI_ARRAY1D", "ANARI_ARRAY3D",
        "ANARI_FRAME", "ANARI_SPATIAL_FIELD", "ANARI_WORLD"})
    EXPECT_TRUE(isObjectType(name)) << name;
  // Near misses: a blank at the end, one letter changed at either end, a changed middle of the
  // same length, a name cut short and one a letter too long.
  for (const char *name :
       {"ANARI_STRING", "ANARI_DEVICE", "ANARI_LIBRARY", "ANARI_WORLD ", "",
        "XNARI_WORLD", "ANARI_WORLE", "ANARI_XXXXXAL_FIELD", "ANARI_SPATIAL",
        "ANARI_FLOAT32", "ANARI_ARRAY4D", "ANARI_SAMPLERS"})
    EXPECT_FALSE(isObjectType(name)) << name;
}

TEST(Model, SplitTupleDropsOneParenthesisPairAndTrims)
{
  using Parts = std::vector<std::string>;
  EXPECT_EQ(splitTuple("( 1 , 2 )"), (Parts{"1", "2"}));
  EXPECT_EQ(splitTuple("(1, 2, 3)"), (Parts{"1", "2", "3"}));
  // A parenthesis without its partner is no pair and stays in the part.
  EXPECT_EQ(splitTuple("("), (Parts{"("}));
  // Empty input gives one empty part, not an empty list, and so does an empty pair.
  EXPECT_EQ(splitTuple(""), (Parts{""}));
  EXPECT_EQ(splitTuple("()"), (Parts{""}));
  EXPECT_EQ(splitTuple("a,"), (Parts{"a", ""}));
  EXPECT_EQ(splitTuple("0.5"), (Parts{"0.5"}));
  // The inner pair survives because just the outermost one is dropped.
  EXPECT_EQ(splitTuple("((1), 2)"), (Parts{"(1)", "2"}));
}

TEST(Model, IsArrayNeedsTheTypeToStartWithArray)
{
  Block block;
  for (const char *type : {"array1d", "array2d", "array3d", "array"}) {
    block.type = type;
    EXPECT_TRUE(block.isArray()) << type;
  }
  for (const char *type : {"arra", "xarray1d", "Array1d", ""}) {
    block.type = type;
    EXPECT_FALSE(block.isArray()) << type;
  }
}

TEST(Model, FindGivesTheFirstEntryOfAName)
{
  Block block;
  block.entries.push_back(Entry{"a", "ANARI_INT32", "1", false, {}});
  block.entries.push_back(Entry{"b", "ANARI_INT32", "2", false, {}});
  block.entries.push_back(Entry{"a", "ANARI_INT32", "3", false, {}});
  // Stops the test here on a null result, which the next line would dereference.
  ASSERT_NE(block.find("a"), nullptr);
  EXPECT_EQ(block.find("a")->value, "1");
  EXPECT_EQ(block.find("b")->value, "2");
  EXPECT_EQ(block.find("A"), nullptr);
  EXPECT_EQ(block.find(""), nullptr);
}

// Lists made by the parser are views of the model's storage; one that is
// added to afterwards takes a copy and leaves the viewed elements alone.
TEST(Model, ListsCopyAViewBeforeTheyGrow)
{
  const Text items[] = {"a", "b"};
  ModelList<Text> view = ModelList<Text>::view(items, 2);
  ModelList<Text> copy = view;
  EXPECT_EQ(copy.data(), items);
  // The copy still shares the array here, so this call has to move it to storage of its own.
  copy.push_back("c");
  EXPECT_EQ(copy, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(view, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(items[1], "b");

  // Copying a list that owns its elements duplicates them, unlike copying a view.
  ModelList<Text> owned = copy;
  EXPECT_NE(owned.data(), copy.data());
  EXPECT_TRUE(owned == copy);
  owned = view;
  EXPECT_EQ(owned.size(), 2u);
  EXPECT_FALSE(owned == copy);
}

// Short lists keep their length beside the address, long ones elsewhere;
// views, copies and growth behave alike on both sides of that line.
TEST(Model, LongListsBehaveLikeShortOnes)
{
  // Growing by one takes the list of 2045 to 2046, a length that is also viewed directly.
  for (const size_t n : {size_t(1), size_t(2045), size_t(2046), size_t(5000)}) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < n; ++i)
      texts.push_back(std::to_string(i));
    const std::vector<Text> items(texts.begin(), texts.end());
    const ModelList<Text> view = ModelList<Text>::view(items.data(), n);
    EXPECT_EQ(view.size(), n);
    EXPECT_EQ(view.data(), items.data());
    EXPECT_EQ(view, texts);

    ModelList<Text> copy = view;
    EXPECT_EQ(copy.data(), items.data()) << n;
    copy.push_back("x");
    EXPECT_NE(copy.data(), items.data()) << n;
    EXPECT_EQ(copy.size(), n + 1);
    EXPECT_EQ(copy.back(), "x");
    EXPECT_EQ(view, texts);

    ModelList<Text> owned = copy;
    EXPECT_NE(owned.data(), copy.data()) << n;
    EXPECT_TRUE(owned == copy);
    // Moving hands over all n + 1 elements and must leave the source empty.
    owned = std::move(copy);
    EXPECT_EQ(owned.size(), n + 1);
    EXPECT_TRUE(copy.empty());
  }
}

// A Text turns into a std::string wherever one is asked for.
TEST(Model, TextsJoinWithStrings)
{
  const Text name = "geometry";
  std::vector<std::string> names;
  names.push_back(name);
  const std::string joined = "a " + name + "@" + std::string("3") + " " + name;
  EXPECT_EQ(joined, "a geometry@3 geometry");
  EXPECT_EQ(names, (std::vector<std::string>{"geometry"}));
}

TEST(Model, FormatFloatIsTheCaptureText)
{
  // The third is rounded to a float first; written as a double it would show 0.3333333432674408.
  EXPECT_EQ(formatFloat(double(1.0f / 3.0f), false), "0.33333334");
  EXPECT_EQ(formatFloat(1.0 / 3.0, true), "0.3333333333333333");
  // The sign of a negative zero must survive.
  EXPECT_EQ(formatFloat(-0.0, true), "-0");
}

} // namespace
