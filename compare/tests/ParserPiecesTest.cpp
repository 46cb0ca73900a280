// A capture read in pieces at once gives the model, or the message, of the
// same capture read in one piece: random captures, whole and with one fault
// each at a random place, in two to eight pieces.

#include "ParserPieces.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using anari::velcomp::detail::Block;
using anari::velcomp::detail::Entry;
using anari::velcomp::detail::Model;
using anari::velcomp::detail::parseCapture;
using anari::velcomp::detail::parseCaptureInPieces;

// A random capture of the blocks the device writes; the frame somewhere
// among them, not necessarily first.
std::vector<std::string> randomBlocks(std::mt19937 &random)
{
  std::vector<std::string> blocks;
  const size_t surfaces = 1 + random() % 40;
  const size_t frameAt = random() % (surfaces + 1);
  for (size_t i = 0; i < surfaces; ++i) {
    const std::string k = std::to_string(i);
    if (i == frameAt)
      blocks.push_back("frame@0 {\n  world ANARI_WORLD world@0\n}\n");
    blocks.push_back("surface@" + k +
                     " {\n  geometry ANARI_GEOMETRY geometry@" + k +
                     "\n  material ANARI_MATERIAL material@" + k + "\n}\n");
    blocks.push_back("geometry@" + k +
                     " \"sphere\" {\n  primitive.index ANARI_ARRAY1D array1d@" +
                     k + "\n  radius ANARI_FLOAT32 " +
                     std::to_string(random() % 100) + ".5\n}\n");
    blocks.push_back(
        "material@" + k +
        " \"matte\" {\n  color ANARI_FLOAT32_VEC3 (0.5, 1, 2)\n"
        "  names ANARI_STRING_LIST [\n    \"a\"\n    \"}\"\n  ]\n}\n");
    const size_t items = 1 + random() % 4;
    std::string array = "array1d@" + k +
                        " {\n  elementType ANARI_UINT32\n  dimensions (" +
                        std::to_string(items) + ")\n  data [\n";
    for (size_t n = 0; n < items; ++n)
      array += "    " + std::to_string(random() % 9) + "\n";
    blocks.push_back(array + "  ]\n}\n");
  }
  if (frameAt == surfaces)
    blocks.push_back("frame@0 {\n}\n");
  blocks.push_back("calls {\n  total " + std::to_string(random() % 9) +
                   "\n}\n");
  blocks.push_back("warnings {\n  a warning\n}\n");
  blocks.push_back("device {\n  a ANARI_INT32 1\n}\n");
  return blocks;
}

// One fault in a capture, each of a kind reading in pieces could get wrong.
std::string withFault(std::vector<std::string> blocks, std::mt19937 &random)
{
  const size_t at = random() % blocks.size();
  switch (random() % 8) {
  case 0: // an ID given twice, likely in another piece
    blocks.insert(blocks.begin() + long(at), blocks[random() % blocks.size()]);
    break;
  case 1: // a "}" line inside a list, where a piece may start
    blocks[at] = "array1d@99 {\n  elementType ANARI_UINT32\n  dimensions (2)\n"
                 "  data [\n    1\n}\n\n    2\n  ]\n}\n";
    break;
  case 2: // a block left open
    blocks[at].pop_back();
    blocks[at].pop_back();
    break;
  case 3: // no frame at all
    for (std::string &block : blocks)
      if (block.compare(0, 6, "frame@") == 0)
        block = "world@0 {\n}\n";
    break;
  case 4: // a value its type refuses
    blocks[at] = "light@0 {\n  intensity ANARI_FLOAT32 x\n}\n";
    break;
  case 5: // a line that opens no block
    blocks[at] = "stray line\n" + blocks[at];
    break;
  case 6: // a second calls block, which the last one reads as
    blocks.insert(blocks.begin() + long(at), "calls {\n  total 7\n}\n");
    break;
  default: // blank lines where pieces part
    blocks[at] = "\n\n" + blocks[at] + "\n\n";
    break;
  }
  std::string text = "anari-capture 2\n";
  for (const std::string &block : blocks)
    text += "\n" + block;
  return text;
}

// Everything the model holds, views by their place in the text.
std::string dump(const Model &model, const std::string &text)
{
  std::string out;
  const auto view = [&](std::string_view v) {
    out += v.empty()
               ? std::string("-")
               : std::to_string(v.data() - text.data()) + ":" + std::string(v);
    out += '|';
  };
  const auto block = [&](const Block &b) {
    view(b.id);
    view(b.type);
    view(b.subtype);
    out += b.hasSubtype ? "s" : "-";
    for (const Entry &e : b.entries) {
      view(e.name);
      view(e.type);
      view(e.value);
      out += e.isList ? "L" : "-";
      for (std::string_view item : e.items)
        view(item);
    }
    out += "\n";
  };
  for (size_t i = 0; i < model.objects.size(); ++i)
    block(model.objects.byIndex(i));
  for (const auto &[id, b] : model.objects)
    view(id);
  view(model.frameId);
  block(model.device);
  block(model.warnings);
  out += model.hasCalls ? "calls " : "no calls ";
  block(model.calls);
  return out;
}

TEST(ConcurrentParserPieces, GiveTheModelOrMessageOfOnePiece)
{
  std::mt19937 random(17);
  size_t faulty = 0;
  for (int round = 0; round < 400; ++round) {
    const std::vector<std::string> blocks = randomBlocks(random);
    std::string text;
    if (round % 2 == 0) {
      text = "anari-capture 2\n";
      for (const std::string &block : blocks)
        text += "\n" + block;
    } else {
      text = withFault(blocks, random);
    }
    Model whole;
    std::string wholeError;
    const bool ok = parseCapture(text, whole, wholeError);
    faulty += ok ? 0 : 1;
    for (size_t pieces = 2; pieces <= 8; ++pieces) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " +
                   std::to_string(pieces) + " pieces:\n" + text);
      Model model;
      std::string error;
      ASSERT_EQ(parseCaptureInPieces(text, model, error, pieces), ok);
      ASSERT_EQ(error, wholeError);
      if (ok) {
        ASSERT_EQ(dump(model, text), dump(whole, text));
      }
    }
  }
  // Both roads are taken often.
  EXPECT_GT(faulty, 100u);
  EXPECT_LT(faulty, 300u);
}

TEST(ConcurrentParserPieces, KeepTheTextTheyAreHanded)
{
  // Large enough to be read in pieces where the machine has the threads.
  std::string text = "anari-capture 2\n\nframe@0 {\n}\n";
  const size_t blocks = 250000;
  for (size_t i = 0; i < blocks; ++i)
    text += "\nworld@" + std::to_string(i) + " {\n  x ANARI_INT32 1\n}\n";
  // A text handed over belongs to the model, also when it is read again in
  // one piece after a fault near its end.
  for (const std::string &given : {text, text + "stray\n"}) {
    Model oneByOne;
    std::string expectedError;
    const bool ok = parseCaptureInPieces(given, oneByOne, expectedError, 1);
    Model model;
    std::string error;
    EXPECT_EQ(parseCapture(std::string(given), model, error), ok);
    EXPECT_EQ(error, expectedError);
    ASSERT_TRUE(model.ownText);
    EXPECT_EQ(*model.ownText, given);
    EXPECT_EQ(model.objects.size(), oneByOne.objects.size());
    if (ok) {
      ASSERT_EQ(model.objects.size(), blocks + 1);
      EXPECT_EQ(model.objects.byIndex(blocks).entries[0].value.data(),
                model.ownText->data() + model.ownText->size() - 4);
    }
  }
}

} // namespace
