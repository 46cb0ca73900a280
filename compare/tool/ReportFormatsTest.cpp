// What velcomp writes beyond the plain report: directory pairs, JSON, JUnit
// XML, colour, the version and the progress line.

#include "CliFixtures.h"
#include "Progress.h"
#include "RunVelcomp.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <chrono>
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

// Runs the tool in this process and keeps its two streams apart, so a test can tell the report
// from messages. The default environment acts as piped output: neither colour nor deviations
// unless asked for.
Outcome velcomp(const std::vector<std::string> &args,
                const Environment &environment = {})
{
  std::ostringstream out, err;
  const int code = runVelcomp(args, out, err, environment);
  return {code, out.str(), err.str()};
}

const std::string base = baseCapture;
// Floats just above 1 are 2^-23 (about 1.19e-7) apart, so 1.0000005 is stored 4 steps above 1. It
// therefore differs under --ulps 2 and matches under --ulps 4; tests below rely on both.
const std::string nudged =
    replaced(base, "aspect ANARI_FLOAT32 1", "aspect ANARI_FLOAT32 1.0000005");
// Parameter names and values may hold any bytes but line ends.
const std::string oddBytes =
    replaced(base, "aspect ANARI_FLOAT32 1",
             "aspect ANARI_FLOAT32 1\n  na\xff\x01me\"<&> ANARI_STRING "
             "\"v\\x00\xc3\x28]]>\"");

// Two directories that cover the ways a pair can turn out: a is equal, b differs in one value, c
// and d each exist on one side only.
class DirectoryPair : public ::testing::Test
{
protected:
  // Must stay the first member: the two paths below are built from it, and members are initialized
  // in the order they are declared.
  ScratchDir dir{"velcomp_dirs"};
  std::string expected = (dir.path() / "expected").string();
  std::string actual = (dir.path() / "actual").string();

  void SetUp() override
  {
    dir.write("expected/a.capture", base);
    dir.write("expected/b.capture", base);
    dir.write("expected/c.capture", base);
    // Has no partner either, so it would show up as an extra entry if files other than captures
    // were paired.
    dir.write("expected/notes.txt", "not a capture");
    dir.write("actual/a.capture", base);
    dir.write("actual/b.capture", nudged);
    dir.write("actual/d.capture", base);
  }
};

TEST_F(DirectoryPair, ComparesCapturesOfTheSameName)
{
  const Outcome run = velcomp({expected, actual});
  // The pairs are the union of both directories in name order. A file without a partner counts as
  // differing, not as an error, so b, c and d make up the 3 and the exit code stays 1.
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
  // Adds a pair that cannot be read, to check that one failure neither stops the other comparisons
  // nor hides their results.
  dir.write("expected/e.capture", base);
  dir.write("actual/e.capture", "not a capture\n");
  const Outcome run = velcomp({expected, actual, "--ulps", "4"});
  EXPECT_EQ(run.err, "e.capture: error: the actual capture: not a capture: "
                     "the first line is not 'anari-capture <version>'\n");
  EXPECT_NE(run.out.find("b.capture: the captures match\n"), std::string::npos);
  // With 4 ulps allowed b joins a as a match, c and d still lack partners and e fails: 2 + 2 + 1 =
  // 5. The exit code is the largest of the statuses 0, 1 and 2.
  EXPECT_NE(run.out.find("5 captures compared: 2 match, 2 differ, 1 could "
                         "not be compared\n"),
            std::string::npos);
  EXPECT_EQ(run.code, 2);
}

// An empty list of pairs is turned into a failed outcome with status 2, so that a mistyped or
// unfilled directory cannot pass as a match.
TEST_F(DirectoryPair, NothingToCompareIsAnError)
{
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
  // The total counts differences, not captures: one value in b and one each for the missing
  // partners of c and d.
  EXPECT_EQ(doc["total"], 3);
  ASSERT_EQ(doc["captures"].size(), 4u);
  EXPECT_EQ(doc["captures"][0]["name"], "a.capture");
  EXPECT_EQ(doc["captures"][0]["status"], 0);
  EXPECT_EQ(doc["captures"][1]["differences"][0]["actual"], "1.0000005");
  EXPECT_EQ(doc["captures"][2]["differences"][0]["note"],
            "only in the expected directory");
  // The side that lacks the file is null rather than a path that does not exist.
  EXPECT_TRUE(doc["captures"][2]["actualPath"].is_null());
}

TEST_F(DirectoryPair, JunitHasOneCasePerPair)
{
  const std::string report = (dir.path() / "report.xml").string();
  const Outcome run = velcomp({"--junit", report, "--quiet", expected, actual});
  // With --quiet the text report is dropped too, which leaves the XML file and the exit code as
  // the only results.
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(run.code, 1);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(report.c_str()));
  const pugi::xml_node suite = doc.child("testsuites").child("testsuite");
  EXPECT_EQ(suite.attribute("tests").as_int(), 4);
  // Captures found on one side only are failures here, as b is; errors are kept for pairs that
  // could not be compared.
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
  // The first case is a.capture, which matches. pugixml answers a lookup of a missing child with
  // an empty node, so chained lookups need no null checks.
  EXPECT_TRUE(suite.first_child().child("failure").empty());
}

// Single files to compare two at a time. The initializers write them through dir, which must
// therefore be declared first; missingPath is only named and never written.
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
  const Outcome run =
      velcomp({"--format=json", "--ulps", "2", "--unordered-array",
               "world.surface", basePath, nudgedPath});
  // Also shows that world.surface matched an object array in the base capture: a pattern that
  // matched nothing would have put a warning on this stream.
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
  // The stored difference is 4 * 2^-23, about 4.77e-7, which prints as 5e-07. Absolute and
  // relative agree because the expected value is 1.
  EXPECT_EQ(doc["deviationReport"],
            "largest deviation: 5e-07 absolute at camera.aspect\n"
            "largest deviation: 5e-07 relative at camera.aspect\n");
  EXPECT_EQ(doc["largestDeviation"]["absolute"]["path"], "camera.aspect");
  EXPECT_EQ(doc["options"]["ulps"], 2);
  EXPECT_EQ(doc["options"]["unorderedArrays"], json::array({"world.surface"}));
  // Not set on the command line, so this pins the default.
  EXPECT_EQ(doc["options"]["maxDifferences"], 50);
}

TEST_F(OneFilePair, JsonOfAnErrorIsADocument)
{
  const Outcome run = velcomp({"--format", "json", basePath, missingPath});
  // In JSON the reason for a failed comparison belongs in the document; the text format puts it on
  // standard error instead.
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
  // The byte FF can never occur in UTF-8 and becomes U+FFFD (EF BF BD). The control character 01
  // survives, since JSON can carry it as an escape.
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
  // XML 1.0 has no way to write the character 01, not even as a reference, so here it becomes
  // U+FFFD as well. Searching backwards from position 0 makes this a test of the start of the
  // message only.
  EXPECT_EQ(message.rfind("camera.na\xEF\xBF\xBD\xEF\xBF\xBDme\"<&>: expected "
                          "<absent>, got ANARI_STRING",
                          0),
            0u)
      << message;
}

TEST_F(OneFilePair, JunitOfAnErrorIsAnErrorCase)
{
  const std::string report = (dir.path() / "error.xml").string();
  EXPECT_EQ(velcomp({"--junit", report, basePath, missingPath}).code, 2);
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_file(report.c_str()));
  const pugi::xml_node test =
      xml.child("testsuites").child("testsuite").child("testcase");
  // A pair of single files is named after the actual file, without its directory.
  EXPECT_STREQ(test.attribute("name").value(), "missing.capture");
  EXPECT_EQ(std::string(test.child("error").child_value()),
            "error: cannot read '" + missingPath + "'\n");
}

TEST_F(OneFilePair, BadCommandLineStillGivesTheDocuments)
{
  const std::string report = (dir.path() / "bad.xml").string();
  const Outcome run = velcomp({"--format", "json", "--junit", report, "--ulps",
                               "-5", basePath, nudgedPath});
  EXPECT_EQ(run.err, "velcomp: invalid value '-5' for --ulps\n");
  EXPECT_EQ(run.code, 2);
  const json doc = json::parse(run.out);
  EXPECT_EQ(doc["status"], 2);
  // The document takes the first line of the message without its line end, which standard error
  // keeps.
  EXPECT_EQ(doc["error"], "velcomp: invalid value '-5' for --ulps");
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_file(report.c_str()));
  const pugi::xml_node suite = xml.child("testsuites").child("testsuite");
  EXPECT_EQ(suite.attribute("errors").as_int(), 1);
  EXPECT_EQ(std::string(suite.child("testcase").child("error").child_value()),
            "error: velcomp: invalid value '-5' for --ulps\n");

  // Too few paths: the usage text on standard error, the reason in JSON.
  const Outcome onePath = velcomp({"--format=json", basePath});
  // The error text of this case starts with "usage:", which names no reason, so
  // reportCommandLineError puts this sentence in its place.
  EXPECT_EQ(json::parse(onePath.out)["error"],
            "velcomp: two capture paths are needed");
  EXPECT_EQ(onePath.code, 2);
}

TEST_F(OneFilePair, UnwritableJunitFileIsAnError)
{
  // The directories above the file do not exist, and opening a file for writing does not create
  // them.
  const std::string report = (dir.path() / "no" / "such" / "r.xml").string();
  // Comparing a capture with itself would give 0, so the 2 below can come only from the failed
  // write.
  const Outcome run = velcomp({"--junit", report, basePath, basePath});
  EXPECT_EQ(run.err, "velcomp: cannot write '" + report + "'\n");
  EXPECT_EQ(run.code, 2);
}

TEST_F(OneFilePair, ColourAndDeviationsOnlyWhereWanted)
{
  const std::string plain =
      "camera.aspect: expected 1, got 1.0000005\n1 difference\n";
  // Red (31) marks the expected text and green (32) the actual one, each closed by a reset so that
  // the rest of the line stays plain.
  const std::string colored = "camera.aspect: expected \033[31m1\033[0m, got "
                              "\033[32m1.0000005\033[0m\n1 difference\n";
  const std::string deviations =
      "largest deviation: 5e-07 absolute at camera.aspect\n"
      "largest deviation: 5e-07 relative at camera.aspect\n";
  Environment terminal;
  terminal.outIsTerminal = true;
  // Copied from terminal, so output still counts as a terminal: the noColor case without options
  // loses the colour but keeps the deviations.
  Environment noColor = terminal;
  noColor.noColor = true;
  // The rows show that the two extras are decided apart. Colour follows --color, and only without
  // it the terminal and noColor; deviations follow --deviations or the terminal. So --color=always
  // on a pipe gives colour without deviations, and wins over noColor.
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
  // Both files get the same vector in place of the aspect line, and only the second then changes
  // 0.8 to 0.7, so one component is the sole difference.
  const std::string vec = replaced(base, "aspect ANARI_FLOAT32 1",
                                   "up ANARI_FLOAT32_VEC3 (0.2, 0.8, 0.2)");
  const std::string e = dir.write("vec_e.capture", vec);
  const std::string a = dir.write(
      "vec_a.capture", replaced(vec, "(0.2, 0.8, 0.2)", "(0.2, 0.7, 0.2)"));
  const Outcome run = velcomp({"--color=always", e, a});
  EXPECT_EQ(run.out, "camera.up: expected (0.2, \033[31m0.8\033[0m, 0.2), got "
                     "(0.2, \033[32m0.7\033[0m, 0.2)\n1 difference\n");
  const json doc = json::parse(velcomp({"--format=json", e, a}).out);
  // Components are numbered from 0, so 1 is the middle one, the same that is coloured above.
  EXPECT_EQ(doc["differences"][0]["differingComponents"], json::array({1}));
}

TEST(VelcompAnswers, VersionHelpAllAndOptionChecks)
{
  // The unknown option after --version must not turn the answer into an error. Only the start of
  // the output is compared, as the version text is set by the build.
  const Outcome version = velcomp({"--version", "--bogus"});
  EXPECT_EQ(version.out.rfind("velcomp ", 0), 0u);
  EXPECT_EQ(version.code, 0);

  const Outcome helpAll = velcomp({"--help-all"});
  EXPECT_NE(helpAll.out.find("--format <text|json>"), std::string::npos);
  // The run of spaces is part of the check: it pins the column in which the descriptions start.
  EXPECT_NE(helpAll.out.find("  --junit <file>         also write"),
            std::string::npos);
  EXPECT_EQ(helpAll.code, 0);

  // Checking options needs no capture paths and prints nothing when they are good, so the exit
  // code is the whole answer.
  const Outcome good = velcomp({"--check-options", "--abs-tol", "1e-6"});
  EXPECT_EQ(good.out + good.err, "");
  EXPECT_EQ(good.code, 0);
  const Outcome typo = velcomp({"--check-options", "--abs-tole", "1e-6"});
  // Compares only the start, so further text after this first line is allowed.
  EXPECT_EQ(typo.err.rfind("velcomp: unknown option '--abs-tole'\n", 0), 0u);
  EXPECT_EQ(typo.code, 2);
}

TEST(VelcompProgress, ShowsAfterTheDelayAndClearsItsLine)
{
  std::ostringstream shown;
  {
    ProgressLine progress(shown, true, "1 of 2: a.capture",
                          std::chrono::milliseconds(0));
    // Gives the worker time to draw; a destructor that came first would stop it with nothing
    // written. 100 ms also stays well below one second, so the line reads 0 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Read only after the block has ended: the destructor joins the worker, and until then it may
  // still be writing to the stream.
  const std::string text = shown.str();
  EXPECT_EQ(text.rfind("\r\033[Kvelcomp: comparing 1 of 2: a.capture (0 s)", 0),
            0u)
      << text;
  // The clearing sequence is four bytes long: carriage return, escape, bracket and K.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\033[K");

  std::ostringstream quick, disabled;
  {
    // The destructor must wake the worker out of its ten-second wait; otherwise this block would
    // last that long, and the line would be drawn.
    ProgressLine progress(quick, true, "a", std::chrono::seconds(10));
    // With no delay at all, only the disabled flag keeps this one silent: no thread is started.
    ProgressLine off(disabled, false, "b", std::chrono::milliseconds(0));
  }
  EXPECT_EQ(quick.str(), "");
  EXPECT_EQ(disabled.str(), "");
}

} // namespace
