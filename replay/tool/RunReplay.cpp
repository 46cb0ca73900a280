/*
 * Runs the command line of capture-replay: the arguments become a ToolOptions, the capture is
 * loaded into a Plan, and the plan is either replayed onto a device or written out as a C program.
 * One table of options drives the parsing, the usage text and the bash completion, so the three
 * can't drift apart. Help, version and completion requests are answered before a capture is
 * opened. Errors end as a message on the error stream and exit code 2, while skipped items are
 * gathered in a ReplayLog and change the exit code only under --strict.
 */
#include "RunReplay.h"

#include "capture_cli/BashCompletion.h"
#include "capture_replay/EmitC.h"
#include "capture_replay/Replay.h"
#include "capture_text/PrintableText.h"

#include <charconv>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace capture_replay {

namespace {

// The result of parseArguments. A non-empty emitDir alone decides between emitting and replaying;
// the replay settings are then not used.
struct ToolOptions
{
  ReplayOptions replay;
  std::string emitDir; // empty: replay onto a device
  std::string capture;
  bool strict{false};
  bool help{false};
  bool version{false};
  bool bashCompletion{false};
};

// Accepts a decimal number only if it fills the whole text and fits 32 bits: "3x", "-1", " 3" and
// an empty text fail, 0 passes. After a failure value may have changed ("3x" leaves 3), so callers
// must not use it.
bool parseCount(const std::string &text, uint32_t &value)
{
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// A new option needs an entry here, a row in optionTable() and a case in parseArguments().
enum class Option
{
  Library,
  Device,
  Renders,
  Png,
  ManagedArrays,
  Strict,
  EmitC,
  Version,
  BashCompletion,
  Help
};

using Value = capture_cli::CompletedOption::Value;

// The options, in the order of the usage text, which is made from this
// table as the parsing and the bash completion are.
struct OptionRow
{
  Option option;
  std::vector<const char *> names; // the first one is the option's name
  // Also decides the parsing: when this is set, the next argument is consumed as the option's
  // value.
  const char *value;               // "<name>", null for a flag
  Value completes;
  const char *help; // lines after the first begin with a line feed
};

// Built on the first call and never changed, so pointers to its rows, as findOption returns them,
// stay valid.
const std::vector<OptionRow> &optionTable()
{
  static const std::vector<OptionRow> rows = {
      {Option::Library,
       {"--library"},
       "<name>",
       Value::Text,
       "ANARI library to load (default environment)"},
      {Option::Device,
       {"--device"},
       "<subtype>",
       Value::Text,
       "device subtype (default \"default\")"},
      {Option::Renders,
       {"--renders"},
       "<n>",
       Value::Text,
       "render the frame n times (default 1)"},
      {Option::Png,
       {"--png"},
       "<file>",
       Value::File,
       "write the color channel as a PNG file"},
      {Option::ManagedArrays,
       {"--managed-arrays"},
       nullptr,
       Value::None,
       "arrays owned by the device instead of application memory"},
      {Option::Strict,
       {"--strict"},
       nullptr,
       Value::None,
       "exit 1 when something could not be replayed"},
      {Option::EmitC,
       {"--emit-c"},
       "<dir>",
       Value::Directory,
       "instead of replaying, write into dir a C program that\n"
       "builds the scene (scene.c) and the blob files it reads"},
      {Option::Version,
       {"--version"},
       nullptr,
       Value::None,
       "print the version"},
      {Option::BashCompletion,
       {"--bash-completion"},
       nullptr,
       Value::None,
       "print the bash completion script"},
      {Option::Help,
       {"-h", "--help", "--help-all"},
       nullptr,
       Value::None,
       "this text"},
  };
  return rows;
}

// Compares whole arguments, so a form such as "--device=x" matches no row and is reported as
// unknown.
const OptionRow *findOption(const std::string &name)
{
  for (const OptionRow &row : optionTable()) {
    for (const char *n : row.names) {
      if (name == n)
        return &row;
    }
  }
  return nullptr;
}

bool parseArguments(const std::vector<std::string> &args, ToolOptions &o,
                    std::string &error)
{
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    const OptionRow *row = findOption(a);
    if (!row) {
      // A lone "-" is not an option and is taken as the capture name.
      if (a.size() > 1 && a[0] == '-') {
        error = "unknown option '" + a + "'";
        return false;
      }
      if (!o.capture.empty()) {
        error = "more than one capture given";
        return false;
      }
      o.capture = a;
      continue;
    }
    std::string value;
    if (row->value) {
      if (i + 1 >= args.size()) {
        error = "the option " + a + " needs a value";
        return false;
      }
      // Takes the next argument whatever it looks like: "--png --strict" writes to a file named
      // "--strict". An option given twice keeps its last value.
      value = args[++i];
    }
    switch (row->option) {
    case Option::Library:
      o.replay.library = value;
      break;
    case Option::Device:
      o.replay.deviceSubtype = value;
      break;
    case Option::Renders:
      if (!parseCount(value, o.replay.renders)) {
        error = "--renders needs a count, not '" + value + "'";
        return false;
      }
      break;
    case Option::Png:
      o.replay.pngPath = value;
      break;
    case Option::ManagedArrays:
      o.replay.managedArrays = true;
      break;
    case Option::Strict:
      o.strict = true;
      break;
    case Option::EmitC:
      o.emitDir = value;
      break;
    case Option::Version:
      o.version = true;
      break;
    case Option::BashCompletion:
      o.bashCompletion = true;
      break;
    case Option::Help:
      o.help = true;
      break;
    }
  }
  // Checked after the loop, since options may follow the capture. Requests that only print
  // something need no capture.
  if (!o.help && !o.version && !o.bashCompletion && o.capture.empty()) {
    error = "no capture given";
    return false;
  }
  return true;
}

std::string usageText()
{
  constexpr size_t kColumn = 21; // where the help texts begin
  std::string text = "usage: capture-replay [options] <capture>\n"
                     "Builds the scene of a capture again on an ANARI device "
                     "and renders its frame.\n";
  for (const OptionRow &row : optionTable()) {
    std::string left = "  ";
    for (size_t i = 0; i < row.names.size(); ++i)
      left += (i ? ", " : "") + std::string(row.names[i]);
    if (row.value)
      left += " " + std::string(row.value);
    text += left;
    // At least one space must separate the two columns. "  --library <name>" has 18 characters and
    // gets 3 spaces; "  -h, --help, --help-all" has 24, so its help starts on the next line.
    if (left.size() + 1 > kColumn)
      text += "\n" + std::string(kColumn, ' ');
    else
      text += std::string(kColumn - left.size(), ' ');
    for (const char *c = row.help; *c; ++c) {
      text += *c;
      if (*c == '\n')
        text += std::string(kColumn, ' ');
    }
    text += "\n";
  }
  return text;
}

} // namespace

const char *replayUsage()
{
  // Static, so that the returned pointer stays valid after the call.
  static const std::string text = usageText();
  return text.c_str();
}

std::string replayBashCompletion()
{
  std::vector<capture_cli::CompletedOption> options;
  for (const OptionRow &row : optionTable()) {
    // Every spelling becomes an entry of its own, so -h, --help and --help-all are all completed.
    for (const char *name : row.names)
      options.push_back({name, row.completes, ""});
  }
  return capture_cli::bashCompletion("capture-replay", options);
}

namespace {

// Returns the exit code and lets exceptions through to runReplayTool. If several printing options
// are given, help wins over version, and version over completion.
int runTool(const std::vector<std::string> &args, std::ostream &out,
            std::ostream &err)
{
  ToolOptions options;
  std::string error;
  if (!parseArguments(args, options, error)) {
    err << "capture-replay: " << error << "\n" << replayUsage();
    return 2;
  }
  if (options.help) {
    out << replayUsage();
    return 0;
  }
  if (options.version) {
    // The version macro has to be a string literal, as it is joined to its neighbours at compile
    // time.
    out << "capture-replay " CAPTURE_REPLAY_VERSION "\n";
    return 0;
  }
  if (options.bashCompletion) {
    out << replayBashCompletion();
    return 0;
  }
  Plan plan;
  // The emitter copies the blob files; only a replay needs their bytes.
  if (!loadPlan(options.capture, plan, error,
                options.emitDir.empty() ? BlobContents::InMemory
                                        : BlobContents::CheckedOnly)) {
    err << "capture-replay: error: " << capture_text::printableText(error)
        << "\n";
    return 2;
  }
  ReplayLog log(err);
  int status = 0;
  if (!options.emitDir.empty()) {
    // replayPlan is handed the log, but emitCProgram is not; what loading left out is logged here
    // so that --strict counts it when emitting too.
    for (const Skipped &s : plan.skipped)
      log.skipped(s.kind, s.where);
    if (!emitCProgram(plan, options.emitDir, error)) {
      log.error(error);
      status = 2;
    }
  } else {
    status = replayPlan(plan, options.replay, log);
  }
  // A failure keeps its own code; --strict can only turn a success into 1.
  if (status != 0)
    return status;
  return options.strict && log.anySkipped() ? 1 : 0;
}

} // namespace

int runReplayTool(const std::vector<std::string> &args, std::ostream &out,
                  std::ostream &err)
{
  // Whatever a capture or a device throws ends in a message, not a crash.
  try {
    return runTool(args, out, err);
  } catch (const std::bad_alloc &) {
    // Caught before std::exception, its base class, which would otherwise take it; the fixed text
    // needs no string to be built.
    err << "capture-replay: error: out of memory\n";
  } catch (const std::exception &e) {
    err << "capture-replay: error: " << e.what() << "\n";
  }
  return 2;
}

} // namespace capture_replay
