/*
 * Holds the usage text and turns the command line into an ExampleOptions. The parser goes through
 * the arguments once from left to right, writes each one straight into the options and stops at
 * the first it cannot use, so options read before an error stay set.
 */
#include "ExampleOptions.h"

namespace example_scene {

const char *exampleUsage()
{
  return "usage: example_scene [options]\n"
         "\n"
         "Builds a small scene through ANARI, renders one frame and maps its\n"
         "color channel. With the capture device each render writes a "
         "capture.\n"
         "\n"
         "options:\n"
         "  --library <name>      ANARI library to load (default capture;\n"
         "                        environment takes it from ANARI_LIBRARY)\n"
         "  --capture-dir <dir>   where the capture device writes captures\n"
         "  --move-vertex         move one mesh vertex by 1e-7\n"
         "  --reorder-surfaces    put the world's surfaces in another order\n"
         "  --retype-parameter    give the volume's valueRange as 64-bit "
         "floats\n"
         "  -h, --help            this text\n";
}

bool parseExampleOptions(const std::vector<std::string> &args,
                         ExampleOptions &options, std::string &error)
{
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    if (arg == "-h" || arg == "--help") {
      options.help = true;
      // Help ends the parsing at once, so arguments after it are not checked: "-h --bogus"
      // succeeds.
      return true;
    }
    if (arg == "--library" || arg == "--capture-dir") {
      // Checked before the index moves on to the value. With "--library" as the last argument
      // there is nothing to read, and the error becomes "--library needs a value".
      if (i + 1 == args.size()) {
        error = arg + " needs a value";
        return false;
      }
      (arg == "--library" ? options.library : options.captureDir) = args[++i];
    } else if (arg == "--move-vertex") {
      options.changes.moveVertex = true;
    } else if (arg == "--reorder-surfaces") {
      options.changes.reorderSurfaces = true;
    } else if (arg == "--retype-parameter") {
      options.changes.retypeParameter = true;
    } else {
      error = "unknown argument '" + arg + "'";
      return false;
    }
  }
  return true;
}

} // namespace example_scene
