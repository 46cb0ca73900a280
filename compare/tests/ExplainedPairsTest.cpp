// Leftover elements of unordered arrays explained by their closest partner:
// their differences under a path that names both indexes.

#include "CaptureFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace velcomp_test;
using Lines = std::vector<std::string>;

// One surface: a triangle geometry with three inline vertices and a matte
// material; n names the objects.
struct Surface
{
  Surface(std::string n, std::string vertex1 = "(1, 0, 0)",
          std::string color = "(0.2, 0.8, 0.2)", std::string extra = "")
      : n(std::move(n)), vertex1(std::move(vertex1)), color(std::move(color)),
        extra(std::move(extra))
  {
  }
  std::string n;
  std::string vertex1;
  std::string color;
  std::string extra; // further lines of the surface block
};

std::string scene(const std::vector<Surface> &list)
{
  std::vector<std::string> ids;
  std::string text;
  for (const Surface &s : list) {
    ids.push_back("surface@" + s.n);
    text += "surface@" + s.n + " {\n  geometry ANARI_GEOMETRY geometry@" + s.n +
            "\n  material ANARI_MATERIAL material@" + s.n + "\n" + s.extra +
            "}\n"
            "geometry@" +
            s.n + " \"triangle\" {\n  vertex.position ANARI_ARRAY1D array1d@v" +
            s.n +
            "\n}\n"
            "array1d@v" +
            s.n +
            " {\n  elementType ANARI_FLOAT32_VEC3\n  dimensions (3)\n"
            "  data [\n    (" +
            s.n + ", 0, 0)\n    " + s.vertex1 + "\n    (0, 1, " + s.n +
            ")\n  ]\n}\n"
            "material@" +
            s.n + " \"matte\" {\n  color ANARI_FLOAT32_VEC3 " + s.color +
            "\n}\n";
  }
  return worldWithSurfaces(ids) + text;
}

DiffOptions unordered()
{
  DiffOptions options;
  options.unorderedArrays = {"world.surface"};
  return options;
}

TEST(ExplainedPairs, ChangedColourAndMovedVertex)
{
  const std::string expected = scene({{"0"}, {"1"}, {"2"}, {"3"}});
  struct
  {
    const char *label;
    std::vector<Surface> actual;
    Lines messages;
  } cases[] = {
      {"colour",
       {{"3"}, {"0"}, {"1", "(1, 0, 0)", "(0.2, 0.7, 0.2)"}, {"2"}},
       {"world.surface[1~2].material.color: expected (0.2, 0.8, 0.2), got "
        "(0.2, 0.7, 0.2)"}},
      {"vertex",
       {{"2", "(1.001, 0, 0)"}, {"1"}, {"0"}, {"3"}},
       {"world.surface[2~0].geometry.vertex.position[1]: expected (1, 0, 0), "
        "got (1.001, 0, 0)"}},
      // Two changed surfaces find their own partners, not the next ones.
      {"two",
       {{"3", "(1, 0, 0)", "(0, 0, 1)"},
        {"0"},
        {"2"},
        {"1", "(1, 0, 0)", "(0, 0, 2)"}},
       {"world.surface[1~3].material.color: expected (0.2, 0.8, 0.2), got "
        "(0, 0, 2)",
        "world.surface[3~0].material.color: expected (0.2, 0.8, 0.2), got "
        "(0, 0, 1)"}},
  };
  for (const auto &c : cases) {
    const DiffResult result = diffTexts(expected, scene(c.actual), unordered());
    EXPECT_EQ(messages(result), c.messages) << c.label;
    EXPECT_EQ(result.total, c.messages.size()) << c.label;
  }
}

TEST(ExplainedPairs, ElementsWithoutAPlausiblePartnerKeepTheirNotes)
{
  // Nothing of the new surface equals anything of the old one, and its
  // structure differs (an extra parameter): no partner.
  Surface stranger{"9", "(5, 5, 5)", "(1, 1, 1)", "  id ANARI_UINT32 7\n"};
  const DiffResult result =
      diffTexts(scene({{"0"}, {"1"}}), scene({{"0"}, stranger}), unordered());
  EXPECT_EQ(messages(result),
            (Lines{"world.surface[1]: no matching element, expected a surface",
                   "world.surface[1]: unexpected element, a surface"}));
}

TEST(ExplainedPairs, SameStructureWithoutSharedEntriesStillPairs)
{
  // Every value differs but the structure is the same: the pair is still
  // explained, element by element.
  Surface changed{"1", "(1, 2, 0)", "(0, 0, 0)"};
  const DiffResult result =
      diffTexts(scene({{"1"}}), scene({changed}), unordered());
  EXPECT_EQ(messages(result),
            (Lines{"world.surface[0].geometry.vertex.position[1]: expected "
                   "(1, 0, 0), got (1, 2, 0)",
                   "world.surface[0].material.color: expected (0.2, 0.8, "
                   "0.2), got (0, 0, 0)"}));
}

TEST(ExplainedPairs, NestedUnorderedArraysExplainInside)
{
  // The instance groups of a world compared as unordered sets, each group's
  // surfaces too: the leftover instance pair explains its own leftover
  // surface pair.
  const auto world = [](const std::string &color) {
    return "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
           "world@0 {\n  instance ANARI_ARRAY1D array1d@0\n}\n"
           "array1d@0 {\n  elementType ANARI_INSTANCE\n  dimensions (1)\n"
           "  data [\n    instance@0\n  ]\n}\n"
           "instance@0 \"transform\" {\n  group ANARI_GROUP group@0\n}\n"
           "group@0 {\n  surface ANARI_ARRAY1D array1d@1\n}\n"
           "array1d@1 {\n  elementType ANARI_SURFACE\n  dimensions (2)\n"
           "  data [\n    surface@0\n    surface@1\n  ]\n}\n"
           "surface@0 {\n  material ANARI_MATERIAL material@0\n}\n"
           "surface@1 {\n  material ANARI_MATERIAL material@1\n}\n"
           "material@0 \"matte\" {\n  color ANARI_FLOAT32_VEC3 (1, 0, 0)\n}\n"
           "material@1 \"matte\" {\n  color ANARI_FLOAT32_VEC3 " +
           color + "\n}\n";
  };
  DiffOptions options;
  options.allArraysUnordered = true;
  EXPECT_EQ(
      messages(diffTexts(world("(0, 1, 0)"), world("(0, 0.5, 0)"), options)),
      (Lines{"world.instance[0].group.surface[1].material.color: "
             "expected (0, 1, 0), got (0, 0.5, 0)"}));
}

} // namespace
