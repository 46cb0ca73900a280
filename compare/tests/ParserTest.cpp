/*
 * Feeds whole capture texts to parseCapture and checks either the exact message it gives or the
 * model it fills. The refusals are tables of text and message run through one parameterized test,
 * ParseErrors, which is instantiated three times: for structure, for values and array fields, and
 * for names given twice. The other tests read captures that must be accepted and look at blocks,
 * entries, IDs and the storage behind the texts. Helpers put their blocks at known lines, because
 * the messages quote line numbers, so a line added to a helper shifts the numbers in many expected
 * messages.
 */
#include "CaptureModel.h"

#include "ParserText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using anari::velcomp::detail::Block;
using anari::velcomp::detail::Entry;
using anari::velcomp::detail::Model;
using anari::velcomp::detail::parseCapture;

const std::string kFrame = "frame@0 {\n}\n";

// An array block with the given dimensions and count inline items.
std::string intArray(const std::string &dimensions, int items)
{
  std::string text = "array1d@0 {\n  elementType ANARI_INT32\n  dimensions " +
                     dimensions + "\n  data [\n";
  // The item count is independent of the dimensions, so that a case can make the two disagree.
  for (int i = 0; i < items; ++i)
    text += "    " + std::to_string(i) + "\n";
  return text + "  ]\n}\n";
}

// One refused text with the whole message it must give, line number included.
struct ParseErrorCase
{
  // Becomes the test name, so it has to be letters, digits or underscores and unique within its
  // instantiation.
  const char *label;
  std::string text;
  std::string message;
};

// Carries no state of its own; the three instantiations below supply its cases.
class ParseErrors : public testing::TestWithParam<ParseErrorCase>
{
};

TEST_P(ParseErrors, GiveTheExactMessage)
{
  Model model;
  // No case expects this word, so a parser that fails without setting a message is caught too.
  std::string error = "untouched";
  EXPECT_FALSE(parseCapture(GetParam().text, model, error));
  EXPECT_EQ(error, GetParam().message);
}

// Shared by the cases whose first line lacks the magic word or the blank after it; a bad version
// has a message of its own.
const std::string kNotACapture =
    "not a capture: the first line is not 'anari-capture <version>'";

INSTANTIATE_TEST_SUITE_P(
    Parser, ParseErrors,
    testing::Values(
        ParseErrorCase{"empty", "", kNotACapture},
        ParseErrorCase{"lineFeedOnly", "\n", kNotACapture},
        ParseErrorCase{"noBlankAfterMagic", "anari-capture\n" + kFrame,
                       kNotACapture},
        ParseErrorCase{"otherMagic", "anari-captur 2\n" + kFrame, kNotACapture},
        ParseErrorCase{
            "versionThree", "anari-capture 3\n" + kFrame,
            "unsupported capture format version 3 (this reader supports "
            "versions 1 to 2)"},
        ParseErrorCase{
            "versionWord", "anari-capture x\n" + kFrame,
            "unsupported capture format version x (this reader supports "
            "versions 1 to 2)"},
        ParseErrorCase{
            "versionZero", "anari-capture 0\n" + kFrame,
            "unsupported capture format version 0 (this reader supports "
            "versions 1 to 2)"},
        ParseErrorCase{"headerOnly", "anari-capture 2\n",
                       "the capture has no frame"},
        ParseErrorCase{"noFrameBlock",
                       "anari-capture 2\nworld@0 {\n}\ndevice {\n}\n",
                       "the capture has no frame"},
        ParseErrorCase{"loneBrace", "anari-capture 2\n" + kFrame + "}\n",
                       "line 4: expected a block, '<id> {'"},
        ParseErrorCase{"shortHeader", "anari-capture 2\n {\n",
                       "line 2: expected a block, '<id> {'"},
        ParseErrorCase{"headerWithoutBlank", "anari-capture 2\nframe@0{\n}\n",
                       "line 2: expected a block, '<id> {'"},
        ParseErrorCase{"headerIsLastLine", "anari-capture 2\n\nframe@0 {\n",
                       "line 3: the block 'frame@0' is not closed"},
        ParseErrorCase{"blockRunsOut",
                       "anari-capture 2\nframe@0 {\n  size ANARI_UINT32 1\n",
                       "line 2: the block 'frame@0' is not closed"},
        ParseErrorCase{
            "entryWithoutBlank",
            "anari-capture 2\nframe@0 {\n  a ANARI_INT32 1\n\n  lonely\n}\n",
            "line 5: expected '<name> <value>'"},
        ParseErrorCase{"objectEntryWithoutType",
                       "anari-capture 2\nframe@0 {\n  size 7\n}\n",
                       "line 3: expected '<name> <type> <value>'"},
        ParseErrorCase{"dataListInObjectBlock",
                       "anari-capture 2\nframe@0 {\n  data [\n  ]\n}\n",
                       "line 3: expected '<name> <type> <value>'"},
        ParseErrorCase{
            "listRunsOut",
            "anari-capture 2\n" + kFrame +
                "array1d@0 {\n  dimensions (2)\n  data [\n    1\n    2\n",
            "line 6: the list is not closed with ']'"},
        ParseErrorCase{"objectIdWithoutAt",
                       "anari-capture 2\n" + kFrame + "geometry {\n}\n",
                       "line 4: 'geometry' is not an ID, 'type@n'"},
        ParseErrorCase{"idUsedTwice",
                       "anari-capture 2\n" + kFrame +
                           "geometry@3 {\n}\n\ngeometry@3 \"sphere\" {\n}\n",
                       "line 7: the ID 'geometry@3' is used twice"},
        ParseErrorCase{"crlfLineNumbers",
                       "anari-capture 2\r\nframe@0 {\r\n  x\r\n}\r\n",
                       "line 3: expected '<name> <value>'"},
        ParseErrorCase{"moreDataThanDimensions",
                       "anari-capture 2\n" + kFrame + intArray("(3)", 5),
                       "line 7: the data list has 5 items, not the 3 its "
                       "dimensions call for"},
        ParseErrorCase{"lessDataThanDimensions",
                       "anari-capture 2\n" + kFrame + intArray("(2, 2)", 3),
                       "line 7: the data list has 3 items, not the 4 its "
                       "dimensions call for"},
        ParseErrorCase{"dataForHugeDimensions",
                       "anari-capture 2\n" + kFrame +
                           intArray("(4294967296, 4294967296)", 1),
                       "line 7: the data list has 1 items, far fewer than "
                       "its dimensions call for"},
        ParseErrorCase{"unclosedTupleValue",
                       "anari-capture 2\nframe@0 {\n  p ANARI_INT32_VEC3 "
                       "(-1, -1, 3\n}\n",
                       "line 3: '(-1, -1, 3' is not a tuple, '(a, b, ...)'"},
        ParseErrorCase{"unopenedTupleValue",
                       "anari-capture 2\nframe@0 {\n  p ANARI_INT32_VEC2 "
                       "-1, 3)\n}\n",
                       "line 3: '-1, 3)' is not a tuple, '(a, b, ...)'"},
        ParseErrorCase{"unclosedTupleItem",
                       "anari-capture 2\n" + kFrame +
                           "array1d@0 {\n  elementType ANARI_INT32_VEC2\n"
                           "  dimensions (2)\n  data [\n    (1, 2)\n"
                           "    (1, 2\n  ]\n}\n",
                       "line 9: '(1, 2' is not a tuple, '(a, b, ...)'"}),
    [](const auto &info) { return std::string(info.param.label); });

// Holds each kind of block once, with the details that are easy to lose: two blanks inside a
// string, an empty list on one line, items that are null or opaque, a warning that looks like the
// start of a list, and a last line without a line feed.
const std::string kSample = "anari-capture 2\n"
                            "device {\n"
                            "  extensions ANARI_STRING_LIST [\n"
                            "    \"ANARI_KHR_GEOMETRY_TRIANGLE\"\n"
                            "  ]\n"
                            "}\n"
                            "\n"
                            "calls {\n"
                            "  total 3\n"
                            "  anariNewFrame 1\n"
                            "}\n"
                            "\n"
                            "frame@0 {\n"
                            "  name ANARI_STRING \"a b  c\"\n"
                            "  world ANARI_WORLD world@0\n"
                            "}\n"
                            "\n"
                            "geometry@3 \"triangle\" {\n"
                            "  empty ANARI_STRING_LIST []\n"
                            "}\n"
                            "\n"
                            "array1d@0 {\n"
                            "  elementType ANARI_SURFACE\n"
                            "  dimensions (3)\n"
                            "  data [\n"
                            "    surface@0\n"
                            "    null\n"
                            "    <opaque>\n"
                            "  ]\n"
                            "}\n"
                            "\n"
                            "warnings {\n"
                            "  \"frame@0: unknown parameter 'x'\"\n"
                            "  [\n"
                            "}";

// Indentation by tabs, trailing blanks and CRLF line ends.
std::string untidy(const std::string &text)
{
  std::string out;
  for (char c : text) {
    // Each line end gains blanks and a tab before the carriage return, and the next line starts
    // with a tab. The first line gets no indentation, and the closing brace at the very end, which
    // has no line feed after it, gets nothing behind it.
    if (c == '\n')
      out += "  \t\r\n\t";
    else
      out += c;
  }
  return out;
}

// Both the tidy and the untidy sample go through these checks, so they must give the same model. A
// failed ASSERT leaves just this function, not the calling test, which is why it is the last call
// in both.
void expectSampleModel(const Model &model)
{
  EXPECT_EQ(model.frameId, "frame@0");
  // The frame, the geometry and the array; the device, calls and warnings blocks are kept in
  // members of their own and do not count as objects.
  ASSERT_EQ(model.objects.size(), 3u);

  ASSERT_EQ(model.device.entries.size(), 1u);
  const auto &extensions = model.device.entries[0];
  EXPECT_EQ(extensions.name, "extensions");
  EXPECT_EQ(extensions.type, "ANARI_STRING_LIST");
  EXPECT_TRUE(extensions.isList);
  // An entry whose list runs over several lines keeps the opening bracket as its value, and the
  // lines between the brackets become its items.
  EXPECT_EQ(extensions.value, "[");
  // Items keep their quotes, as the model holds the text of the capture and not the decoded
  // string.
  EXPECT_EQ(extensions.items,
            std::vector<std::string>{"\"ANARI_KHR_GEOMETRY_TRIANGLE\""});

  EXPECT_TRUE(model.hasCalls);
  ASSERT_EQ(model.calls.entries.size(), 2u);
  EXPECT_EQ(model.calls.entries[1].name, "anariNewFrame");
  // Lines of the calls block have a name and a value but no type, so the type stays empty.
  EXPECT_EQ(model.calls.entries[1].type, "");
  EXPECT_EQ(model.calls.entries[1].value, "1");

  const auto &frame = model.objects.at("frame@0");
  EXPECT_FALSE(frame.hasSubtype);
  EXPECT_EQ(frame.type, "frame");
  ASSERT_NE(frame.find("name"), nullptr);
  // The value is the rest of the line after the type, with the two blanks inside the string kept.
  EXPECT_EQ(frame.find("name")->value, "\"a b  c\"");
  EXPECT_EQ(frame.find("world")->type, "ANARI_WORLD");

  const auto &geometry = model.objects.at("geometry@3");
  EXPECT_TRUE(geometry.hasSubtype);
  // The subtype keeps its quotes, just as string values do.
  EXPECT_EQ(geometry.subtype, "\"triangle\"");
  ASSERT_EQ(geometry.entries.size(), 1u);
  EXPECT_TRUE(geometry.entries[0].isList);
  // A list opened and closed on one line has the value '[]' instead of '[', yet it counts as a
  // list, with no items.
  EXPECT_EQ(geometry.entries[0].value, "[]");
  EXPECT_TRUE(geometry.entries[0].items.empty());

  const auto &array = model.objects.at("array1d@0");
  ASSERT_EQ(array.entries.size(), 3u);
  // Array blocks write '<name> <value>' like the calls block, so ANARI_SURFACE is the value of
  // elementType and not its type.
  EXPECT_EQ(array.entries[0].type, "");
  EXPECT_EQ(array.entries[0].value, "ANARI_SURFACE");
  // References, null and opaque items are all kept as they are written; nothing is looked up here,
  // and the capture defines no surface@0.
  EXPECT_EQ(array.entries[2].items,
            (std::vector<std::string>{"surface@0", "null", "<opaque>"}));

  // Each line of the warnings block is one entry whose whole text is the value, with an empty
  // name.
  ASSERT_EQ(model.warnings.entries.size(), 2u);
  EXPECT_EQ(model.warnings.entries[0].value,
            "\"frame@0: unknown parameter 'x'\"");
  EXPECT_EQ(model.warnings.entries[0].name, "");
  // Read as a list, this bracket would take the closing brace for an item and leave the block
  // open, so brackets have no meaning among the warnings.
  EXPECT_FALSE(model.warnings.entries[1].isList);
  EXPECT_EQ(model.warnings.entries[1].value, "[");
}

TEST(Parser, ReadsEveryKindOfBlock)
{
  Model model;
  std::string error = "untouched";
  ASSERT_TRUE(parseCapture(kSample, model, error)) << error;
  // A successful parse leaves the message as the caller had it, so callers must go by the returned
  // bool and not by whether the message is empty.
  EXPECT_EQ(error, "untouched");
  expectSampleModel(model);
}

TEST(Parser, UntidyWhitespaceParsesAlike)
{
  Model model;
  std::string error;
  ASSERT_TRUE(parseCapture(untidy(kSample), model, error)) << error;
  expectSampleModel(model);
}

TEST(Parser, VersionIsReadAsAtoiReadsIt)
{
  // Blanks and a sign before the digits are accepted, and reading stops at the first character
  // that is no digit, so '2.5' and '2xyz' both read as 2. The case versionWord is the other side
  // of this: 'x' has no digits, reads as 0 and is refused.
  for (const char *version : {"1", "2.5", " 2", "+1", "2xyz"}) {
    Model model;
    std::string error;
    EXPECT_TRUE(parseCapture(
        std::string("anari-capture ") + version + "\n" + kFrame, model, error))
        << version << ": " << error;
  }
}

TEST(Parser, FirstFrameInFileOrderIsTheFrame)
{
  Model model;
  std::string error;
  // frame@9 comes first in the text but after frame@0 in the order of IDs, so picking the first of
  // the sorted objects would give the wrong frame. The later frame is kept as an ordinary object.
  ASSERT_TRUE(parseCapture("anari-capture 2\nframe@9 {\n}\nframe@0 {\n}\n",
                           model, error));
  EXPECT_EQ(model.frameId, "frame@9");
  EXPECT_EQ(model.objects.size(), 2u);
}

TEST(Parser, SecondSpecialBlockReplacesTheFirst)
{
  Model model;
  std::string error;
  ASSERT_TRUE(parseCapture("anari-capture 1\n"
                           "device {\n  a ANARI_INT32 1\n}\n"
                           "frame@0 {\n}\n"
                           "device {\n  b ANARI_INT32 2\n}\n",
                           model, error));
  // The blocks are not merged: the entry 'a' of the first device block is gone.
  ASSERT_EQ(model.device.entries.size(), 1u);
  EXPECT_EQ(model.device.entries[0].name, "b");
  // Stays false because this capture has no calls block.
  EXPECT_FALSE(model.hasCalls);
}

TEST(Parser, HeaderWithBlankButNoSubtypeHasAnEmptyOne)
{
  Model model;
  std::string error;
  // Three blanks stand between the ID and the brace. With a single one, as in kSample, the block
  // has no subtype at all, and the model keeps those two cases apart.
  ASSERT_TRUE(parseCapture("anari-capture 2\nframe@0   {\n}\n", model, error));
  const auto &frame = model.objects.at("frame@0");
  EXPECT_TRUE(frame.hasSubtype);
  EXPECT_EQ(frame.subtype, "");
}

// IDs in the device's type@n form and any other IDs are kept apart only in
// how they are found: uniqueness, lookup and order are the same for all.
TEST(Parser, IdsOfEveryFormAreFoundAndKeptUnique)
{
  const std::string blocks = "surface@10 {\n}\nsurface@9 {\n}\n"
                             "surface@09 {\n}\nsurface@4000000000 {\n}\n"
                             "x@y {\n}\n@7 {\n}\nsurface@ {\n}\n";
  Model model;
  std::string error;
  ASSERT_TRUE(parseCapture("anari-capture 2\n" + kFrame + blocks, model, error))
      << error;
  std::vector<std::string> ids;
  // Iterating goes through the objects in the order of their IDs, whatever their order in the
  // text.
  for (const auto &[id, block] : model.objects) {
    EXPECT_EQ(id, block.id);
    ids.push_back(std::string(id));
  }
  // IDs are ordered as text and not by number: surface@10 comes before surface@9 because '1' sorts
  // before '9', and surface@ comes first of its kind as the beginning of all the others.
  EXPECT_EQ(ids, (std::vector<std::string>{
                     "@7", "frame@0", "surface@", "surface@09", "surface@10",
                     "surface@4000000000", "surface@9", "x@y"}));
  for (const std::string &id : ids) {
    EXPECT_EQ(model.objects.at(id).id, id);
    // The next line dereferences what find gives, so a missing ID has to stop the test here.
    ASSERT_NE(model.objects.find(id), model.objects.end());
    EXPECT_EQ((*model.objects.find(id)).first, id);
  }
  EXPECT_EQ(model.objects.count("surface@8"), 0u);
  EXPECT_EQ(model.objects.find("surface@11"), model.objects.end());
  // Leading zeros make a different ID: neither surface@9 nor surface@09 may answer for this one,
  // and at throws where find gives end.
  EXPECT_THROW(model.objects.at("surface@0009"), std::out_of_range);

  for (const char *twice : {"surface@9", "surface@09", "surface@4000000000",
                            "x@y", "@7", "surface@"}) {
    Model again;
    EXPECT_FALSE(
        parseCapture("anari-capture 2\n" + kFrame + blocks + twice + " {\n}\n",
                     again, error));
    EXPECT_EQ(error,
              "line 18: the ID '" + std::string(twice) + "' is used twice");
  }
}

// Numbers far beyond the count of blocks are found like small ones.
TEST(Parser, ManyNumberedIdsInAnyOrder)
{
  std::string text = "anari-capture 2\n" + kFrame;
  // The first loop gives 1000 IDs from geometry@2999000 down to geometry@2000 in falling order,
  // with wide gaps between the numbers.
  for (int i = 2999; i >= 0; i -= 3)
    text += "geometry@" + std::to_string(i * 1000) + " {\n}\n";
  // Adds 1000 small numbers, 0 to 2997, in rising order. They are multiples of 3 and the only
  // earlier number in that range is 2000, which is not, so no ID is given twice.
  for (int i = 0; i < 3000; i += 3)
    text += "geometry@" + std::to_string(i) + " {\n}\n";
  Model model;
  std::string error;
  ASSERT_TRUE(parseCapture(text, model, error)) << error;
  // Two loops of 1000 blocks each, and the frame.
  EXPECT_EQ(model.objects.size(), 2001u);
  for (int i = 0; i < 3000; ++i) {
    // For i = 5 the first loop wrote geometry@5000. For i = 3 it wrote nothing, and 3000 lies
    // beyond the last small number, so the count is 0. For i = 0 the ID geometry@0 comes from the
    // second loop.
    EXPECT_EQ(model.objects.count("geometry@" + std::to_string(i * 1000)),
              i % 3 == 2 || i == 0 ? 1u : 0u)
        << i;
  }
}

// The model's texts are views: a text handed over as a temporary is kept by
// the model, one passed by reference stays the caller's.
TEST(Parser, ModelKeepsATemporaryText)
{
  Model model;
  std::string error;
  // The temporary string is gone after this statement, so the checks below read valid characters
  // just because the model took the text over.
  ASSERT_TRUE(parseCapture(std::string("anari-capture 2\nframe@0 \"x\" {\n"
                                       "  name ANARI_STRING \"a\"\n}\n"),
                           model, error));
  // The texts still point to the same characters after the move, so the model must hold its text
  // in a way that moving does not relocate or free.
  Model moved = std::move(model);
  EXPECT_EQ(moved.frameId, "frame@0");
  EXPECT_EQ(moved.objects.at("frame@0").subtype, "\"x\"");
  EXPECT_EQ(moved.objects.at("frame@0").find("name")->value, "\"a\"");

  const std::string text = "anari-capture 2\nframe@0 {\n}\n";
  Model borrowed;
  ASSERT_TRUE(parseCapture(text, borrowed, error));
  // The header line, line feed included, is 16 characters long, so the ID starts at offset 16 of
  // the caller's own string. That string must live as long as the model does.
  EXPECT_EQ(borrowed.frameId.data(), text.data() + 16);
}

// Entries and list items are written in place while they are read and move
// when they outgrow the room left; blocks are kept in chunks. Every text
// must come through that intact, across many blocks, entries and items.
TEST(Parser, LargeBlocksAndListsKeepEveryText)
{
  // One block with many entries, one list with many items and many small blocks, so that each kind
  // of storage has to grow while reading.
  constexpr int kBlocks = 9000, kEntries = 3000, kItems = 70000;
  std::string text = "anari-capture 2\n" + kFrame + "geometry@0 {\n";
  for (int i = 0; i < kEntries; ++i)
    text +=
        "  p" + std::to_string(i) + " ANARI_INT32 " + std::to_string(i) + "\n";
  text += "}\narray1d@0 {\n  elementType ANARI_INT32\n  dimensions (" +
          std::to_string(kItems) + ")\n  data [\n";
  for (int i = 0; i < kItems; ++i)
    text += "    " + std::to_string(i) + "\n";
  text += "  ]\n}\n";
  // With two '@' these IDs are not of the form type@n, so many IDs of the other form are tested at
  // the same time.
  for (int i = 1; i < kBlocks; ++i)
    text += "x@y@" + std::to_string(i) + " {\n  v ANARI_INT32 " +
            std::to_string(i) + "\n  l ANARI_STRING_LIST [\n    \"a" +
            std::to_string(i) + "\"\n  ]\n}\n";
  Model model;
  std::string error;
  ASSERT_TRUE(parseCapture(text, model, error)) << error;
  // kBlocks - 1 blocks from the last loop, plus the frame, the geometry and the array.
  EXPECT_EQ(model.objects.size(), size_t(kBlocks + 2));

  const Block &geometry = model.objects.at("geometry@0");
  ASSERT_EQ(geometry.entries.size(), size_t(kEntries));
  for (int i = 0; i < kEntries; ++i) {
    EXPECT_EQ(geometry.entries[i].name, "p" + std::to_string(i));
    EXPECT_EQ(geometry.entries[i].value, std::to_string(i));
  }
  const Entry *data = model.objects.at("array1d@0").find("data");
  ASSERT_NE(data, nullptr);
  // Must hold before the loop below indexes the items up to kItems.
  ASSERT_EQ(data->items.size(), size_t(kItems));
  for (int i = 0; i < kItems; ++i)
    ASSERT_EQ(data->items[i], std::to_string(i)) << i;
  for (int i = 1; i < kBlocks; ++i) {
    const std::string id = "x@y@" + std::to_string(i);
    const Block &block = model.objects.at(id);
    EXPECT_EQ(block.id, id);
    // The type ends at the first '@' of the ID, so the second one plays no part in it.
    EXPECT_EQ(block.type, "x");
    EXPECT_EQ(block.find("v")->value, std::to_string(i));
    EXPECT_EQ(block.find("l")->items,
              (std::vector<std::string>{"\"a" + std::to_string(i) + "\""}));
  }
  Model again;
  // A repeated ID must still be noticed when its first use lies thousands of blocks back.
  EXPECT_FALSE(parseCapture(text + "x@y@17 {\n}\n", again, error));
  EXPECT_NE(error.find("the ID 'x@y@17' is used twice"), std::string::npos);
}

TEST(ParserText, TrimKeepsALeadingCarriageReturn)
{
  using anari::velcomp::detail::trim;
  // Blanks and tabs go at both ends, while a carriage return goes at the end alone, where a CRLF
  // line leaves one.
  EXPECT_EQ(trim(" \tvalue \r"), "value");
  EXPECT_EQ(trim("\rvalue"), "\rvalue");
  // In a text of nothing but such characters the carriage return counts as one at the end, so
  // nothing is left.
  EXPECT_EQ(trim(" \t\r "), "");
}

} // namespace

namespace {

// A frame block holding one entry line, on line 3.
std::string frameWith(const std::string &entry)
{
  return "anari-capture 2\nframe@0 {\n  " + entry + "\n}\n";
}

// A value array block after the frame: its header on line 4, the given
// fields from line 5.
std::string arrayWith(const std::string &fields)
{
  return "anari-capture 2\n" + kFrame + "array1d@0 {\n" + fields + "}\n";
}

} // namespace

// A value must fit its type to the last character. In uintOutOfRange 4294967360 is 2^32 + 64,
// which would turn into 64 if it were cut to 32 bits. In controlBytesAreShown the length 24 is
// given because the string would otherwise end at its NUL byte; adding to that literal means
// counting again. In countOtherThanDimensions 7 * 10 calls for 70. A data list and a blob exclude
// each other, but one of them has to be there.
INSTANTIATE_TEST_SUITE_P(
    ParserValues, ParseErrors,
    testing::Values(
        ParseErrorCase{"floatWithTrailingLetter",
                       frameWith("aspect ANARI_FLOAT32 1.5x"),
                       "line 3: '1.5x' is not a value of type ANARI_FLOAT32"},
        ParseErrorCase{"floatWithSecondNumber",
                       frameWith("aspect ANARI_FLOAT32 1.5 7"),
                       "line 3: '1.5 7' is not a value of type ANARI_FLOAT32"},
        ParseErrorCase{"hexFloat", frameWith("aspect ANARI_FLOAT32 0x1.8p0"),
                       "line 3: '0x1.8p0' is not a value of type "
                       "ANARI_FLOAT32"},
        ParseErrorCase{"word", frameWith("aspect ANARI_FLOAT32 abc"),
                       "line 3: 'abc' is not a value of type ANARI_FLOAT32"},
        ParseErrorCase{"intWithLetter", frameWith("n ANARI_INT32 5z"),
                       "line 3: '5z' is not a value of type ANARI_INT32"},
        ParseErrorCase{"uintOutOfRange",
                       frameWith("size ANARI_UINT32_VEC2 (96, 4294967360)"),
                       "line 3: '(96, 4294967360)' is not a value of type "
                       "ANARI_UINT32_VEC2"},
        ParseErrorCase{"tupleTooLong",
                       frameWith("p ANARI_FLOAT32_VEC3 (1, 2, 3, 4)"),
                       "line 3: '(1, 2, 3, 4)' is not a value of type "
                       "ANARI_FLOAT32_VEC3"},
        ParseErrorCase{"unknownTypeName", frameWith("p ANARI_FLOAT33 1"),
                       "line 3: 'ANARI_FLOAT33' is not a type name"},
        ParseErrorCase{"unquotedString", frameWith("s ANARI_STRING abc"),
                       "line 3: 'abc' is not a value of type ANARI_STRING"},
        ParseErrorCase{"listOfAnotherType", frameWith("s ANARI_FLOAT32 [\n  ]"),
                       "line 3: '[' is not a value of type ANARI_FLOAT32"},
        ParseErrorCase{
            "unquotedListItem",
            frameWith("s ANARI_STRING_LIST [\n    \"a\"\n    b\n  ]"),
            "line 5: 'b' is not a value of type ANARI_STRING"},
        ParseErrorCase{"stringListWithoutList",
                       frameWith("s ANARI_STRING_LIST \"a\""),
                       "line 3: '\"a\"' is not a value of type "
                       "ANARI_STRING_LIST"},
        ParseErrorCase{"referenceWithoutAt", frameWith("w ANARI_WORLD world"),
                       "line 3: 'world' is not a value of type ANARI_WORLD"},
        ParseErrorCase{"dataTypeThatIsNoType",
                       frameWith("c ANARI_DATA_TYPE ANARI_RGBA"),
                       "line 3: 'ANARI_RGBA' is not a value of type "
                       "ANARI_DATA_TYPE"},
        ParseErrorCase{"pointerWithAValue",
                       frameWith("f ANARI_VOID_POINTER 0x10"),
                       "line 3: '0x10' is not a value of type "
                       "ANARI_VOID_POINTER"},
        ParseErrorCase{
            "controlBytesAreShown",
            frameWith(std::string("aspect ANARI_FLOAT32 1\0\x01", 24)),
            "line 3: '1\\x00\\x01' is not a value of type "
            "ANARI_FLOAT32"},
        ParseErrorCase{"callCountThatIsNoCount",
                       "anari-capture 2\ncalls {\n  total 3x\n}\n" + kFrame,
                       "line 3: '3x' is not a count"},
        ParseErrorCase{
            "arrayItem",
            arrayWith("  elementType ANARI_FLOAT32_VEC3\n  dimensions (2)\n"
                      "  data [\n    (1, 0, 3)\n    (1, 0, 3q)\n  ]\n"),
            "line 9: '(1, 0, 3q)' is not a value of type ANARI_FLOAT32_VEC3"},
        ParseErrorCase{
            "objectArrayItem",
            arrayWith("  elementType ANARI_SURFACE\n  dimensions (1)\n"
                      "  data [\n    surface 0\n  ]\n"),
            "line 8: 'surface 0' is not a value of type ANARI_SURFACE"},
        ParseErrorCase{
            "stringArrayItem",
            arrayWith("  elementType ANARI_STRING\n  dimensions (1)\n"
                      "  data [\n    \"a\"\n  ]\n"),
            "line 8: '\"a\"' is not a value of type ANARI_STRING"},
        ParseErrorCase{"minOfAnotherShape",
                       arrayWith("  elementType ANARI_FLOAT32_VEC2\n"
                                 "  dimensions (70)\n  count 70\n  min 0\n"
                                 "  max (1, 1)\n  blob 00000000000000a1\n"),
                       "line 8: '0' is not a value of type ANARI_FLOAT32_VEC2"},
        ParseErrorCase{"countOtherThanDimensions",
                       arrayWith("  elementType ANARI_INT32\n"
                                 "  dimensions (7, 10)\n  count 69\n"
                                 "  blob 00000000000000a1\n"),
                       "line 7: the count 69 is not the 70 its dimensions "
                       "call for"},
        ParseErrorCase{"blobThatIsNoBlobName",
                       arrayWith("  elementType ANARI_INT32\n"
                                 "  dimensions (70)\n  count 70\n"
                                 "  blob ../x\n"),
                       "line 8: '../x' is not a blob name, 16 lower-case "
                       "hexadecimal digits"},
        ParseErrorCase{"dimensionsWithBlanks",
                       arrayWith("  elementType ANARI_INT32\n"
                                 "  dimensions (1,1)\n  data [\n    1\n  ]\n"),
                       "line 6: '(1,1)' is not 1 to 3 sizes, '(a, b, c)'"},
        ParseErrorCase{"noElementType",
                       arrayWith("  dimensions (1)\n  data [\n    1\n  ]\n"),
                       "line 4: the array block 'array1d@0' has no "
                       "elementType"},
        ParseErrorCase{"noDimensions",
                       arrayWith("  elementType ANARI_INT32\n  data [\n"
                                 "    1\n  ]\n"),
                       "line 4: the array block 'array1d@0' has no "
                       "dimensions"},
        ParseErrorCase{"neitherDataNorBlob",
                       arrayWith("  elementType ANARI_INT32\n"
                                 "  dimensions (1)\n"),
                       "line 4: the array block 'array1d@0' has no data list "
                       "and no blob"},
        ParseErrorCase{"blobWithoutCount",
                       arrayWith("  elementType ANARI_INT32\n"
                                 "  dimensions (70)\n"
                                 "  blob 00000000000000a1\n"),
                       "line 4: the array block 'array1d@0' has no count"},
        ParseErrorCase{"dataAndBlob",
                       arrayWith("  elementType ANARI_INT32\n"
                                 "  dimensions (1)\n  data [\n    1\n  ]\n"
                                 "  blob 00000000000000a1\n"),
                       "line 10: an array block with a data list has no "
                       "blob"},
        ParseErrorCase{"objectArrayAsBlob",
                       arrayWith("  elementType ANARI_SURFACE\n"
                                 "  dimensions (70)\n  count 70\n"
                                 "  blob 00000000000000a1\n"),
                       "line 8: an object array is never stored as a blob, "
                       "its elements are listed"},
        ParseErrorCase{"unknownArrayField",
                       arrayWith("  elementType ANARI_INT32\n"
                                 "  dimensions (1)\n  daTa [\n    1\n  ]\n"),
                       "line 7: 'daTa' is not a field of an array block"}),
    [](const auto &info) { return std::string(info.param.label); });

INSTANTIATE_TEST_SUITE_P(
    ParserNames, ParseErrors,
    testing::Values(
        ParseErrorCase{"objectBlockInOrder",
                       "anari-capture 2\nframe@0 {\n  a ANARI_INT32 1\n"
                       "  a ANARI_INT32 2\n}\n",
                       "line 4: the name 'a' is given twice in 'frame@0'"},
        ParseErrorCase{"objectBlockOutOfOrder",
                       "anari-capture 2\nframe@0 {\n  b ANARI_INT32 1\n"
                       "  c ANARI_INT32 1\n  a ANARI_INT32 1\n"
                       "  c ANARI_INT32 2\n  b ANARI_INT32 2\n}\n",
                       "line 6: the name 'c' is given twice in 'frame@0'"},
        ParseErrorCase{"deviceBlock",
                       "anari-capture 2\ndevice {\n  extensions "
                       "ANARI_STRING_LIST []\n  extensions "
                       "ANARI_STRING_LIST []\n}\n" +
                           kFrame,
                       "line 4: the name 'extensions' is given twice in "
                       "'device'"},
        ParseErrorCase{"callsBlock",
                       "anari-capture 2\ncalls {\n  total 2\n"
                       "  anariNewFrame 1\n  anariRenderFrame 1\n"
                       "  anariNewFrame 1\n}\n" +
                           kFrame,
                       "line 6: the name 'anariNewFrame' is given twice in "
                       "'calls'"},
        ParseErrorCase{"idWithANulUsedTwice",
                       "anari-capture 2\n" + kFrame +
                           std::string("g@\0\x01 {\n}\ng@\0\x01 {\n}\n", 18),
                       "line 6: the ID 'g@\\x00\\x01' is used twice"},
        ParseErrorCase{"callsTotal",
                       "anari-capture 2\ncalls {\n  total 2\n"
                       "  anariNewFrame 1\n  total 1\n}\n" +
                           kFrame,
                       "line 5: the name 'total' is given twice in 'calls'"},
        ParseErrorCase{"arrayBlock",
                       arrayWith("  elementType ANARI_INT32\n"
                                 "  elementType ANARI_INT32\n"
                                 "  dimensions (1)\n  data [\n    1\n  ]\n"),
                       "line 6: the name 'elementType' is given twice in "
                       "'array1d@0'"}),
    [](const auto &info) { return std::string(info.param.label); });

TEST(Parser, CapturesInTheDeviceFormReadWithEveryValueForm)
{
  // The counterpart of the refused values: null for an object, <opaque> for a pointer or an array
  // item, nan and -inf as floats, an exponent, and both limits of INT8. The blob array fits its
  // own rules, as 7 * 10 is the count of 70. Parsing needs neither the blob itself nor a reference
  // to the array: array1d@1 and array1d@2 are used by no object.
  const std::string text =
      "anari-capture 1\n\ndevice {\n  extensions ANARI_STRING_LIST [\n"
      "    \"ANARI_KHR_GEOMETRY_TRIANGLE\"\n  ]\n}\n\n"
      "frame@0 {\n  b ANARI_BOOL true\n  c ANARI_DATA_TYPE ANARI_FLOAT32\n"
      "  f ANARI_FLOAT64 -1.25e-07\n  g ANARI_GEOMETRY null\n"
      "  h ANARI_FLOAT16 nan\n  p ANARI_VOID_POINTER <opaque>\n"
      "  s ANARI_STRING \"a\\tb\"\n  v ANARI_INT8_VEC2 (-128, 127)\n"
      "  w ANARI_WORLD world@0\n}\n\nworld@0 {\n"
      "  surface ANARI_ARRAY1D array1d@0\n}\n\n"
      "array1d@0 {\n  elementType ANARI_SURFACE\n  dimensions (2)\n"
      "  data [\n    null\n    <opaque>\n  ]\n}\n\n"
      "array1d@1 {\n  elementType ANARI_FLOAT32_VEC2\n  dimensions (7, 10)\n"
      "  count 70\n  min (0, -inf)\n  max (1, nan)\n"
      "  blob 00000000000000a1\n}\n\n"
      "array1d@2 {\n  elementType ANARI_STRING\n  dimensions (1, 1, 1)\n"
      "  data [\n    <opaque>\n  ]\n}\n\n"
      "warnings {\n  \"frame@0: unknown parameter 'x'\"\n}\n";
  Model model;
  std::string error;
  EXPECT_TRUE(parseCapture(text, model, error)) << error;
  EXPECT_FALSE(model.hasCalls);
}
