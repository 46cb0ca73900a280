// The read-only capture reader that the replay and velcomp's report use.

#include "CaptureReader.h"
#include "CaptureFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using anari::velcomp::reader::CaptureBlock;
using anari::velcomp::reader::CaptureReader;

// The object blocks are written as world, frame, light, with calls and warnings around them, so a
// reader that simply kept text order would fail the ID check below.
const std::string kText = velcomp_test::captureText(
    "device {\n  extensions ANARI_STRING_LIST [\n    \"A\"\n    \"B\"\n  ]\n}\n"
    "calls {\n  total 3\n}\n"
    "world@0 {\n  light ANARI_LIGHT light@0\n}\n"
    "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
    "light@0 \"directional\" {\n  direction ANARI_FLOAT32_VEC3 (0, 0, -1)\n"
    "  color ANARI_FLOAT32_VEC3 (1, 0, 0)\n}\n"
    "warnings {\n  \"light@0: unknown parameter \\\"x\\\"\"\n}\n");

TEST(CaptureReader, FindsBlocksAndWalksTheirEntries)
{
  CaptureReader capture;
  std::string error;
  ASSERT_TRUE(capture.parse(kText, error)) << error;
  EXPECT_EQ(capture.frameId(), "frame@0");
  EXPECT_TRUE(capture.hasCalls());
  EXPECT_EQ(capture.calls().find("total")->value(), "3");

  std::vector<std::string> ids;
  for (const CaptureBlock &block : capture.objects())
    ids.emplace_back(block.id());
  // The IDs come back in sorted order rather than in text order, and the device, calls and
  // warnings blocks are left out.
  EXPECT_EQ(ids, (std::vector<std::string>{"frame@0", "light@0", "world@0"}));

  const auto light = capture.find("light@0");
  ASSERT_TRUE(light);
  EXPECT_EQ(light->type(), "light");
  EXPECT_TRUE(light->hasSubtype());
  // Values are raw capture text: the subtype keeps its quotes here, and the warning further down
  // keeps its backslash escapes.
  EXPECT_EQ(light->subtype(), "\"directional\"");
  EXPECT_FALSE(light->isArray());
  ASSERT_EQ(light->entryCount(), 2u);
  // Entries, unlike blocks, keep the order they were written in, so index 1 is the color that
  // follows the direction.
  EXPECT_EQ(light->entry(1).value(), "(1, 0, 0)");
  EXPECT_EQ(light->entry(1).name(), "color");
  EXPECT_EQ(light->find("direction")->value(), "(0, 0, -1)");
  EXPECT_EQ(light->find("direction")->type(), "ANARI_FLOAT32_VEC3");
  EXPECT_FALSE(light->find("intensity"));
  EXPECT_FALSE(capture.find("light@1"));
  EXPECT_FALSE(capture.find("device")); // not an object block

  const auto extensions = capture.device().find("extensions");
  ASSERT_TRUE(extensions && extensions->isList());
  ASSERT_EQ(extensions->itemCount(), 2u);
  EXPECT_EQ(extensions->item(1), "\"B\"");
  ASSERT_EQ(capture.warnings().entryCount(), 1u);
  EXPECT_EQ(capture.warnings().entry(0).value(),
            "\"light@0: unknown parameter \\\"x\\\"\"");
}

TEST(CaptureReader, ParseErrorsHaveOneMessage)
{
  CaptureReader capture;
  std::string error;
  // The frame block is never closed, which must fail the parse and fill in the error text.
  EXPECT_FALSE(capture.parse("anari-capture 2\nframe@0 {\n", error));
  EXPECT_FALSE(error.empty());
  // A reader parses again from scratch.
  error.clear();
  // The same reader object is used after its failed parse, so nothing left over from that attempt
  // may show through.
  ASSERT_TRUE(capture.parse(kText, error)) << error;
  EXPECT_TRUE(capture.find("world@0"));
}

TEST(CaptureReader, ValueTextHelpers)
{
  // The spaces around the 2 are dropped along with the parentheses.
  EXPECT_EQ(anari::velcomp::reader::splitTuple("(1, 2 ,3)"),
            (std::vector<std::string>{"1", "2", "3"}));
  const auto layout = anari::velcomp::reader::layoutOf("ANARI_FLOAT32_VEC3");
  // The layout is given per component: three floats of 4 bytes make one 12-byte element.
  EXPECT_EQ(layout.kind, capture_text::Layout::Float);
  EXPECT_EQ(layout.components, 3u);
  EXPECT_EQ(layout.componentBytes, 4u);
}

} // namespace
