// The parts of the comparison engine on their own: the sink differences go
// to, the tree of first paths, the pairings a trial takes back, the
// structural hash and the unordered matcher.

#include "CaptureFixtures.h"
#include "DifferenceSink.h"
#include "InvalidCapture.h"
#include "ObjectIndex.h"
#include "Pairings.h"
#include "PathTree.h"
#include "StructuralHasher.h"

#include "CaptureModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace anari::velcomp;
using velcomp_test::captureText;

// Two parsed captures of the given object blocks (and a frame) and the
// indexes of their blocks.
struct TwoModels
{
  // The member initializers run before this body, so the indexes are constructed over models that
  // are still empty and the parse fills those models afterwards. The models must stay declared
  // before the indexes, and the texts are kept as members so that they live as long as the models
  // parsed from them.
  TwoModels(const std::string &expected, const std::string &actual)
  {
    std::string error;
    texts = {captureText("frame@0 {\n}\n" + expected),
             captureText("frame@0 {\n}\n" + actual)};
    for (int side = 0; side < 2; ++side) {
      EXPECT_TRUE(detail::parseCapture(texts[side], models[side], error))
          << error;
    }
  }
  std::array<std::string, 2> texts;
  std::array<detail::Model, 2> models;
  std::array<ObjectIndex, 2> index{ObjectIndex(models[0]),
                                   ObjectIndex(models[1])};
};

TEST(DifferenceSink, RecordingKeepsTheFirstAndCountsAll)
{
  DiffResult result;
  // The second argument is the number of differences to keep; later ones are only counted.
  RecordingSink sink(result, 2);
  EXPECT_TRUE(sink.records());
  EXPECT_FALSE(sink.countedOnly()); // room left: the caller adds it
  sink.add("a", "1", "2");
  sink.addNote("b", "note");
  // On a full sink this call is not a plain query: it adds one to the total, and the caller then
  // skips building the difference.
  EXPECT_TRUE(sink.countedOnly()); // full: counted here
  sink.add("c", "3", "4");
  sink.count();
  sink.countStructure(5); // only trials count structure apart
  sink.addSummary("d", 7);
  // The five are the two kept differences, the countedOnly() call that found the sink full, the
  // add() after it and the count(). Neither the structure count nor the summary adds to the total.
  EXPECT_EQ(result.total, 5u);
  ASSERT_EQ(result.differences.size(), 2u);
  EXPECT_EQ(result.differences[0].message(), "a: expected 1, got 2");
  EXPECT_EQ(result.differences[1].message(), "b: note");
}

TEST(DifferenceSink, SummaryTakesRoomButIsNotCounted)
{
  DiffResult result;
  RecordingSink sink(result, 5);
  sink.addSummary("data", 3);
  // The summary fills a place in the list, but the elements it speaks for must be counted
  // separately by whoever finds them.
  EXPECT_EQ(result.total, 0u);
  ASSERT_EQ(result.differences.size(), 1u);
  EXPECT_EQ(result.differences[0].message(), "data: 3 more elements differ");
  EXPECT_EQ(result.differences[0].summarizedElements, 3u);
}

TEST(DifferenceSink, CountingCountsEverythingAndKeepsNothing)
{
  CountingSink sink;
  EXPECT_FALSE(sink.records());
  // A counting sink never has room, so each such call counts one difference.
  EXPECT_TRUE(sink.countedOnly());
  sink.add("a", "1", "2");
  sink.addNote("b", "note");
  sink.count();
  sink.addSummary("c", 9);
  sink.countStructure();
  sink.countStructure(2);
  // The path is passed as a callable because spelling it out costs work; a counting sink must
  // never invoke it.
  bool asked = false;
  sink.noteDeviation(1.0, 2.0, 0, 1, [&] {
    asked = true;
    return std::string("x");
  });
  // The four are countedOnly(), add(), addNote() and count(). The summary is left out, and
  // structure is kept in its own counter, 1 + 2 = 3.
  EXPECT_EQ(sink.differences(), 4u);
  EXPECT_EQ(sink.structure(), 3u);
  EXPECT_FALSE(asked);
}

TEST(DifferenceSink, DeviationsKeepTheLargestAndAskForPathsOnlyThen)
{
  DiffResult result;
  RecordingSink sink(result, 50);
  int asked = 0;
  const auto note = [&](double x, double y, const char *path) {
    sink.noteDeviation(x, y, 1, 3, [&] {
      ++asked;
      return std::string(path);
    });
  };
  note(1.0, 1.5, "first");
  // The first deviation sets both records, but how often it asks for its path is left open; only
  // later calls that set no record are held to asking no more.
  const int afterFirst = asked;
  note(1.0, 1.25, "smaller");
  EXPECT_EQ(asked, afterFirst);
  // This is 2 absolute, a new record, but 2 / 6 relative, which equals the 0.5 / 1.5 already held.
  // A tie does not replace the record, so the relative one stays with "first".
  note(4.0, 6.0, "larger");
  note(1.0, 1.0, "equal");
  // An infinite difference would beat every finite one, so it must be ignored rather than
  // recorded.
  note(1.0, std::numeric_limits<double>::infinity(), "infinite");
  EXPECT_EQ(result.largestAbsolute.path, "larger");
  EXPECT_EQ(result.largestAbsolute.value, 2.0);
  EXPECT_EQ(result.largestRelative.path, "first");
  EXPECT_DOUBLE_EQ(result.largestRelative.value, 0.5 / 1.5);
  EXPECT_EQ(result.largestRelative.component, 1u);
  EXPECT_EQ(result.largestRelative.components, 3u);
}

TEST(PathTree, NodesSpellTheirWholePaths)
{
  // The first argument says whether nodes are kept, the second limits the total bytes of path
  // text.
  PathTree tree(true, 1000);
  const size_t world = tree.add(PathTree::kNoNode, "world");
  const size_t surface = tree.add(world, ".surface");
  const size_t first = tree.add(surface, "[0]");
  const size_t second = tree.add(surface, "[1]");
  EXPECT_EQ(tree.pathOf(first), "world.surface[0]");
  EXPECT_EQ(tree.pathOf(second), "world.surface[1]");
  EXPECT_EQ(tree.pathOf(PathTree::kNoNode), "");

  // A trial comparison can add nodes after a mark and drop them all at once. Node numbers obtained
  // since the mark must not be used after the rollback, because they are handed out again for
  // other paths.
  const PathTree::Mark mark = tree.mark();
  const size_t trial = tree.add(second, ".geometry");
  EXPECT_EQ(tree.pathOf(trial), "world.surface[1].geometry");
  tree.rollBack(mark);
  // The node taken back is given out again.
  EXPECT_EQ(tree.add(first, ".material"), trial);
  EXPECT_EQ(tree.pathOf(trial), "world.surface[0].material");
}

TEST(PathTree, BytesBeyondTheLimitAreALimitOfTheToolKeptOrNot)
{
  for (const bool keep : {true, false}) {
    PathTree tree(keep, 10);
    const size_t node = tree.add(PathTree::kNoNode, "world");
    // A tree that keeps nothing hands out no nodes, yet it still adds up the bytes, so both modes
    // stop at the same point.
    EXPECT_EQ(node == PathTree::kNoNode, !keep);
    // "world" and ".abcd" take 5 bytes each and reach the limit of 10 exactly, which is allowed.
    // The single byte added next is the one that must throw.
    tree.add(node, ".abcd");
    try {
      tree.add(node, "!");
      ADD_FAILURE() << "no limit, keep " << keep;
    } catch (const InvalidCapture &error) {
      EXPECT_EQ(error.message(), std::string(kToolLimitPrefix) +
                                     "the paths of the object graph take "
                                     "more than 10 bytes");
    }
  }
}

const char *const kThree = "a@0 {\n}\na@1 {\n}\na@2 {\n}\n";

TEST(Pairings, UndoTakesBackWhatWasLoggedSinceTheMark)
{
  TwoModels m(kThree, kThree);
  Pairings pairings(m.index);
  const auto visit = [&](int side, const char *id) -> Pairings::Visit & {
    return pairings.visit(side, id);
  };
  // This pairing is made before the mark, so the undo below must leave its partner and its node 4
  // alone.
  pairings.pair(visit(0, "a@0"), "a@0", visit(1, "a@1"), "a@1", 4, false);
  const size_t mark = pairings.mark();
  pairings.pair(visit(0, "a@1"), "a@1", visit(1, "a@2"), "a@2", 5, true);
  // No block defines a@9, so its visit state cannot be tied to a block position; it must still be
  // paired and undone like the others.
  pairings.pair(visit(0, "a@9"), "a@9", visit(1, "a@0"), "a@0", 6, true);
  EXPECT_TRUE(pairings.pairedAt(0, m.index[0].find("a@1")));
  EXPECT_EQ(visit(0, "a@9").partner, "a@0"); // IDs no block defines too
  pairings.undo(mark);

  EXPECT_TRUE(visit(0, "a@0").paired);
  EXPECT_EQ(visit(0, "a@0").partner, "a@1");
  EXPECT_EQ(Pairings::firstNode(visit(1, "a@1")), 4u);
  // Undo has to clear both sides of each pairing, and the first node along with the paired flag;
  // otherwise a later pairing would report the path of an abandoned trial.
  for (const auto &[side, id] : {std::pair(0, "a@1"), std::pair(1, "a@2"),
                                 std::pair(0, "a@9"), std::pair(1, "a@0")}) {
    EXPECT_FALSE(visit(side, id).paired) << side << " " << id;
    EXPECT_EQ(Pairings::firstNode(visit(side, id)), PathTree::kNoNode);
  }
}

TEST(Pairings, ForgottenPairingsStayAndKeepTheirFirstPaths)
{
  TwoModels m(kThree, kThree);
  Pairings pairings(m.index);
  const size_t mark = pairings.mark();
  pairings.pair(pairings.visit(0, "a@2"), "a@2", pairings.visit(1, "a@2"),
                "a@2", 3, true);
  // Forgetting drops the log back to the mark without touching the pairings, so the undo that
  // follows finds nothing to take back. This is how a trial's result is made permanent.
  pairings.forget(mark);
  pairings.undo(mark);
  EXPECT_TRUE(pairings.pairedAt(0, m.index[0].find("a@2")));
  EXPECT_TRUE(pairings.pairedAt(1, m.index[1].find("a@2")));
  // A second pairing keeps the first path.
  pairings.pair(pairings.visit(0, "a@2"), "a@2", pairings.visit(1, "a@2"),
                "a@2", 8, false);
  // The second pairing offered node 8, but node 3 was there first.
  EXPECT_EQ(Pairings::firstNode(pairings.visit(0, "a@2")), 3u);
}

// A surface referring to a geometry, written with the given IDs, entry
// order and color.
std::string surface(const std::string &s, const std::string &g,
                    const std::string &color, bool colorFirst)
{
  // The two entries are built apart so that their order can be swapped without changing what the
  // surface means. Every geometry is the same sphere, so two surfaces differ only by color once
  // IDs are ignored.
  const std::string colorEntry = "  color ANARI_FLOAT32_VEC3 " + color + "\n";
  const std::string geometryEntry = "  geometry ANARI_GEOMETRY " + g + "\n";
  return s + " \"triangle\" {\n" +
         (colorFirst ? colorEntry + geometryEntry
                     : geometryEntry + colorEntry) +
         "}\n" + g + " \"sphere\" {\n  radius ANARI_FLOAT32 1\n}\n";
}

TEST(StructuralHasher, ObjectsEqualUpToIdsAndEntryOrderHashAlike)
{
  // Surface@7 is the red surface@0 under other IDs and with its entries swapped; surface@1 has the
  // same shape but is green.
  TwoModels m(surface("surface@0", "geometry@0", "(1, 0, 0)", false) +
                  surface("surface@1", "geometry@1", "(0, 1, 0)", false),
              surface("surface@7", "geometry@3", "(1, 0, 0)", true));
  StructuralHasher hasher(m.index, 100);
  EXPECT_EQ(hasher.hash(0, "surface@0"), hasher.hash(1, "surface@7"));
  EXPECT_NE(hasher.hash(0, "surface@1"), hasher.hash(1, "surface@7"));
  EXPECT_EQ(hasher.hash(0, "geometry@1"), hasher.hash(1, "geometry@3"));
  // A null reference and an opaque one name no block, and they must not hash alike.
  EXPECT_NE(hasher.hash(0, "null"), hasher.hash(0, "<opaque>"));
  // Each entry's signature stands for it within the block's kind.
  const std::vector<uint64_t> e =
      hasher.entrySignatures(0, m.index[0].block(m.index[0].find("surface@1")));
  const std::vector<uint64_t> a =
      hasher.entrySignatures(1, m.index[1].block(m.index[1].find("surface@7")));
  // Signatures come in the order the entries are written: geometry then color on the expected
  // side, color then geometry on the actual side. That is why index 0 is compared with index 1
  // below.
  ASSERT_EQ(e.size(), 2u);
  ASSERT_EQ(a.size(), 2u);
  // The geometry IDs differ, so the signature must come from the object referred to and not from
  // the ID text.
  EXPECT_EQ(e[0], a[1]); // the geometry
  EXPECT_NE(e[1], a[0]); // the color
}

TEST(StructuralHasher, CyclesEndAndSubtypesCount)
{
  const std::string cycle = "node@0 \"x\" {\n  next ANARI_OBJECT node@1\n}\n"
                            "node@1 \"x\" {\n  next ANARI_OBJECT node@0\n}\n";
  std::string other = cycle;
  // Replacing the last "x" changes only the subtype of node@1. The text of node@0 is the same on
  // both sides, so its hash can differ only through the reference it holds.
  other.replace(other.rfind("\"x\""), 3, "\"y\"");
  TwoModels m(cycle, other);
  StructuralHasher hasher(m.index, 100);
  EXPECT_EQ(hasher.hash(0, "node@0"), hasher.hash(0, "node@0"));
  EXPECT_NE(hasher.hash(0, "node@0"), hasher.hash(1, "node@0"));
}

TEST(StructuralHasher, UndefinedObjectsAndDeepGraphsAreErrors)
{
  std::string chain;
  // The loop writes node@0 to node@19, each referring to the next, and node@20 ends the chain.
  // That is 21 levels: a limit of 21 passes and one of 20 throws.
  for (int i = 0; i < 20; ++i) {
    chain += "node@" + std::to_string(i) + " {\n  next ANARI_OBJECT node@" +
             std::to_string(i + 1) + "\n}\n";
  }
  chain += "node@20 {\n}\n";
  TwoModels m(chain, "node@0 {\n  next ANARI_OBJECT node@5\n}\n");
  EXPECT_NO_THROW(StructuralHasher(m.index, 21).hash(0, "node@0"));
  try {
    StructuralHasher(m.index, 20).hash(0, "node@0");
    ADD_FAILURE() << "no depth limit";
  } catch (const InvalidCapture &error) {
    // The prefix marks a limit of the tool, as opposed to a fault in the capture; the undefined
    // object further down is reported without it.
    EXPECT_EQ(error.message(), std::string(kToolLimitPrefix) +
                                   "the objects are nested more than 20 "
                                   "levels deep");
  }
  try {
    StructuralHasher(m.index, 100).hash(1, "node@0");
    ADD_FAILURE() << "an undefined object was hashed";
  } catch (const InvalidCapture &error) {
    EXPECT_EQ(error.message(), "the actual capture refers to 'node@5', which "
                               "it does not define");
  }
}

// Surfaces that differ in their colors, in a shuffled order on the actual
// side: the matcher pairs each with its own, and a changed one with the
// leftover it is closest to, under its two indexes.
TEST(UnorderedMatcher, ShuffledElementsMatchAndLeftoversAreExplained)
{
  // The fixed seed makes a failing round repeatable. Each round has 2 to 13 surfaces, so there is
  // always an order to shuffle.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const size_t n = 2 + random() % 12;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
      order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    const size_t changed = random() % n;
    std::vector<std::string> idsE, idsA;
    std::string expected, actual;
    for (size_t i = 0; i < n; ++i) {
      const std::string id = std::to_string(i);
      idsE.push_back("surface@" + id);
      // Position i of the actual array holds surface order[i], while the blocks themselves keep
      // their own IDs and colors.
      idsA.push_back("surface@" + std::to_string(order[i]));
      expected += surface("surface@" + id, "geometry@" + id,
                          "(" + id + ", 0, 0)", false);
      // Only the changed surface gets a green component of 1. In even rounds the entries are also
      // swapped, which must not count as a difference.
      actual += surface("surface@" + id, "geometry@" + id,
                        "(" + id + ", " + (i == changed ? "1" : "0") + ", 0)",
                        round % 2 == 0);
    }
    DiffOptions options;
    options.unorderedArrays = {"world.surface"};
    // Both sides use the same blocks here, so the array order is the only thing that differs and
    // the result must be a match.
    const DiffResult same = velcomp_test::diffTexts(
        velcomp_test::worldWithSurfaces(idsE) + expected,
        velcomp_test::worldWithSurfaces(idsA) + expected, options);
    EXPECT_EQ(same.status, Outcome::Match) << same.report();

    const DiffResult one = velcomp_test::diffTexts(
        velcomp_test::worldWithSurfaces(idsE) + expected,
        velcomp_test::worldWithSurfaces(idsA) + actual, options);
    // The changed surface sits at index changed on the expected side and at k on the actual side.
    // With changed = 2 and order 1, 2, 0, k is 1 and the path reads world.surface[2~1].color; when
    // both indexes agree, just one is written.
    const size_t k =
        size_t(std::find(order.begin(), order.end(), changed) - order.begin());
    const std::string pair =
        k == changed ? std::to_string(changed)
                     : std::to_string(changed) + "~" + std::to_string(k);
    // A single difference shows that every unchanged surface found its own partner, leaving one on
    // each side to be compared with the other.
    ASSERT_EQ(one.differences.size(), 1u) << one.report();
    EXPECT_EQ(one.differences[0].path, "world.surface[" + pair + "].color");
  }
}

} // namespace
