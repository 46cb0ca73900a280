#pragma once

// Test helpers that read back what a render recorded: the in-memory capture
// of a frame, its calls block and single blocks of it.

#include "CaptureFixture.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace capture_testing {

// A device whose renders write no files, with readers for its captures.
class CaptureReading : public CaptureFixture
{
protected:
  void SetUp() override
  {
    unsetenv("ANARI_CAPTURE_DIR");
    CaptureFixture::SetUp();
  }

  // Renders `frame` and returns the capture of that render.
  std::string render(ANARIFrame frame)
  {
    anariCommitParameters(device, frame);
    anariRenderFrame(device, frame);
    return lastCapture(frame);
  }

  std::string lastCapture(ANARIFrame frame)
  {
    uint64_t size = 0;
    anariGetProperty(device, frame, "capture.size", ANARI_UINT64, &size,
                     sizeof(size), ANARI_WAIT);
    std::string text(size, '\0');
    if (size != 0) {
      anariGetProperty(device, frame, "capture", ANARI_STRING, text.data(),
                       size, ANARI_WAIT);
      text.resize(size - 1);
    }
    return text;
  }

  // The calls block as name -> count, "total" included.
  static std::map<std::string, uint64_t> calls(const std::string &capture)
  {
    std::map<std::string, uint64_t> out;
    std::istringstream lines(block(capture, "calls {"));
    std::string name;
    uint64_t count = 0;
    std::string header;
    std::getline(lines, header);
    while (lines >> name >> count)
      out[name] = count;
    return out;
  }

  // The block whose header line is `header`, from that line to its "}"
  // line inclusive; empty when there is none.
  static std::string block(const std::string &capture,
                           const std::string &header)
  {
    const size_t found = capture.find("\n" + header + "\n");
    if (found == std::string::npos)
      return {};
    const size_t at = found + 1;
    const size_t end = capture.find("\n}\n", at);
    return end == std::string::npos ? capture.substr(at)
                                    : capture.substr(at, end + 3 - at);
  }
};

} // namespace capture_testing
