/*
 * Composes message texts: the quoted values go through printableText, while source, positionalStem
 * and reason are inserted unchanged, so callers pass those ready to print.
 */
#include "frame/CaptureMessages.h"

#include "capture_text/PrintableText.h"

namespace capture_device {

using capture_text::printableText;

std::string malformedRenderListMessage(std::string_view source,
                                       std::string_view list)
{
  return std::string(source) + " '" + printableText(list) +
         "' is not a list of renders such as 0,10-20,100-/50 or */10: every "
         "render is captured";
}

std::string duplicateFrameNameMessage(std::string_view name,
                                      std::string_view positionalStem)
{
  // Frame passes fileStem(), which is positional here because a refused frame holds no name stem.
  // Frame index 3 gives "frame0003_renderNNNN.capture", with NNNN left literal for the render
  // number.
  return "another live frame is named '" + printableText(name) +
         "': this frame's captures are named " + std::string(positionalStem) +
         "_renderNNNN.capture";
}

std::string noCaptureImageMessage(std::string_view capture,
                                  std::string_view reason)
{
  return "no image beside '" + printableText(capture) +
         "': " + std::string(reason);
}

} // namespace capture_device
