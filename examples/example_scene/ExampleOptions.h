#pragma once

// The command line of the example application.

#include <string>
#include <vector>

namespace example_scene {

// Small changes to the scene, each one of the kinds a regression check
// should notice (or, with the right tolerance, forgive).
struct SceneChanges
{
  bool moveVertex{false};      // one mesh vertex moved by 1e-7
  bool reorderSurfaces{false}; // the world's surfaces in another order
  bool retypeParameter{false}; // the volume's valueRange as 64-bit floats
};

struct ExampleOptions
{
  std::string library{"capture"};
  std::string captureDir; // empty: the device's own default
  SceneChanges changes;
  bool help{false};
};

const char *exampleUsage();

// Reads the arguments after the program name. Returns false with a message
// (without line end) for an argument it does not know.
bool parseExampleOptions(const std::vector<std::string> &args,
                         ExampleOptions &options, std::string &error);

} // namespace example_scene
