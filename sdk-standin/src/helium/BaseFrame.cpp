/*
 * Passes a finished frame to the application's callback and ends rendering once the last public
 * handle is gone.
 */
#include "helium/BaseFrame.h"

namespace helium {

BaseFrame::BaseFrame(BaseGlobalDeviceState *state)
    : BaseObject(ANARI_FRAME, state)
{
}

void BaseFrame::invokeCompletionCallback(ANARIFrameCompletionCallback cb,
                                         const void *userData,
                                         ANARIDevice device) const
{
  if (cb) {
    cb(userData, device,
       reinterpret_cast<ANARIFrame>(const_cast<BaseFrame *>(this)));
  }
}

void BaseFrame::on_NoPublicReferences()
{
  if (!frameReady(ANARI_NO_WAIT)) {
    reportMessage(ANARI_SEVERITY_DEBUG,
                  "released frame discarded while rendering");
    // The wait after the discard keeps the release from going on while the frame is still
    // rendering.
    discard();
    frameReady(ANARI_WAIT);
  }
}

} // namespace helium
