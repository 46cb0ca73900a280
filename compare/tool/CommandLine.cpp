#include "CommandLine.h"

#include <cstdlib>

namespace anari::velcomp::cli {

namespace {

enum class Option
{
  None,
  AbsTol,
  RelTol,
  Ulps,
  UnorderedArray,
  AllArraysUnordered,
  IgnoreCalls,
  MaxDifferences,
  Quiet,
  Help
};

struct OptionName
{
  const char *name;
  Option option;
  bool takesValue;
};

const OptionName optionNames[] = {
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
};

const OptionName *findOption(const std::string &arg)
{
  for (const OptionName &o : optionNames) {
    if (arg == o.name)
      return &o;
  }
  return nullptr;
}

// Values are taken as the C conversions read them, without complaint.
void applyValue(Option option, const std::string &value, CommandLine &cl)
{
  DiffOptions &o = cl.options;
  switch (option) {
  case Option::AbsTol:
    o.absTol = std::atof(value.c_str());
    break;
  case Option::RelTol:
    o.relTol = std::atof(value.c_str());
    break;
  case Option::Ulps:
    o.ulps = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    break;
  case Option::UnorderedArray:
    o.unorderedArrays.push_back(value);
    break;
  case Option::MaxDifferences:
    o.maxDifferences =
        static_cast<size_t>(std::strtoull(value.c_str(), nullptr, 10));
    break;
  default:
    break;
  }
}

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
  default:
    break;
  }
}

CommandLine failure(std::string text)
{
  CommandLine cl;
  cl.action = CommandLine::Action::Fail;
  cl.errorText = std::move(text);
  return cl;
}

bool startsWithDashDash(const std::string &arg)
{
  return arg.size() >= 2 && arg[0] == '-' && arg[1] == '-';
}

} // namespace

const std::string &usageText()
{
  static const std::string text =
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
      "  --unordered-array <path>\n"
      "                         compare the object array at <path> (such as\n"
      "                         world.surface) as unordered; repeatable\n"
      "  --all-arrays-unordered compare every object array as unordered\n"
      "  --ignore-calls         do not compare the API call counts\n"
      "  --max-differences <n>  list at most n differences (default 50)\n"
      "  --quiet                print nothing\n"
      "  -h, --help             this text\n";
  return text;
}

CommandLine parseCommandLine(const std::vector<std::string> &args)
{
  if (args.empty())
    return failure(usageText());

  CommandLine cl;
  std::vector<std::string> paths;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (const OptionName *o = findOption(arg)) {
      if (o->option == Option::Help) {
        CommandLine help;
        help.action = CommandLine::Action::Help;
        return help;
      }
      if (!o->takesValue) {
        applyFlag(o->option, cl);
        continue;
      }
      if (i + 1 == args.size())
        return failure("velcomp: " + arg + " needs a value\n");
      applyValue(o->option, args[++i], cl);
      continue;
    }
    if (startsWithDashDash(arg))
      return failure("velcomp: unknown option '" + arg + "'\n" + usageText());
    if (paths.size() == 2)
      return failure("velcomp: too many arguments\n" + usageText());
    paths.push_back(arg);
  }

  if (paths.size() < 2)
    return failure(usageText());
  cl.action = CommandLine::Action::Compare;
  cl.expectedPath = paths[0];
  cl.actualPath = paths[1];
  return cl;
}

} // namespace anari::velcomp::cli
