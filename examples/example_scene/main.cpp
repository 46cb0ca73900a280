// Example ANARI application: loads a device library, builds a small scene,
// renders one frame and maps its color channel. Pointed at the capture
// device it records the scene; its switches make small changes to show
// what velcomp reports.

#include "ExampleOptions.h"
#include "ExampleScene.h"

#include <anari/anari.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace example_scene;

// run() owns the one instance and hands its address to anariLoadLibrary, so it must outlive the
// library: it is declared before the load and read after the unload.
struct StatusLog
{
  int errors{0};
};

void onStatus(const void *userData, ANARIDevice, ANARIObject, ANARIDataType,
              ANARIStatusSeverity severity, ANARIStatusCode,
              const char *message)
{
  // The callback receives its user data as const, but the log itself is not const, so casting that
  // away to count is well defined.
  auto *log = static_cast<StatusLog *>(const_cast<void *>(userData));
  const char *text = message ? message : "";
  // Smaller severity values are graver in ANARI, so this takes in fatal errors too; whatever ranks
  // below a warning is dropped.
  if (severity <= ANARI_SEVERITY_ERROR) {
    ++log->errors;
    std::fprintf(stderr, "example_scene: error: %s\n", text);
  } else if (severity == ANARI_SEVERITY_WARNING) {
    std::fprintf(stderr, "example_scene: warning: %s\n", text);
  }
}

// Renders one frame and checks that its color channel maps as asked.
bool renderAndMap(ANARIDevice device, ANARIFrame frame)
{
  // anariRenderFrame only starts the work; waiting here makes sure the frame is finished before it
  // is mapped.
  anariRenderFrame(device, frame);
  anariFrameReady(device, frame, ANARI_WAIT);
  uint32_t w = 0, h = 0;
  ANARIDataType type = ANARI_UNKNOWN;
  const void *pixels =
      anariMapFrame(device, frame, "channel.color", &w, &h, &type);
  const bool ok = pixels && w == ExampleScene::width &&
                  h == ExampleScene::height && type == ANARI_UFIXED8_RGBA_SRGB;
  anariUnmapFrame(device, frame, "channel.color");
  if (!ok) {
    std::fprintf(stderr,
                 "example_scene: the color channel did not map as %ux%u "
                 "ANARI_UFIXED8_RGBA_SRGB\n",
                 ExampleScene::width, ExampleScene::height);
  }
  return ok;
}

int run(const ExampleOptions &options)
{
  StatusLog log;
  ANARILibrary library =
      anariLoadLibrary(options.library.c_str(), onStatus, &log);
  if (!library) {
    std::fprintf(stderr, "example_scene: cannot load the ANARI library '%s'\n",
                 options.library.c_str());
    return 1;
  }
  ANARIDevice device = anariNewDevice(library, "default");
  if (!device) {
    std::fprintf(stderr, "example_scene: '%s' gave no default device\n",
                 options.library.c_str());
    anariUnloadLibrary(library);
    return 1;
  }
  // The device is configured as an object of its own, and the value takes effect only at the
  // commit, so both calls come before the scene creates anything.
  if (!options.captureDir.empty()) {
    anariSetParameter(device, device, "captureDir", ANARI_STRING,
                      options.captureDir.c_str());
    anariCommitParameters(device, device);
  }

  // The inner scope ends the scene's life before anariRelease below, because its destructor still
  // needs the device to release its objects.
  bool ok = false;
  {
    ExampleScene scene(device);
    if (ANARIFrame frame = scene.build(options.changes))
      ok = renderAndMap(device, frame);
    else
      std::fprintf(stderr, "example_scene: %s\n", scene.error().c_str());
  }
  anariRelease(device, device);
  anariUnloadLibrary(library);
  // Errors count up to the unload, so a frame that mapped well still gives 1 if releasing
  // something reported an error.
  return ok && log.errors == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  ExampleOptions options;
  std::string error;
  if (!parseExampleOptions(args, options, error)) {
    std::fprintf(stderr, "example_scene: %s\n%s", error.c_str(),
                 exampleUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(exampleUsage(), stdout);
    return 0;
  }
  return run(options);
}
