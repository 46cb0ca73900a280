/*
 * Turns the argument list into a CommandLine, without opening a path or printing anything. One
 * table of option names drives the scan: parseCommandLine looks each argument up there and hands
 * it to applyFlag or, with its value, to applyValue, which both write into the CommandLine being
 * built. Help, version and completion requests end the scan at once, as does the first error. The
 * completion list comes from the same table, whereas the two help texts are mostly written by hand
 * and have to be kept in step with it.
 */
#include "CommandLine.h"

#include "OptionValues.h"

#include <cstdint>
#include <limits>

namespace anari::velcomp::cli {

namespace {

// What an option does, apart from how it is spelled. Two names may share one value, as -h and
// --help do, and the file options of all report formats share ReportFile, told apart by the format
// pointer of their table row.
enum class Option
{
  AbsTol,
  RelTol,
  Ulps,
  UnorderedArray,
  AllArraysUnordered,
  IgnoreCalls,
  MaxDifferences,
  Quiet,
  Help,
  HelpAll,
  Version,
  Format,
  ReportFile,
  Color,
  CheckOptions,
  Ignore,
  Tol,
  CallNamesOnly,
  MaxTrialWork,
  MaxCaptureBytes,
  Deviations,
  VerifyBlobs,
  Images,
  ImageThreshold,
  ImageFraction,
  RecordCommand,
  BashCompletion
};

// One spelling of an option. takesValue decides whether the scan consumes a value and which of
// applyValue and applyFlag gets the option, so a row and its case have to agree.
struct OptionName
{
  const char *name;
  Option option;
  bool takesValue;
  const ReportFormat *format{nullptr}; // of a ReportFile option
};

// A new row that takes a value needs a case in applyValue, whose default refuses every value. A
// row without one needs a case in applyFlag, whose default ignores the option silently, or in the
// first switch of parseCommandLine. Its help line is added separately.
const OptionName fixedOptionNames[] = {
    {"--abs-tol", Option::AbsTol, true},
    {"--rel-tol", Option::RelTol, true},
    {"--ulps", Option::Ulps, true},
    {"--unordered-array", Option::UnorderedArray, true},
    {"--all-arrays-unordered", Option::AllArraysUnordered, false},
    {"--ignore-calls", Option::IgnoreCalls, false},
    {"--max-differences", Option::MaxDifferences, true},
    {"--quiet", Option::Quiet, false},
    {"-h", Option::Help, false},
    {"--help", Option::Help, false},
    {"--help-all", Option::HelpAll, false},
    {"--version", Option::Version, false},
    {"--format", Option::Format, true},
    {"--color", Option::Color, true},
    {"--check-options", Option::CheckOptions, false},
    {"--ignore", Option::Ignore, true},
    {"--tol", Option::Tol, true},
    {"--call-names-only", Option::CallNamesOnly, false},
    {"--max-trial-work", Option::MaxTrialWork, true},
    {"--max-capture-bytes", Option::MaxCaptureBytes, true},
    {"--deviations", Option::Deviations, false},
    {"--verify-blobs", Option::VerifyBlobs, false},
    {"--images", Option::Images, false},
    {"--image-threshold", Option::ImageThreshold, true},
    {"--image-fraction", Option::ImageFraction, true},
    {"--record-command", Option::RecordCommand, true},
    {"--bash-completion", Option::BashCompletion, false},
};

// The fixed options, with the file option of each report format after
// --format.
const std::vector<OptionName> &optionNames()
{
  // Built once, on first use, and not changed afterwards, so the row pointers that findOption
  // returns stay valid for the rest of the run.
  static const std::vector<OptionName> names = [] {
    std::vector<OptionName> list;
    for (const OptionName &o : fixedOptionNames) {
      list.push_back(o);
      if (o.option != Option::Format)
        continue;
      // The row keeps a pointer to the format itself, from which applyValue later works out the
      // format's index. This needs reportFormats() to give the same contiguous storage on each
      // call.
      for (const ReportFormat &format : reportFormats()) {
        if (*format.fileOption)
          list.push_back(
              {format.fileOption, Option::ReportFile, true, &format});
      }
    }
    return list;
  }();
  return names;
}

// Exact match only: no abbreviations, and "--name=value" is not found here until the caller has
// cut off the value. Null when no row has the name.
const OptionName *findOption(const std::string &name)
{
  for (const OptionName &o : optionNames()) {
    if (name == o.name)
      return &o;
  }
  return nullptr;
}

// "<pattern>=<abs>[,rel=<r>][,ulps=<n>]", each setting at most once.
bool readPathTolerance(const std::string &text, PathTolerance &out)
{
  // The first equals sign ends the pattern, so a pattern cannot hold one itself. For
  // "world.a=0.1,rel=0.01,ulps=4" the pattern is "world.a", and the loop then sees "0.1",
  // "rel=0.01" and "ulps=4".
  const size_t eq = text.find('=');
  if (eq == std::string::npos)
    return false;
  // Filled locally and moved to out only at the end, so a text refused halfway leaves the caller's
  // value as it was.
  PathTolerance tolerance;
  tolerance.pattern = text.substr(0, eq);
  if (!isPathPattern(tolerance.pattern))
    return false;
  bool rel = false, ulps = false;
  size_t begin = eq + 1;
  for (bool first = true;; first = false) {
    const size_t comma = text.find(',', begin);
    const std::string item = text.substr(
        begin, comma == std::string::npos ? std::string::npos : comma - begin);
    uint64_t count = 0;
    // The absolute tolerance has no key and must come first; "world.a=rel=0.01" therefore hands
    // "rel=0.01" to readTolerance as a number. The later items may come in either order.
    if (first) {
      if (!readTolerance(item, tolerance.absTol))
        return false;
    } else if (item.compare(0, 4, "rel=") == 0 && !rel) {
      rel = true;
      if (!readTolerance(item.substr(4), tolerance.relTol))
        return false;
    } else if (item.compare(0, 5, "ulps=") == 0 && !ulps) {
      ulps = true;
      if (!readCount(item.substr(5), std::numeric_limits<uint32_t>::max(),
                     count))
        return false;
      tolerance.ulps = static_cast<uint32_t>(count);
    } else {
      // Reached by an unknown key, by a second rel= or ulps=, and by the empty item that a
      // trailing comma leaves.
      return false;
    }
    if (comma == std::string::npos)
      break;
    begin = comma + 1;
  }
  out = std::move(tolerance);
  return true;
}

// Stores one option value; false when the value is not one the option takes.
bool applyValue(const OptionName &name, const std::string &value,
                CommandLine &cl)
{
  // Settings with a single value are overwritten, so the last use of a repeated option wins, while
  // the array, ignore and path tolerance lists grow with each use.
  DiffOptions &o = cl.options;
  uint64_t count = 0;
  switch (name.option) {
  case Option::AbsTol:
    return readTolerance(value, o.absTol);
  case Option::RelTol:
    return readTolerance(value, o.relTol);
  case Option::Ulps:
    // The upper limit passed to readCount is that of the field's type, so the narrowing cast below
    // loses nothing. The same pattern serves the other counts that are narrower than 64 bits.
    if (!readCount(value, std::numeric_limits<uint32_t>::max(), count))
      return false;
    o.ulps = static_cast<uint32_t>(count);
    return true;
  case Option::MaxDifferences:
    if (!readCount(value, std::numeric_limits<size_t>::max(), count))
      return false;
    o.maxDifferences = static_cast<size_t>(count);
    return true;
  case Option::UnorderedArray:
    o.unorderedArrays.push_back(value);
    return true;
  case Option::MaxTrialWork:
    return readCount(value, std::numeric_limits<uint64_t>::max(),
                     o.maxTrialWork);
  case Option::MaxCaptureBytes:
    return readCount(value, std::numeric_limits<uint64_t>::max(),
                     o.maxCaptureBytes);
  case Option::Format: {
    const ReportFormat *format = outputFormat(value);
    if (!format)
      return false;
    cl.format = format;
    return true;
  }
  case Option::Color:
    if (value == "auto")
      cl.color = ColorMode::Auto;
    else if (value == "always")
      cl.color = ColorMode::Always;
    else if (value == "never")
      cl.color = ColorMode::Never;
    else
      return false;
    return true;
  case Option::ReportFile:
    // The distance from the start of the format table is the format's slot in reportFiles. An
    // empty file name is refused, because an empty slot means that the format was not asked for.
    cl.reportFiles[name.format - reportFormats().data()] = value;
    return !value.empty();
  case Option::ImageThreshold:
    if (!readCount(value, 255, count))
      return false;
    cl.images.threshold = uint32_t(count);
    return true;
  case Option::ImageFraction:
    // The value is stored before its range is checked: 0.05 passes, while 1.5 may read well as a
    // tolerance but is still refused as a fraction.
    return readTolerance(value, cl.images.fraction) && cl.images.fraction <= 1;
  case Option::RecordCommand:
    cl.recordCommand = value;
    return true;
  case Option::Ignore:
    if (!isPathPattern(value))
      return false;
    o.ignorePaths.push_back(value);
    return true;
  case Option::Tol: {
    PathTolerance tolerance;
    if (!readPathTolerance(value, tolerance))
      return false;
    o.pathTolerances.push_back(std::move(tolerance));
    return true;
  }
  default:
    return false;
  }
}

// Only options without a value come here. Help, version and completion have returned from
// parseCommandLine before this call.
void applyFlag(Option option, CommandLine &cl)
{
  switch (option) {
  case Option::AllArraysUnordered:
    cl.options.allArraysUnordered = true;
    break;
  case Option::IgnoreCalls:
    cl.options.compareCalls = false;
    break;
  case Option::Quiet:
    cl.quiet = true;
    break;
  case Option::CheckOptions:
    // Only the action changes, and the scan goes on, so that a mistake in a later argument is
    // still found and turns the action into Fail.
    cl.action = CommandLine::Action::CheckOptions;
    break;
  case Option::CallNamesOnly:
    cl.options.callNamesOnly = true;
    break;
  case Option::Deviations:
    cl.deviations = true;
    break;
  case Option::VerifyBlobs:
    cl.options.verifyBlobs = true;
    break;
  case Option::Images:
    cl.images.compare = true;
    break;
  default:
    break;
  }
}

// A failed scan keeps what it read so far (the output format and the JUnit
// file among it), so that the error can reach those documents too.
CommandLine failure(std::string text, CommandLine cl = {})
{
  // Overwrites whatever action the partial scan had set, so a CheckOptions or Compare request does
  // not survive an error.
  cl.action = CommandLine::Action::Fail;
  cl.errorText = std::move(text);
  return cl;
}

// Starts from a fresh CommandLine: what earlier arguments set is dropped, since these actions need
// none of it.
CommandLine answer(CommandLine::Action action)
{
  CommandLine cl;
  cl.action = action;
  return cl;
}

bool startsWithDashDash(const std::string &arg)
{
  return arg.size() >= 2 && arg[0] == '-' && arg[1] == '-';
}

// "-x" and "--name" are options; "-" alone is a path, as the empty text is.
bool looksLikeOption(const std::string &arg)
{
  return arg.size() >= 2 && arg[0] == '-';
}

// One option line of the help text: the name in the first 25 columns, or
// alone on its line when it is too long for them.
std::string optionLine(const std::string &name, const std::string &text)
{
  // The two leading spaces count towards the 25 columns, so names of up to 22 characters share the
  // line with their text. "--image-threshold <n>" has 21 and gets two spaces after it;
  // "--max-capture-bytes <n>" has 23 and stands alone.
  const std::string left = "  " + name;
  if (left.size() < 25)
    return left + std::string(25 - left.size(), ' ') + text + "\n";
  return left + "\n" + std::string(25, ' ') + text + "\n";
}

// The lines of --format and of the file option of each report format.
std::string formatLines()
{
  // Formats with a file option each get a line of their own; the others are joined into one
  // --format line. Two such formats named a and b give "--format <a|b>", with their help texts
  // joined as "write the report as ... (default) or as ...".
  std::string names, choices;
  std::string files;
  for (const ReportFormat &format : reportFormats()) {
    if (*format.fileOption) {
      files +=
          optionLine(std::string(format.fileOption) + " <file>", format.help);
      continue;
    }
    // The first format without a file option is labelled the default, while CommandLine starts
    // with the front of the format table. The two agree as long as the table begins with a format
    // for standard output.
    const bool first = names.empty();
    names += (first ? "" : "|") + std::string(format.name);
    choices += (first ? " as " : " or as ") + std::string(format.help) +
               (first ? " (default)" : "");
  }
  return optionLine("--format <" + names + ">", "write the report" + choices) +
         files;
}

// The values --format takes, for completion.
std::string formatWords()
{
  std::string words;
  for (const ReportFormat &format : reportFormats()) {
    if (!*format.fileOption)
      words += (words.empty() ? "" : " ") + std::string(format.name);
  }
  return words;
}

} // namespace

const std::string &usageText()
{
  // The std::string around the joined literals is what lets the generated format lines be appended
  // with a plus sign. The text is built once, and callers share the reference.
  static const std::string text =
      std::string(
          "usage: velcomp [options] <expected> <actual>\n"
          "\n"
          "Compares two captures: <expected> is the baseline, <actual> what "
          "to\n"
          "check against it. Exits 0 if they match, 1 if they differ, 2 on an\n"
          "unreadable input or a bad command line.\n"
          "\n"
          "options:\n"
          "  --abs-tol <x>          floats match within x of each other\n"
          "  --rel-tol <x>          floats match within x times their "
          "magnitude\n"
          "  --ulps <n>             floats match within n representable "
          "values\n"
          "  --tol <path>=<x>[,rel=<r>][,ulps=<n>]\n"
          "                         tolerances for the floats at or below "
          "<path>;\n"
          "                         repeatable, the most specific path wins\n"
          "  --ignore <path>        leave out what lies at <path> (such as\n"
          "                         world.instance[*].transform); repeatable\n"
          "  --unordered-array <path>\n"
          "                         compare the object array at <path> (such "
          "as\n"
          "                         world.surface) as unordered; repeatable\n"
          "  --all-arrays-unordered compare every object array as unordered\n"
          "  --ignore-calls         do not compare the API call counts\n"
          "  --max-differences <n>  list at most n differences (default "
          "50)\n") +
      formatLines() +
      "  --quiet                print no report and no warning; a JSON\n"
      "                         document asked for is still written\n"
      "  --                     end the options: the paths follow\n"
      "  -h, --help             this text; --help-all lists every option\n";
  return text;
}

const std::string &moreOptionsText()
{
  // optionLine places the first line of each entry; the lines that continue it are indented by
  // hand with the same 25 spaces, so a change of the column width has to be made in both.
  static const std::string text =
      "\n"
      "Two directories compare every capture file of the same name.\n"
      "\n"
      "more options:\n" +
      optionLine("--call-names-only",
                 "compare which API calls were made, not how") +
      std::string(25, ' ') + "often\n" +
      optionLine("--color <when>", "auto (default: on a terminal), always,") +
      std::string(25, ' ') + "never; NO_COLOR turns auto off\n" +
      optionLine("--deviations", "end the report with the largest float") +
      std::string(25, ' ') + "deviations and where (always on a terminal)\n" +
      optionLine("--verify-blobs",
                 "also read every blob and check it against") +
      std::string(25, ' ') + "its name\n" +
      optionLine("--images", "also compare the picture beside each capture") +
      std::string(25, ' ') + "(<stem>.png): a missing one or another size\n" +
      std::string(25, ' ') + "differs, and so do more pixels beyond the\n" +
      std::string(25, ' ') + "threshold than the fraction allows\n" +
      optionLine("--image-threshold <n>",
                 "a pixel differs when a channel is more than n") +
      std::string(25, ' ') + "apart (0 to 255, default 0)\n" +
      optionLine("--image-fraction <x>",
                 "the fraction of pixels that may differ (0 to") +
      std::string(25, ' ') + "1, default 0)\n" +
      optionLine("--record-command <text>",
                 "the command that records the baseline again,") +
      std::string(25, ' ') + "shown in the HTML report\n" +
      optionLine("--check-options", "check the options, compare nothing") +
      optionLine("--max-trial-work <n>",
                 "units of work for matching unordered arrays") +
      std::string(25, ' ') + "(default 2147483648)\n" +
      optionLine("--max-capture-bytes <n>",
                 "read at most n bytes of each capture file") +
      std::string(25, ' ') + "(default 4294967296)\n" +
      optionLine("--version", "print the version") +
      optionLine("--bash-completion", "print the bash completion script");
  return text;
}

// Follows the table order and includes the file options added for the report formats, so a new row
// is completed without a change here unless its values are a fixed set of words.
std::vector<capture_cli::CompletedOption> completedOptions()
{
  using Value = capture_cli::CompletedOption::Value;
  std::vector<capture_cli::CompletedOption> options;
  for (const OptionName &o : optionNames()) {
    capture_cli::CompletedOption completed{o.name, Value::None, ""};
    if (o.option == Option::Format) {
      completed.value = Value::Words;
      completed.words = formatWords();
    } else if (o.option == Option::Color) {
      completed.value = Value::Words;
      // These words repeat the ones applyValue accepts for --color and have to change together
      // with them.
      completed.words = "auto always never";
    } else if (o.option == Option::ReportFile) {
      completed.value = Value::File;
    } else if (o.takesValue) {
      completed.value = Value::Text;
    }
    options.push_back(std::move(completed));
  }
  return options;
}

CommandLine parseCommandLine(const std::vector<std::string> &args)
{
  // No arguments at all counts as an error that shows the usage text, unlike --help, which is an
  // action of its own.
  if (args.empty())
    return failure(usageText());

  CommandLine cl;
  cl.action = CommandLine::Action::Compare;
  std::vector<std::string> paths;
  bool optionsEnded = false; // after "--" every argument is a path
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value" gives a value option its value in the same argument.
    std::string name = arg;
    const std::string *inlineValue = nullptr;
    std::string valueText;
    const size_t eq = arg.find('=');
    // The whole argument is looked up first, and it is split only when that fails.
    // "--tol=world.a=0.1" splits at the first equals sign into "--tol" and "world.a=0.1".
    if (!findOption(arg) && startsWithDashDash(arg) &&
        eq != std::string::npos) {
      const OptionName *o = findOption(arg.substr(0, eq));
      // A flag is not split, so "--quiet=1" keeps its full text, matches no row and is reported as
      // an unknown option.
      if (o && o->takesValue) {
        name = arg.substr(0, eq);
        valueText = arg.substr(eq + 1);
        inlineValue = &valueText;
      }
    }

    // After "--" the lookup is skipped altogether, which makes a file called "--quiet" usable as a
    // path.
    if (const OptionName *o = optionsEnded ? nullptr : findOption(name)) {
      switch (o->option) {
      case Option::Help:
        // Answered where it stands: an error in an earlier argument has already ended the scan,
        // while later arguments are not looked at.
        return answer(CommandLine::Action::Help);
      case Option::HelpAll:
        return answer(CommandLine::Action::HelpAll);
      case Option::Version:
        return answer(CommandLine::Action::Version);
      case Option::BashCompletion:
        return answer(CommandLine::Action::BashCompletion);
      default:
        break;
      }
      if (!o->takesValue) {
        applyFlag(o->option, cl);
        continue;
      }
      if (!inlineValue && i + 1 == args.size())
        return failure("velcomp: " + name + " needs a value\n", cl);
      // Taking the next argument advances i past it. It is taken as it is, even when it begins
      // with a dash, so "--ignore --quiet" offers "--quiet" as the pattern.
      const std::string &value = inlineValue ? *inlineValue : args[++i];
      if (!applyValue(*o, value, cl)) {
        return failure(
            "velcomp: invalid value '" + value + "' for " + name + "\n", cl);
      }
      continue;
    }
    if (!optionsEnded && looksLikeOption(arg))
      return failure("velcomp: unknown option '" + arg + "'\n" + usageText(),
                     cl);
    // The third path fails here even under --check-options, which otherwise asks for no paths.
    if (paths.size() == 2)
      return failure("velcomp: too many arguments\n" + usageText(), cl);
    paths.push_back(arg);
  }

  // Has to come before the count of paths, since a check of the options alone may be run without
  // them.
  if (cl.action == CommandLine::Action::CheckOptions)
    return cl;
  if (paths.size() < 2)
    return failure(usageText(), cl);
  cl.expectedPath = paths[0];
  cl.actualPath = paths[1];
  return cl;
}

} // namespace anari::velcomp::cli
