// What velcomp writes beyond the plain report: directory pairs, JSON, JUnit
// XML, colour, the version and the progress line.

#include "CliFixtures.h"
#include "Progress.h"
#include "RunVelcomp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using anari::velcomp::cli::Environment;
using anari::velcomp::cli::ProgressLine;
using anari::velcomp::cli::runVelcomp;
using nlohmann::json;
using velcomp_cli_test::baseCapture;
using velcomp_cli_test::replaced;
using velcomp_cli_test::ScratchDir;

namespace {

struct Outcome
{
  int code;
  std::string out;
  std::string err;
};

// Reads raw bytes, so that comparing two results shows any change to a file. A file that cannot be
// opened reads as an empty string.
std::string readAll(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program inside the test process with string streams for both outputs, so tests can
// compare each stream exactly and set what the environment says about the terminal.
Outcome velcomp(const std::vector<std::string> &args,
                const Environment &environment = {})
{
  std::ostringstream out, err;
  const int code = runVelcomp(args, out, err, environment);
  return {code, out.str(), err.str()};
}

// The strings below are built from this one, so it has to stay above them: constants of one source
// file are initialised in the order they are defined.
const std::string base = baseCapture;
// As a 32-bit float, 1.0000005 is 4 steps of 2^-23 above 1, about 4.77e-07. Hence --ulps 4 accepts
// the pair, --ulps 2 does not, and the deviation reports show that number.
const std::string nudged =
    replaced(base, "aspect ANARI_FLOAT32 1", "aspect ANARI_FLOAT32 1.0000005");
// Parameter names and values may hold any bytes but line ends.
const std::string oddBytes =
    replaced(base, "aspect ANARI_FLOAT32 1",
             "aspect ANARI_FLOAT32 1\n  na\xff\x01me\"<&> ANARI_STRING "
             "\"v\\x00\xc3\x28]]>\"");

class DirectoryPair : public ::testing::Test
{
protected:
  ScratchDir dir{"velcomp_dirs"};
  std::string expected = (dir.path() / "expected").string();
  std::string actual = (dir.path() / "actual").string();

  // Sets up one pair of each kind: a matches, b differs, c is only expected and d is only actual.
  // The text file must not be counted. This runs again for each test, so tests may add or replace
  // files.
  void SetUp() override
  {
    dir.write("expected/a.capture", base);
    dir.write("expected/b.capture", base);
    dir.write("expected/c.capture", base);
    dir.write("expected/notes.txt", "not a capture");
    dir.write("actual/a.capture", base);
    dir.write("actual/b.capture", nudged);
    dir.write("actual/d.capture", base);
  }
};

TEST_F(DirectoryPair, ComparesCapturesOfTheSameName)
{
  // The names of both directories are merged and reported in order. A capture found on one side
  // only counts as differing, which makes b, c and d the three that differ.
  const Outcome run = velcomp({expected, actual});
  EXPECT_EQ(run.out, "a.capture: the captures match\n"
                     "b.capture:\n"
                     "  camera.aspect: expected 1, got 1.0000005\n"
                     "  1 difference\n"
                     "c.capture: only in the expected directory\n"
                     "d.capture: only in the actual directory\n"
                     "4 captures compared: 1 match, 3 differ, 0 could not be "
                     "compared\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 1);
}

TEST_F(DirectoryPair, WorstExitCodeWins)
{
  dir.write("expected/e.capture", base);
  // This side exists but does not parse, so the pair can be neither a match nor a difference.
  dir.write("actual/e.capture", "not a capture\n");
  // With 4 steps allowed, b now matches. That leaves a and b matching, c and d on one side only,
  // and e in error. The 2 of the error outranks the 1 of the differences, and the other pairs are
  // still compared.
  const Outcome run = velcomp({expected, actual, "--ulps", "4"});
  EXPECT_EQ(run.err, "e.capture: error: the actual capture: not a capture: "
                     "the first line is not 'anari-capture <version>'\n");
  EXPECT_NE(run.out.find("b.capture: the captures match\n"), std::string::npos);
  EXPECT_NE(run.out.find("5 captures compared: 2 match, 2 differ, 1 could "
                         "not be compared\n"),
            std::string::npos);
  EXPECT_EQ(run.code, 2);
}

TEST_F(DirectoryPair, NothingToCompareIsAnError)
{
  // Both directories exist but are empty. Treating that as a match would let a wrong path pass as
  // success, so the exit code is 2.
  const std::string empty1 = (dir.path() / "empty1").string();
  const std::string empty2 = (dir.path() / "empty2").string();
  std::filesystem::create_directories(empty1);
  std::filesystem::create_directories(empty2);
  const Outcome run = velcomp({empty1, empty2});
  EXPECT_EQ(run.err, "error: neither '" + empty1 + "' nor '" + empty2 +
                         "' holds a capture file\n");
  EXPECT_EQ(run.code, 2);
}

TEST_F(DirectoryPair, JsonListsEveryPair)
{
  const Outcome run = velcomp({"--format", "json", expected, actual});
  EXPECT_EQ(run.code, 1);
  const json doc = json::parse(run.out);
  EXPECT_EQ(doc["status"], 1);
  // The total counts differences, not captures: one in b and one each for the unpaired c and d.
  // The list still holds four entries because a is included.
  EXPECT_EQ(doc["total"], 3);
  ASSERT_EQ(doc["captures"].size(), 4u);
  EXPECT_EQ(doc["captures"][0]["name"], "a.capture");
  EXPECT_EQ(doc["captures"][0]["status"], 0);
  EXPECT_EQ(doc["captures"][1]["differences"][0]["actual"], "1.0000005");
  // An unpaired capture is told through the note of a difference, and the path of the side it
  // lacks is null.
  EXPECT_EQ(doc["captures"][2]["differences"][0]["note"],
            "only in the expected directory");
  EXPECT_TRUE(doc["captures"][2]["actualPath"].is_null());
}

TEST_F(DirectoryPair, PatternsThatMatchInNoPairAreTold)
{
  // Only the expected b gains this parameter. A pattern that matches on one side of one pair
  // counts as used for the whole run.
  dir.write("expected/b.capture",
            replaced(base, "aspect ANARI_FLOAT32 1",
                     "aspect ANARI_FLOAT32 1\n  fovy ANARI_FLOAT32 1"));
  const Outcome run =
      velcomp({"--ignore", "camera.fovy", "--ignore", "camera.fovz", "--tol",
               "camera.fovy=1", "--tol", "world.light=1", expected, actual});
  // The --tol for camera.fovy draws no warning although the same path is also ignored, so ignoring
  // a path does not make its tolerance unused. Each warning appears once for the run, not once per
  // pair, and names the pattern without its value.
  EXPECT_EQ(run.err, "velcomp: warning: --ignore 'camera.fovz' matches no "
                     "path\nvelcomp: warning: --tol 'world.light' matches no "
                     "path\n");
}

TEST_F(DirectoryPair, JunitHasOneCasePerPair)
{
  const std::string report = (dir.path() / "report.xml").string();
  // Quiet silences both streams but changes neither the exit code nor the writing of the report.
  const Outcome run = velcomp({"--junit", report, "--quiet", expected, actual});
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(run.code, 1);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(report.c_str()));
  const pugi::xml_node suite = doc.child("testsuites").child("testsuite");
  EXPECT_EQ(suite.attribute("tests").as_int(), 4);
  // Captures found on one side only are failures, not errors, so b, c and d make three.
  EXPECT_EQ(suite.attribute("failures").as_int(), 3);
  EXPECT_EQ(suite.attribute("errors").as_int(), 0);
  std::vector<std::string> names;
  for (pugi::xml_node test : suite.children("testcase"))
    names.push_back(test.attribute("name").value());
  EXPECT_EQ(names, (std::vector<std::string>{"a.capture", "b.capture",
                                             "c.capture", "d.capture"}));
  const pugi::xml_node b = suite.find_child_by_attribute("name", "b.capture");
  EXPECT_STREQ(b.child("failure").child_value(),
               "camera.aspect: expected 1, got 1.0000005\n1 difference\n");
  // The first child is the test case of a.capture, which matched and so must carry no failure.
  EXPECT_TRUE(suite.first_child().child("failure").empty());
}

// Members are initialised in the order declared, so dir must come first. The path missingPath is
// only composed and never written, which gives the tests a capture that cannot be read.
class OneFilePair : public ::testing::Test
{
protected:
  ScratchDir dir{"velcomp_formats"};
  std::string basePath = dir.write("base.capture", base);
  std::string nudgedPath = dir.write("nudged.capture", nudged);
  std::string oddPath = dir.write("odd.capture", oddBytes);
  std::string missingPath = (dir.path() / "missing.capture").string();
};

TEST_F(OneFilePair, JsonCarriesTheResultAndTheOptions)
{
  // Allows 2 steps where the values lie 4 apart, so the difference remains while the options have
  // something to echo.
  const Outcome run =
      velcomp({"--format=json", "--ulps", "2", "--unordered-array",
               "world.surface", basePath, nudgedPath});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 1);
  const json doc = json::parse(run.out);
  EXPECT_EQ(doc["status"], 1);
  EXPECT_EQ(doc["total"], 1);
  EXPECT_EQ(doc["error"], nullptr);
  ASSERT_EQ(doc["differences"].size(), 1u);
  EXPECT_EQ(doc["differences"][0]["path"], "camera.aspect");
  EXPECT_EQ(doc["differences"][0]["expected"], "1");
  EXPECT_EQ(doc["differences"][0]["actual"], "1.0000005");
  EXPECT_EQ(doc["differences"][0]["note"], "");
  EXPECT_EQ(doc["report"],
            "camera.aspect: expected 1, got 1.0000005\n1 difference\n");
  // The absolute and relative deviations agree because the expected value is 1.
  EXPECT_EQ(doc["deviationReport"],
            "largest deviation: 4.77e-07 absolute at camera.aspect\n"
            "largest deviation: 4.77e-07 relative at camera.aspect\n");
  EXPECT_EQ(doc["largestDeviation"]["absolute"]["path"], "camera.aspect");
  EXPECT_EQ(doc["options"]["ulps"], 2);
  EXPECT_EQ(doc["options"]["unorderedArrays"], json::array({"world.surface"}));
  // No limit was passed, so the document also reports the defaults in effect.
  EXPECT_EQ(doc["options"]["maxDifferences"], 50);
}

TEST_F(OneFilePair, JsonListsThePatternsThatMatchedNothing)
{
  // The misspelt pattern matches nothing, while the correct one ignores the only difference and so
  // gives exit code 0. The tolerance for camera counts as used, since it covers the paths below
  // that object.
  const Outcome run =
      velcomp({"--format=json", "--ignore", "camera.aspectt", "--ignore",
               "camera.aspect", "--tol", "world.light=1", "--tol", "camera=1",
               "--unordered-array", "world.light", basePath, nudgedPath});
  EXPECT_EQ(run.code, 0);
  // The warnings come grouped by kind, with unordered arrays first, although that option is given
  // last. They stay on standard error, so standard output remains a document that parses.
  EXPECT_EQ(run.err,
            "velcomp: warning: --unordered-array 'world.light' matches no "
            "object array\n"
            "velcomp: warning: --ignore 'camera.aspectt' matches no path\n"
            "velcomp: warning: --tol 'world.light' matches no path\n");
  const json doc = json::parse(run.out);
  EXPECT_EQ(doc["unusedUnorderedPatterns"], json::array({"world.light"}));
  EXPECT_EQ(doc["unusedIgnorePatterns"], json::array({"camera.aspectt"}));
  EXPECT_EQ(doc["unusedTolerancePatterns"], json::array({"world.light"}));
}

TEST_F(OneFilePair, JsonOfAnErrorIsADocument)
{
  const Outcome run = velcomp({"--format", "json", basePath, missingPath});
  // With JSON asked for, an error of the comparison goes into the document and not to standard
  // error.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.code, 2);
  const json doc = json::parse(run.out);
  EXPECT_EQ(doc["status"], 2);
  EXPECT_EQ(doc["error"], "cannot read '" + missingPath + "'");
  EXPECT_TRUE(doc["differences"].empty());
}

TEST_F(OneFilePair, AnyBytesGiveValidDocuments)
{
  const std::string report = (dir.path() / "odd.xml").string();
  const Outcome run =
      velcomp({"--format", "json", "--junit", report, basePath, oddPath});
  EXPECT_EQ(run.code, 1);
  const json doc = json::parse(run.out); // throws on invalid UTF-8
  ASSERT_EQ(doc["differences"].size(), 1u);
  const std::string path = doc["differences"][0]["path"];
  // The byte 0xff is not valid UTF-8 and becomes the replacement character U+FFFD, written here as
  // EF BF BD. The control byte 0x01 stays, since JSON can escape it.
  EXPECT_EQ(path, "camera.na\xEF\xBF\xBD\x01me\"<&>");
  pugi::xml_document xml;
  const pugi::xml_parse_result parsed = xml.load_file(report.c_str());
  ASSERT_TRUE(parsed) << parsed.description();
  const std::string message = xml.child("testsuites")
                                  .child("testsuite")
                                  .child("testcase")
                                  .child("failure")
                                  .attribute("message")
                                  .value();
  // XML 1.0 cannot hold the byte 0x01 at all, so the message spells such bytes as escapes. 0xc3
  // opens a two-byte sequence that "(" does not continue, so it is escaped and the "(" kept. The
  // line ends survive only if written as character references, because a parser turns raw ones in
  // an attribute into spaces.
  EXPECT_EQ(message, "camera.na\\xff\\x01me\"<&>: expected <absent>, got "
                     "ANARI_STRING \"v\\x00\\xc3(]]>\"\n1 difference\n");
}

// Whether text is lines of printable ASCII (the quotes of these cases hold
// no other characters).
bool printableLines(const std::string &text)
{
  // As unsigned values, the bytes from 0x80 up compare above 0x7f and are refused along with
  // delete. A tab is refused too.
  for (unsigned char c : text) {
    if ((c < 0x20 && c != '\n') || c >= 0x7f)
      return false;
  }
  return true;
}

// Capture text that a message quotes is made printable in the capture's
// own escapes, whole, in the text report, the JSON document and the JUnit
// report alike; what was printable is quoted as it is.
TEST_F(OneFilePair, MessagesShowEveryByteOfTheCapture)
{
  // Built by count, because a string made from the literal "\0" would stop at the zero byte and be
  // empty.
  const std::string nul(1, '\0');
  const auto withParameter = [](const std::string &line) {
    return replaced(base, "aspect ANARI_FLOAT32 1",
                    "aspect ANARI_FLOAT32 1\n  " + line);
  };
  // Status 2 marks captures refused for an odd ID, whose message is an error. Status 1 marks
  // captures that were read and differ in one parameter.
  const struct
  {
    const char *name;
    std::string expected;
    std::string actual;
    std::string quoted; // in the one message of the comparison
    int status;
  } cases[] = {
      {"ID with a zero byte",
       replaced(base, "world ANARI_WORLD world@0",
                "world ANARI_WORLD world@" + nul + "x"),
       base, "'world@\\x00x'", 2},
      {"ID with an escape and a byte outside UTF-8",
       replaced(base, "camera ANARI_CAMERA camera@0",
                "camera ANARI_CAMERA camera@\x1b[2J\xff"),
       base, "'camera@\\x1b[2J\\xff'", 2},
      {"name with a zero byte and an escape", base,
       withParameter("a" + nul + "\x1b]0;b ANARI_INT32 1"),
       "camera.a\\x00\\x1b]0;b: expected <absent>, got ANARI_INT32 1", 1},
      {"tuples that differ under a name with an escape",
       withParameter("u\x1b ANARI_FLOAT32_VEC2 (0, 1)"),
       withParameter("u\x1b ANARI_FLOAT32_VEC2 (0, 2)"),
       "camera.u\\x1b: expected (0, 1), got (0, 2)", 1},
      {"strings with escapes of the capture", base,
       withParameter("s ANARI_STRING \"a\\nb\\x1b\""),
       "camera.s: expected <absent>, got ANARI_STRING \"a\\nb\\x1b\"", 1},
  };
  for (const auto &c : cases) {
    // Each case writes over the files of the one before. The report is replaced as well, which is
    // allowed because it is not a capture.
    const std::vector<std::string> sides = {
        dir.write("hostile_e.capture", c.expected),
        dir.write("hostile_a.capture", c.actual)};
    const std::string report = (dir.path() / "hostile.xml").string();
    const Outcome text = velcomp({sides[0], sides[1]});
    EXPECT_EQ(text.code, c.status) << c.name;
    // A difference is printed on standard output and an error on standard error. Joining the two
    // lets one set of checks serve both statuses.
    const std::string printed = text.out + text.err;
    EXPECT_NE(printed.find(c.quoted), std::string::npos)
        << c.name << ": " << printed;
    EXPECT_TRUE(printableLines(printed)) << c.name << ": " << printed;
    // In colour, the colours are the only control sequences.
    std::string colored = velcomp({"--color=always", sides[0], sides[1]}).out;
    for (const char *code : {"\033[31m", "\033[32m", "\033[0m"}) {
      // Removes the known colour codes until none is found. What is left must equal the plain
      // output, so any other escape taken from a capture would show up as a mismatch.
      for (size_t at; (at = colored.find(code)) != std::string::npos;)
        colored.erase(at, std::strlen(code));
    }
    EXPECT_EQ(colored, text.out) << c.name;

    const Outcome run =
        velcomp({"--format=json", "--junit", report, sides[0], sides[1]});
    const json doc = json::parse(run.out);
    // A refused capture leaves no differences to look into, so its text is taken from the error
    // field.
    const json &quoting =
        c.status == 2 ? doc["error"] : doc["differences"][0]["message"];
    const std::string message = quoting.get<std::string>();
    EXPECT_NE(message.find(c.quoted), std::string::npos)
        << c.name << ": " << message;
    EXPECT_TRUE(printableLines(message)) << c.name << ": " << message;
    // The document repeats what the text format would have printed, error text included.
    EXPECT_EQ(doc["report"], printed) << c.name;

    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_file(report.c_str())) << c.name;
    const pugi::xml_node test =
        xml.child("testsuites").child("testsuite").child("testcase");
    EXPECT_EQ(
        std::string(
            test.child(c.status == 2 ? "error" : "failure").child_value()),
        printed)
        << c.name;
  }
}

TEST_F(OneFilePair, JunitOfAnErrorIsAnErrorCase)
{
  const std::string report = (dir.path() / "error.xml").string();
  EXPECT_EQ(velcomp({"--junit", report, basePath, missingPath}).code, 2);
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_file(report.c_str()));
  const pugi::xml_node test =
      xml.child("testsuites").child("testsuite").child("testcase");
  // The case takes its name from the file name of the second path, even though that file does not
  // exist.
  EXPECT_STREQ(test.attribute("name").value(), "missing.capture");
  EXPECT_EQ(std::string(test.child("error").child_value()),
            "error: cannot read '" + missingPath + "'\n");
}

TEST_F(OneFilePair, BadCommandLineGivesJsonButWritesNoFile)
{
  // The option value is rejected before any report is opened, so the file must not exist
  // afterwards.
  const std::string report = (dir.path() / "bad.xml").string();
  const Outcome run = velcomp({"--format", "json", "--junit", report, "--ulps",
                               "-5", basePath, nudgedPath});
  EXPECT_EQ(run.err, "velcomp: invalid value '-5' for --ulps\n");
  EXPECT_EQ(run.code, 2);
  const json doc = json::parse(run.out);
  EXPECT_EQ(doc["status"], 2);
  // Carries the same text as standard error, but without the line end.
  EXPECT_EQ(doc["error"], "velcomp: invalid value '-5' for --ulps");
  EXPECT_FALSE(std::filesystem::exists(report));

  // Too few paths: the usage text on standard error, the reason in JSON,
  // even when quiet.
  const Outcome onePath = velcomp({"--format=json", "--quiet", basePath});
  EXPECT_EQ(json::parse(onePath.out)["error"],
            "velcomp: two capture paths are needed");
  EXPECT_EQ(onePath.code, 2);
}

// Whatever names the JUnit file, velcomp never writes it over a file it
// reads or over a capture; it says so and compares nothing.
TEST_F(OneFilePair, JunitNeverOverwritesWhatItReads)
{
  namespace fs = std::filesystem;
  const std::string other = dir.write("elsewhere/other.capture", nudged);
  // A blob belongs to a capture through the directory named blobs beside it, here next to
  // base.capture.
  const std::string blob = dir.write("blobs/00000000000000a1.bin", "blob");
  const std::string notes = dir.write("notes.txt", "not a capture");
  // Despite its name, baseDir is the path of the capture file inside the directory. The directory
  // itself is baseDirs, below.
  const std::string baseDir = dir.write("base/a.capture", base);
  dir.write("new/a.capture", nudged);
  const std::string dirBlob = dir.write("base/blobs/00000000000000b2.bin", "b");
  // The links and the extra "." name files being compared through other path text, so comparing
  // strings would miss them. A hard link has no target to resolve either and is found only by the
  // identity of the file.
  const std::string link = (dir.path() / "link.xml").string();
  fs::create_symlink(basePath, link);
  const std::string hardLink = (dir.path() / "hard.xml").string();
  fs::create_hard_link(nudgedPath, hardLink);
  const std::string spelled = (dir.path() / "." / "base.capture").string();
  const std::string baseDirs = (dir.path() / "base").string();
  const std::string newDirs = (dir.path() / "new").string();
  const std::string reading = "it is a capture being compared";
  const std::string blobs = "it is in the blob directory of a compared capture";
  const struct
  {
    const char *label;
    std::vector<std::string> args;
    std::string target;
    std::string reason; // empty: a bad command line with its own message
  } cases[] = {
      // The baseline taken for the file name leaves one path: bad command
      // line, no file.
      {"value took the baseline", {nudgedPath}, basePath, ""},
      {"expected", {basePath, nudgedPath}, basePath, reading},
      {"actual", {basePath, nudgedPath}, nudgedPath, reading},
      {"another spelling", {basePath, nudgedPath}, spelled, reading},
      {"symbolic link", {basePath, nudgedPath}, link, reading},
      {"hard link", {basePath, nudgedPath}, hardLink, reading},
      {"in a compared directory", {baseDirs, newDirs}, baseDir, reading},
      {"blob", {basePath, nudgedPath}, blob, blobs},
      {"blob of a directory", {baseDirs, newDirs}, dirBlob, blobs},
      {"any capture", {basePath, nudgedPath}, other, "it is a capture file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    const std::string before = readAll(c.target);
    std::vector<std::string> args{"--junit", c.target};
    // Here --junit takes the first path as its value, so only one path is left to compare. The
    // usage error must come without touching the file that --junit names.
    if (c.reason.empty())
      args.push_back(c.args.front());
    else
      args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = velcomp(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    if (!c.reason.empty()) {
      EXPECT_EQ(run.err, "velcomp: will not write the JUnit report to '" +
                             c.target + "': " + c.reason + "\n");
    }
    EXPECT_EQ(readAll(c.target), before);
    // The document asked for carries the refusal.
    args.insert(args.begin(), "--format=json");
    EXPECT_EQ(json::parse(velcomp(args).out)["status"], 2);
    EXPECT_EQ(readAll(c.target), before);
  }

  // A file that is neither is written over, as a report of an earlier run.
  const Outcome run = velcomp({"--junit", notes, basePath, nudgedPath});
  EXPECT_EQ(run.code, 1);
  pugi::xml_document xml;
  EXPECT_TRUE(xml.load_file(notes.c_str()));
}

TEST_F(OneFilePair, QuietStillWritesTheJsonAskedFor)
{
  // The first pair differs and the second cannot be read, so the document is checked for status 1
  // and status 2.
  for (const std::vector<std::string> &paths :
       {std::vector<std::string>{basePath, nudgedPath},
        std::vector<std::string>{basePath, missingPath}}) {
    // The pattern matches no array and would normally cause a warning, so an empty standard error
    // shows that quiet holds it back.
    std::vector<std::string> args{"--quiet", "--format", "json",
                                  "--unordered-array", "no.such.array"};
    args.insert(args.end(), paths.begin(), paths.end());
    const Outcome run = velcomp(args);
    EXPECT_EQ(run.err, "");
    const json doc = json::parse(run.out);
    EXPECT_EQ(doc["status"], run.code);
    EXPECT_EQ(doc["expectedPath"], paths[0]);
  }
}

TEST_F(OneFilePair, UnwritableJunitFileIsAnError)
{
  // The parent directories do not exist and are not created for the report. Both paths name the
  // same capture, so exit code 2 can only come from the failed write.
  const std::string report = (dir.path() / "no" / "such" / "r.xml").string();
  const Outcome run = velcomp({"--junit", report, basePath, basePath});
  EXPECT_EQ(run.err, "velcomp: cannot write '" + report + "'\n");
  EXPECT_EQ(run.code, 2);
}

TEST_F(OneFilePair, ColourAndDeviationsOnlyWhereWanted)
{
  const std::string plain =
      "camera.aspect: expected 1, got 1.0000005\n1 difference\n";
  const std::string colored = "camera.aspect: expected \033[31m1\033[0m, got "
                              "\033[32m1.0000005\033[0m\n1 difference\n";
  const std::string deviations =
      "largest deviation: 4.77e-07 absolute at camera.aspect\n"
      "largest deviation: 4.77e-07 relative at camera.aspect\n";
  Environment terminal;
  terminal.outIsTerminal = true;
  Environment noColor = terminal;
  noColor.noColor = true;
  // Colour and deviations are decided apart. A terminal turns on both, while noColor or --color
  // never takes away only the colour. --color=always overrides noColor but does not bring the
  // deviations, which need a terminal or --deviations.
  struct
  {
    std::vector<std::string> options;
    Environment environment;
    std::string out;
  } cases[] = {
      {{}, {}, plain},
      {{}, terminal, colored + deviations},
      {{}, noColor, plain + deviations},
      {{"--color", "never"}, terminal, plain + deviations},
      {{"--color=always"}, {}, colored},
      {{"--color=always"}, noColor, colored + deviations},
      {{"--deviations"}, {}, plain + deviations},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(basePath);
    args.push_back(nudgedPath);
    const Outcome run = velcomp(args, c.environment);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.code, 1);
  }
}

TEST_F(OneFilePair, ColourMarksTheComponentsThatDiffer)
{
  const std::string vec = replaced(base, "aspect ANARI_FLOAT32 1",
                                   "up ANARI_FLOAT32_VEC3 (0.2, 0.8, 0.2)");
  const std::string e = dir.write("vec_e.capture", vec);
  // Only the middle component changes, so the brackets and the equal components must stay
  // uncoloured.
  const std::string a = dir.write(
      "vec_a.capture", replaced(vec, "(0.2, 0.8, 0.2)", "(0.2, 0.7, 0.2)"));
  const Outcome run = velcomp({"--color=always", e, a});
  EXPECT_EQ(run.out, "camera.up: expected (0.2, \033[31m0.8\033[0m, 0.2), got "
                     "(0.2, \033[32m0.7\033[0m, 0.2)\n1 difference\n");
  const json doc = json::parse(velcomp({"--format=json", e, a}).out);
  // Components are counted from 0, so 1 is the second of the three.
  EXPECT_EQ(doc["differences"][0]["differingComponents"], json::array({1}));
}

TEST(VelcompAnswers, VersionHelpAllAndOptionChecks)
{
  // The version is answered even though an unknown option follows it.
  const Outcome version = velcomp({"--version", "--bogus"});
  // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
  // version number itself is left open.
  EXPECT_EQ(version.out.rfind("velcomp ", 0), 0u);
  EXPECT_EQ(version.code, 0);

  const Outcome helpAll = velcomp({"--help-all"});
  EXPECT_NE(helpAll.out.find("--format <text|json>"), std::string::npos);
  EXPECT_NE(helpAll.out.find("  --junit <file>         also write"),
            std::string::npos);
  EXPECT_EQ(helpAll.code, 0);

  // This check needs no capture paths and says nothing when the options are good, so the exit code
  // is the answer.
  const Outcome good = velcomp({"--check-options", "--abs-tol", "1e-6"});
  EXPECT_EQ(good.out + good.err, "");
  EXPECT_EQ(good.code, 0);
  const Outcome typo = velcomp({"--check-options", "--abs-tole", "1e-6"});
  EXPECT_EQ(typo.err.rfind("velcomp: unknown option '--abs-tole'\n", 0), 0u);
  EXPECT_EQ(typo.code, 2);
}

TEST(VelcompProgress, ShowsAfterTheDelayAndClearsItsLine)
{
  // The stream is declared outside the block and read after it. By then the progress line has been
  // destroyed, so its clearing is in the text and nothing writes any more.
  std::ostringstream shown;
  {
    ProgressLine progress(shown, true, "1 of 2: a.capture",
                          std::chrono::milliseconds(0));
    // With no delay the line is due at once. The sleep gives it time to be drawn, yet is short
    // enough for the elapsed time to show 0 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string text = shown.str();
  EXPECT_EQ(text.rfind("\r\033[Kvelcomp: comparing 1 of 2: a.capture (0 s)", 0),
            0u)
      << text;
  // Carriage return, escape, "[" and "K" make four bytes: back to the start of the line, then
  // erase it.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");

  std::ostringstream quick, disabled;
  {
    // The block ends long before the ten seconds are over, so the line is never drawn and nothing
    // may be cleared either. The second object has no delay but is disabled, which must keep it
    // silent as well.
    ProgressLine progress(quick, true, "a", std::chrono::seconds(10));
    ProgressLine off(disabled, false, "b", std::chrono::milliseconds(0));
  }
  EXPECT_EQ(quick.str(), "");
  EXPECT_EQ(disabled.str(), "");
}

} // namespace
