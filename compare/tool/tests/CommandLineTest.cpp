// The velcomp command line, run against small capture files: what goes to
// standard output, what to standard error, and the exit code.

#include "CommandLine.h"
#include "CliFixtures.h"
#include "RunVelcomp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;
using anari::velcomp::cli::CommandLine;
using anari::velcomp::cli::parseCommandLine;
using anari::velcomp::cli::runVelcomp;
using velcomp_cli_test::baseCapture;
using velcomp_cli_test::replaced;

namespace {

// Compared byte for byte with what the program prints, so a change to the help text has to be made
// here too. The text passes through expand() like every expected output and therefore must not
// contain a brace.
const char *const usage =
    "usage: velcomp [options] <expected> <actual>\n"
    "\n"
    "Compares two captures: <expected> is the baseline, <actual> what to\n"
    "check against it. Exits 0 if they match, 1 if they differ, 2 on an\n"
    "unreadable input or a bad command line.\n"
    "\n"
    "options:\n"
    "  --abs-tol <x>          floats match within x of each other\n"
    "  --rel-tol <x>          floats match within x times their magnitude\n"
    "  --ulps <n>             floats match within n representable values\n"
    "  --tol <path>=<x>[,rel=<r>][,ulps=<n>]\n"
    "                         tolerances for the floats at or below <path>;\n"
    "                         repeatable, the most specific path wins\n"
    "  --ignore <path>        leave out what lies at <path> (such as\n"
    "                         world.instance[*].transform); repeatable\n"
    "  --unordered-array <path>\n"
    "                         compare the object array at <path> (such as\n"
    "                         world.surface) as unordered; repeatable\n"
    "  --all-arrays-unordered compare every object array as unordered\n"
    "  --ignore-calls         do not compare the API call counts\n"
    "  --max-differences <n>  list at most n differences (default 50)\n"
    "  --format <text|json>   write the report as text (default) or as JSON\n"
    "  --junit <file>         also write a JUnit XML report to <file>\n"
    "  --html <file>          also write an HTML report to <file>\n"
    "  --quiet                print no report and no warning; a JSON\n"
    "                         document asked for is still written\n"
    "  --                     end the options: the paths follow\n"
    "  -h, --help             this text; --help-all lists every option\n";

// The files the cases name by "{key}".
std::map<std::string, std::string> captureTexts()
{
  // Each variant changes one aspect of the base capture, so that a case can tell which rule made
  // it differ. "recounted" raises the total along with the call count, 1 + 2 = 3, which keeps the
  // two consistent and yields exactly two differences.
  const std::string base = baseCapture;
  return {
      {"base", base},
      {"same", base},
      // 1 + 4 units in the last place of a 32-bit float.
      {"nudged", replaced(base, "aspect ANARI_FLOAT32 1",
                          "aspect ANARI_FLOAT32 1.0000005")},
      {"swapped",
       replaced(base, "surface@0\n    surface@1", "surface@1\n    surface@0")},
      {"recounted", replaced(replaced(base, "total 2", "total 3"),
                             "anariSetParameter 1", "anariSetParameter 2")},
      {"broken", "not a capture\n"},
      // Captures the device never writes.
      {"garbled", replaced(base, "aspect ANARI_FLOAT32 1",
                           "aspect ANARI_FLOAT32 1garbage")},
      {"twice", replaced(base, "aspect ANARI_FLOAT32 1",
                         "aspect ANARI_FLOAT32 1\n  aspect ANARI_FLOAT32 2")},
      {"objectBlob",
       replaced(base, "  data [\n    surface@0\n    surface@1\n  ]",
                "  count 2\n  blob 00000000000000a1")},
  };
}

// One run of the program and all that can be observed of it. The arguments and both expected
// outputs may hold "{key}" placeholders, which expand() turns into paths while the test runs.
struct Case
{
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores, as GoogleTest demands.
  const char *name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int code;
};

// These strings must stay above the table: objects of one source file are initialised in the order
// of their definitions, and the table copies them while it is being built.
const std::string match = "the captures match\n";
const std::string nudgedReport =
    "camera.aspect: expected 1, got 1.0000005\n1 difference\n";
// Swapping two surfaces shows up as two differing ids because an ordered comparison pairs elements
// by index: surface[0] has id 1 on one side and 2 on the other.
const std::string swappedReport = "world.surface[0].id: expected 1, got 2\n"
                                  "world.surface[1].id: expected 2, got 1\n"
                                  "2 differences\n";

const Case cases[] = {
    // Usage and help.
    {"NoArguments", {}, "", usage, 2},
    {"LongHelp", {"--help"}, usage, "", 0},
    {"ShortHelp", {"-h"}, usage, "", 0},
    {"HelpEndsTheScan", {"--help", "--bogus", "a", "b", "c"}, usage, "", 0},
    {"HelpAfterPathsStillHelps", {"{base}", "{nudged}", "-h"}, usage, "", 0},
    {"OnePath", {"{base}"}, "", usage, 2},
    // The three messages; whatever comes first decides.
    {"UnknownOption",
     {"{base}", "--bogus", "--help"},
     "",
     std::string("velcomp: unknown option '--bogus'\n") + usage,
     2},
    {"OptionsAreCaseSensitive",
     {"--Help"},
     "",
     std::string("velcomp: unknown option '--Help'\n") + usage,
     2},
    {"ThirdPath",
     {"a", "b", "c", "--help"},
     "",
     std::string("velcomp: too many arguments\n") + usage,
     2},
    {"ValueOptionLast",
     {"{base}", "--max-differences"},
     "",
     "velcomp: --max-differences needs a value\n",
     2},
    {"ValueOptionAlone",
     {"--abs-tol"},
     "",
     "velcomp: --abs-tol needs a value\n",
     2},
    {"UnknownOptionBeforeMissingValue",
     {"--nope", "--ulps"},
     "",
     std::string("velcomp: unknown option '--nope'\n") + usage,
     2},
    // Comparisons: reports of status 0 and 1 on standard output.
    {"Match", {"{base}", "{same}"}, match, "", 0},
    {"Differ", {"{base}", "{nudged}"}, nudgedReport, "", 1},
    {"OptionsAfterPaths", {"{base}", "{nudged}", "--ulps", "4"}, match, "", 0},
    {"LastUlpsWins",
     {"--ulps", "3", "--ulps", "5", "{base}", "{nudged}"},
     match,
     "",
     0},
    {"LastUlpsWinsAlsoWhenSmaller",
     {"--ulps", "5", "--ulps", "3", "{base}", "{nudged}"},
     nudgedReport,
     "",
     1},
    {"UlpsUpTo32Bits",
     {"--ulps", "4294967295", "{base}", "{nudged}"},
     match,
     "",
     0},
    {"ValueInTheSameArgument",
     {"--abs-tol=1e-6", "{base}", "{nudged}"},
     match,
     "",
     0},
    {"AbsTol", {"--abs-tol", "1e-6", "{base}", "{nudged}"}, match, "", 0},
    {"RelTol", {"--rel-tol", "1e-6", "{base}", "{nudged}"}, match, "", 0},
    {"OrderedArrays", {"{base}", "{swapped}"}, swappedReport, "", 1},
    {"UnorderedArray",
     {"--unordered-array", "world.surface", "{base}", "{swapped}"},
     match,
     "",
     0},
    {"UnorderedArraysAccumulate",
     {"--unordered-array", "world.surface", "--unordered-array",
      "world.instance", "{base}", "{swapped}"},
     match,
     "velcomp: warning: --unordered-array 'world.instance' matches no object "
     "array\n",
     0},
    {"AllArraysUnordered",
     {"--all-arrays-unordered", "{base}", "{swapped}"},
     match,
     "",
     0},
    {"ValueMayLookLikeAnOption",
     {"--unordered-array", "--quiet", "{base}", "{swapped}"},
     swappedReport,
     "velcomp: warning: --unordered-array '--quiet' matches no object array\n",
     1},
    {"MaxDifferencesZero",
     {"--max-differences", "0", "{base}", "{swapped}"},
     "... and 2 more differences (2 differences in total)\n",
     "",
     1},
    {"MaxDifferencesOne",
     {"--max-differences", "1", "{base}", "{swapped}"},
     "world.surface[0].id: expected 1, got 2\n"
     "... and 1 more difference (2 differences in total)\n",
     "",
     1},
    {"MaxDifferencesLargest",
     {"--max-differences", "18446744073709551615", "{base}", "{swapped}"},
     swappedReport,
     "",
     1},
    {"CallCounts",
     {"{base}", "{recounted}"},
     "calls.total: expected 2, got 3\n"
     "calls.anariSetParameter: expected 1, got 2\n"
     "2 differences\n",
     "",
     1},
    {"IgnoreCalls", {"--ignore-calls", "{base}", "{recounted}"}, match, "", 0},
    {"CallNamesOnly",
     {"--call-names-only", "{base}", "{recounted}"},
     match,
     "",
     0},
    {"IgnorePath",
     {"--ignore", "camera.aspect", "{base}", "{nudged}"},
     match,
     "",
     0},
    {"IgnoreOtherPath",
     {"--ignore", "camera.fovy", "{base}", "{nudged}"},
     nudgedReport,
     "velcomp: warning: --ignore 'camera.fovy' matches no path\n",
     1},
    {"TolOtherPath",
     {"--tol", "camera.aspectt=1", "{base}", "{nudged}"},
     nudgedReport,
     "velcomp: warning: --tol 'camera.aspectt' matches no path\n",
     1},
    {"PathTolerance",
     {"--tol", "camera=1e-6,rel=0,ulps=0", "{base}", "{nudged}"},
     match,
     "",
     0},
    {"PathToleranceElsewhere",
     {"--tol=world=1e-6", "{base}", "{nudged}"},
     nudgedReport,
     "",
     1},
    // Errors: the report goes to standard error.
    {"MissingFile",
     {"{base}", "{missing}"},
     "",
     "error: cannot read '{missing}'\n",
     2},
    {"MissingExpectedIsReportedFirst",
     {"{missing}", "{dir}"},
     "",
     "error: cannot read '{missing}'\n",
     2},
    {"DirectoryWithFile",
     {"{dir}", "{base}"},
     "",
     "error: cannot compare a directory with a file\n",
     2},
    {"FileWithDirectory",
     {"{base}", "{dir}"},
     "",
     "error: cannot compare a file with a directory\n",
     2},
    {"DirectoryWithMissingFile",
     {"{dir}", "{missing}"},
     "",
     "error: cannot read '{missing}'\n",
     2},
    {"NotACapture",
     {"{base}", "{broken}"},
     "",
     "error: the actual capture: not a capture: the first line is not "
     "'anari-capture <version>'\n",
     2},
    {"CaptureLargerThanTheLimit",
     {"--max-capture-bytes", "100", "{base}", "{same}"},
     "",
     "error: limit of this tool: the capture '{base}' is larger than 100 "
     "bytes\n",
     2},
    {"ValueOfAnotherType",
     {"{base}", "{garbled}"},
     "",
     "error: the actual capture: line 19: '1garbage' is not a value of type "
     "ANARI_FLOAT32\n",
     2},
    {"NameGivenTwice",
     {"{twice}", "{base}"},
     "",
     "error: the expected capture: line 20: the name 'aspect' is given twice "
     "in 'camera@0'\n",
     2},
    {"ObjectArrayAsBlob",
     {"{objectBlob}", "{objectBlob}"},
     "",
     "error: the expected capture: line 30: an object array is never stored "
     "as a blob, its elements are listed\n",
     2},
    {"EmptyArgumentIsAPath", {"", "{base}"}, "", "error: cannot read ''\n", 2},
    // Short options as a user expects them; "--" ends the options.
    {"UnknownShortOption",
     {"{base}", "-x", "{same}"},
     "",
     std::string("velcomp: unknown option '-x'\n") + usage,
     2},
    {"UnknownShortOptions",
     {"-hx", "{base}", "{same}"},
     "",
     std::string("velcomp: unknown option '-hx'\n") + usage,
     2},
    {"LoneDashIsAPath", {"-", "{base}"}, "", "error: cannot read '-'\n", 2},
    {"DoubleDashEndsTheOptions", {"--", "{base}", "{same}"}, match, "", 0},
    {"OptionsBeforeDoubleDash",
     {"--ulps", "4", "{base}", "--", "{nudged}"},
     match,
     "",
     0},
    {"DashPathAfterDoubleDash",
     {"{base}", "--", "-x"},
     "",
     "error: cannot read '-x'\n",
     2},
    {"OptionAfterDoubleDashIsAPath",
     {"{base}", "--", "--help"},
     "",
     "error: cannot read '--help'\n",
     2},
    {"SecondDoubleDashIsAPath",
     {"--", "--", "{base}"},
     "",
     "error: cannot read '--'\n",
     2},
    {"DoubleDashThirdPath",
     {"{base}", "{same}", "--", "--quiet"},
     "",
     std::string("velcomp: too many arguments\n") + usage,
     2},
    // Quiet prints nothing whatever the outcome.
    {"QuietMatch", {"--quiet", "{base}", "{same}"}, "", "", 0},
    {"QuietDiffer", {"{base}", "--quiet", "{nudged}"}, "", "", 1},
    {"QuietError", {"{base}", "{missing}", "--quiet"}, "", "", 2},
};

// Runs each row of the table as a test of its own. The capture files are shared by all rows and
// written once, which works because no case writes to them.
class VelcompCommandLine : public ::testing::TestWithParam<Case>
{
protected:
  // Called by GoogleTest once before the first case of the suite, so expand() can rely on dir
  // being set.
  static void SetUpTestSuite()
  {
    // The process id keeps test processes that run at the same time, as under a parallel test
    // runner, out of each other's files.
    dir = new fs::path(fs::temp_directory_path() /
                       ("velcomp_cli_" + std::to_string(::getpid())));
    // Process ids are reused, so a run that ended early may have left a directory of this name.
    // Removing it ensures that "missing.capture" is indeed missing.
    fs::remove_all(*dir);
    // Creates the parent as well, which the capture files below need.
    fs::create_directories(*dir / "a_directory");
    // The stream is a temporary, so each file is flushed and closed at the end of its statement,
    // before any case reads it. Binary mode writes the texts unchanged.
    for (const auto &[key, text] : captureTexts())
      std::ofstream(*dir / (key + ".capture"), std::ios::binary) << text;
  }

  static void TearDownTestSuite()
  {
    // Has to precede the delete, since it still needs the path.
    fs::remove_all(*dir);
    delete dir;
    dir = nullptr;
  }

  // Replaces every "{key}" by the path of that file.
  static std::string expand(std::string text)
  {
    // These keys are replaced first because the general rule below would turn "{dir}" into a file
    // "dir.capture". The file behind "{missing}" is one that the set-up does not write.
    const std::pair<std::string, fs::path> keys[] = {
        {"{missing}", *dir / "missing.capture"},
        {"{dir}", *dir / "a_directory"},
    };
    for (const auto &[key, path] : keys) {
      // Searches from the start again after each replacement, so a text that names the same key
      // several times is expanded completely.
      for (size_t at; (at = text.find(key)) != std::string::npos;)
        text.replace(at, key.size(), path.string());
    }
    // Any other key stands for the file of that name. For "{base}" at position 0, end is 5, the
    // key is the 4 characters from position 1, and all 6 characters give way to the path of
    // base.capture.
    for (size_t at; (at = text.find('{')) != std::string::npos;) {
      const size_t end = text.find('}', at);
      // A brace that is not closed stays as it is. Without the break, the same brace would be
      // found again and again.
      if (end == std::string::npos)
        break;
      const std::string key = text.substr(at + 1, end - at - 1);
      text.replace(at, end - at + 1, (*dir / (key + ".capture")).string());
    }
    return text;
  }

  static fs::path *dir;
};

// Null outside the time between set-up and tear-down.
fs::path *VelcompCommandLine::dir = nullptr;

// Calls the program as a function, with string streams in place of the standard ones, so both
// outputs and the exit code can be checked together.
TEST_P(VelcompCommandLine, PrintsAndExits)
{
  const Case &c = GetParam();
  std::vector<std::string> args;
  for (const std::string &a : c.args)
    args.push_back(expand(a));
  std::ostringstream out, err;
  // The environment is left at its default, in which neither stream is a terminal, so the expected
  // texts are plain.
  const int code = runVelcomp(args, out, err);
  // The expected texts are expanded as the arguments were, because messages such as "cannot read"
  // quote the path they were given.
  EXPECT_EQ(out.str(), expand(c.out));
  EXPECT_EQ(err.str(), expand(c.err));
  EXPECT_EQ(code, c.code);
}

// Names each test after its row instead of its index, so a failure can be found in the table and a
// single case can be selected by name.
INSTANTIATE_TEST_SUITE_P(Cases, VelcompCommandLine, ::testing::ValuesIn(cases),
                         [](const auto &info) { return info.param.name; });

// Every value an option does not take ends the run before any comparison,
// whatever comes after it.
struct BadValue
{
  // Spelled with its dashes and without "=", as the message repeats it.
  const char *option;
  // Must come back unchanged in the message, including blanks and an empty text.
  const char *value;
};

// Several values lie just past a limit: 4294967296 is 2^32, one more than --ulps can hold,
// 18446744073709551616 is 2^64, one more than --max-differences can, and 1e999 overflows a double.
// Others begin with a good number, such as "1e-2x", "3 " or "0.5,", and show that the whole text
// has to be a number, not just its start.
const BadValue badValues[] = {
    {"--ulps", "-5"},
    {"--ulps", "4294967296"},
    {"--ulps", "1.5"},
    {"--ulps", "+3"},
    {"--ulps", " 3"},
    {"--ulps", "3 "},
    {"--ulps", "0x10"},
    {"--ulps", ""},
    {"--abs-tol", "1e-2x"},
    {"--abs-tol", "abc"},
    {"--abs-tol", "nan"},
    {"--abs-tol", "inf"},
    {"--abs-tol", "-1"},
    {"--abs-tol", "1e999"},
    {"--abs-tol", ""},
    {"--rel-tol", "NaN"},
    {"--rel-tol", "-0.5"},
    {"--rel-tol", "0.5,"},
    {"--max-differences", "-3"},
    {"--max-differences", "18446744073709551616"},
    {"--max-differences", "5e2"},
    {"--format", "xml"},
    {"--format", "JSON"},
    {"--color", "sometimes"},
    {"--junit", ""},
    {"--ignore", ""},
    {"--ignore", "world..surface"},
    {"--ignore", "world.surface[x]"},
    // A wildcard stands only for an index.
    {"--ignore", "world.*"},
    {"--ignore", "**.color"},
    {"--ignore", "world.surface[*].material.col*r"},
    {"--tol", "*=1"},
    {"--tol", "world.*.color=1"},
    {"--tol", "world"},
    {"--tol", "=1e-3"},
    {"--tol", "world=abc"},
    {"--tol", "world="},
    {"--tol", "world=1,rel=x"},
    {"--tol", "world=1,rel=1,rel=2"},
    {"--tol", "world=1,ulps=-1"},
    {"--tol", "world=1,abs=2"},
    {"--tol", "world=1,"},
};

// Tries each value both as a separate argument and joined to the option by "=". The outcome must
// be the same, including the message.
TEST(VelcompBadValues, AreRefusedWithTheirText)
{
  for (const BadValue &bad : badValues) {
    for (const bool joined : {false, true}) {
      std::vector<std::string> args;
      if (joined) {
        // Only the first "=" separates option and value. "--tol" with "=1e-3" becomes
        // "--tol==1e-3", and the message must still show "=1e-3".
        args = {std::string(bad.option) + "=" + bad.value, "e", "a"};
      } else {
        args = {bad.option, bad.value, "e", "a"};
      }
      // Were the scan to go on past the bad value, this would print the usage and return 0. The
      // paths "e" and "a" likewise must not lead to a "cannot read" error.
      args.push_back("--help");
      std::ostringstream out, err;
      const int code = runVelcomp(args, out, err);
      EXPECT_EQ(code, 2) << bad.option << " " << bad.value;
      EXPECT_EQ(out.str(), "");
      // An exact match, so it also checks that no usage text follows, unlike after an unknown
      // option.
      EXPECT_EQ(err.str(), std::string("velcomp: invalid value '") + bad.value +
                               "' for " + bad.option + "\n");
    }
  }
}

// What the scan stores, where the outcome of a comparison cannot show it.
TEST(VelcompParse, DefaultsAndConversions)
{
  // No file is opened by the scan, so the paths need not exist.
  const CommandLine plain = parseCommandLine({"e", "a"});
  ASSERT_EQ(plain.action, CommandLine::Action::Compare);
  EXPECT_EQ(plain.expectedPath, "e");
  EXPECT_EQ(plain.actualPath, "a");
  // Zero in all three tolerances means that floats have to be equal unless the user asks for more.
  EXPECT_EQ(plain.options.absTol, 0.0);
  EXPECT_EQ(plain.options.relTol, 0.0);
  EXPECT_EQ(plain.options.ulps, 0u);
  EXPECT_TRUE(plain.options.unorderedArrays.empty());
  EXPECT_FALSE(plain.options.allArraysUnordered);
  EXPECT_TRUE(plain.options.compareCalls);
  EXPECT_EQ(plain.options.maxDifferences, 50u);
  EXPECT_EQ(plain.options.maxElementDifferences, 8u);
  EXPECT_FALSE(plain.quiet);

  // Paths and options are mixed on purpose: the first free argument is the expected path and the
  // second the actual one, wherever they stand. The repeated option must keep both its values in
  // the order given.
  const CommandLine set = parseCommandLine(
      {"--unordered-array", "world.surface", "e", "--rel-tol", "0.25",
       "--unordered-array", "world.instance[*].group.surface", "a",
       "--max-differences", "18446744073709551615", "--ulps", "4294967295"});
  ASSERT_EQ(set.action, CommandLine::Action::Compare);
  EXPECT_EQ(set.expectedPath, "e");
  EXPECT_EQ(set.actualPath, "a");
  // 0.25 is a power of two and exact in binary, so comparing for equality is sound here.
  EXPECT_EQ(set.options.relTol, 0.25);
  EXPECT_EQ(set.options.unorderedArrays,
            (std::vector<std::string>{"world.surface",
                                      "world.instance[*].group.surface"}));
  // The argument is 2^64 - 1, so this equality needs a size_t of 64 bits.
  EXPECT_EQ(set.options.maxDifferences, std::numeric_limits<size_t>::max());
  // 4294967295 is 2^32 - 1, the last value accepted; the next one up is in the table of bad
  // values.
  EXPECT_EQ(set.options.ulps, std::numeric_limits<uint32_t>::max());

  const CommandLine work =
      parseCommandLine({"--max-trial-work", "1000", "e", "a"});
  ASSERT_EQ(work.action, CommandLine::Action::Compare);
  EXPECT_EQ(work.options.maxTrialWork, 1000u);
  // For these limits the parsed action is enough: Fail shows that the value was refused, without
  // repeating the message checks above.
  EXPECT_EQ(parseCommandLine({"--max-trial-work", "-1", "e", "a"}).action,
            CommandLine::Action::Fail);
  // 4 << 30 is 4294967296 bytes, or 4 GiB. The cast comes first because the result does not fit in
  // a 32-bit int.
  EXPECT_EQ(parseCommandLine({"e", "a"}).options.maxCaptureBytes, uint64_t(4)
                                                                      << 30);
  EXPECT_EQ(parseCommandLine({"--max-capture-bytes=1000", "e", "a"})
                .options.maxCaptureBytes,
            1000u);
  // Sizes are plain byte counts; a unit suffix is refused rather than ignored, which would turn
  // "1k" into 1 byte.
  EXPECT_EQ(parseCommandLine({"--max-capture-bytes", "1k", "e", "a"}).action,
            CommandLine::Action::Fail);
}

// The scan, the help text and the completion all know every format of the
// table, each by its name or its file option.
TEST(VelcompParse, EveryReportFormatIsOnTheCommandLine)
{
  using anari::velcomp::cli::completedOptions;
  using anari::velcomp::cli::reportFormats;
  using anari::velcomp::cli::usageText;
  const std::string help = usageText();
  std::string completion;
  // Joins names and value words into one text, one option per line, so the searches below cover
  // both.
  for (const auto &option : completedOptions())
    completion += option.name + std::string(" ") + option.words + "\n";
  // Goes by index because reportFiles has one slot per row of the format table, in the same order.
  for (size_t f = 0; f < reportFormats().size(); ++f) {
    const auto &format = reportFormats()[f];
    SCOPED_TRACE(format.name);
    // A format without a file option is one that --format selects for standard output. The others
    // are written to a file named by their own option, and are checked after this block.
    if (!*format.fileOption) {
      const CommandLine cl =
          parseCommandLine({"--format", format.name, "e", "a"});
      ASSERT_EQ(cl.action, CommandLine::Action::Compare);
      // Compares addresses, not contents: the command line must point into the one shared table,
      // which therefore must not be copied by reportFormats().
      EXPECT_EQ(cl.format, &format);
      EXPECT_NE(help.find(format.name), std::string::npos);
      EXPECT_NE(completion.find(format.name), std::string::npos);
      continue;
    }
    const CommandLine cl =
        parseCommandLine({format.fileOption, "report.out", "e", "a"});
    ASSERT_EQ(cl.action, CommandLine::Action::Compare);
    // Asking for a report file leaves standard output at the first format of the table.
    EXPECT_EQ(cl.format, &reportFormats().front());
    // Only the slot of this format may be filled; a file option wired to the wrong row would fill
    // another one.
    for (size_t g = 0; g < reportFormats().size(); ++g)
      EXPECT_EQ(cl.reportFiles[g], g == f ? "report.out" : "");
    EXPECT_NE(help.find(std::string(format.fileOption) + " <file>"),
              std::string::npos);
    EXPECT_NE(completion.find(std::string(format.fileOption) + " "),
              std::string::npos);
    // A file format is no choice of standard output.
    EXPECT_EQ(parseCommandLine({"--format", format.name, "e", "a"}).action,
              CommandLine::Action::Fail);
  }
}

} // namespace
