#include "RunReplay.h"

#include "capture_replay/EmitC.h"
#include "capture_replay/Replay.h"
#include "capture_text/PrintableText.h"

#include <charconv>
#include <exception>
#include <new>

namespace capture_replay {

namespace {

struct ToolOptions
{
  ReplayOptions replay;
  std::string emitDir; // empty: replay onto a device
  std::string capture;
  bool strict{false};
  bool help{false};
  bool version{false};
};

bool parseCount(const std::string &text, uint32_t &value)
{
  const char *end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

bool parseArguments(const std::vector<std::string> &args, ToolOptions &o,
                    std::string &error)
{
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    auto value = [&](std::string &into) {
      if (i + 1 >= args.size()) {
        error = "the option " + a + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h" || a == "--help-all") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--library") {
      if (!value(o.replay.library))
        return false;
    } else if (a == "--device") {
      if (!value(o.replay.deviceSubtype))
        return false;
    } else if (a == "--renders") {
      std::string n;
      if (!value(n))
        return false;
      if (!parseCount(n, o.replay.renders)) {
        error = "--renders needs a count, not '" + n + "'";
        return false;
      }
    } else if (a == "--png") {
      if (!value(o.replay.pngPath))
        return false;
    } else if (a == "--emit-c") {
      if (!value(o.emitDir))
        return false;
    } else if (a == "--managed-arrays") {
      o.replay.managedArrays = true;
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a.size() > 1 && a[0] == '-') {
      error = "unknown option '" + a + "'";
      return false;
    } else if (o.capture.empty()) {
      o.capture = a;
    } else {
      error = "more than one capture given";
      return false;
    }
  }
  if (!o.help && !o.version && o.capture.empty()) {
    error = "no capture given";
    return false;
  }
  return true;
}

} // namespace

const char *replayUsage()
{
  return "usage: capture-replay [options] <capture>\n"
         "Builds the scene of a capture again on an ANARI device and renders "
         "its frame.\n"
         "  --library <name>   ANARI library to load (default environment)\n"
         "  --device <subtype> device subtype (default \"default\")\n"
         "  --renders <n>      render the frame n times (default 1)\n"
         "  --png <file>       write the color channel as a PNG file\n"
         "  --managed-arrays   arrays owned by the device instead of "
         "application memory\n"
         "  --strict           exit 1 when something could not be replayed\n"
         "  --emit-c <dir>     instead of replaying, write into dir a C "
         "program that\n"
         "                     builds the scene (scene.c) and the blob files "
         "it reads\n"
         "  --version          print the version\n"
         "  -h, --help, --help-all\n"
         "                     this text\n";
}

namespace {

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
    out << "capture-replay " CAPTURE_REPLAY_VERSION "\n";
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
    for (const Skipped &s : plan.skipped)
      log.skipped(s.kind, s.where);
    if (!emitCProgram(plan, options.emitDir, error)) {
      log.error(error);
      status = 2;
    }
  } else {
    status = replayPlan(plan, options.replay, log);
  }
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
    err << "capture-replay: error: out of memory\n";
  } catch (const std::exception &e) {
    err << "capture-replay: error: " << e.what() << "\n";
  }
  return 2;
}

} // namespace capture_replay
