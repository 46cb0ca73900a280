#pragma once

// Base of a device's ANARIFrame. BaseDevice calls these operations with the
// frame's object lock held.

#include "BaseObject.h"

namespace helium {

struct BaseFrame : public BaseObject
{
  BaseFrame(BaseGlobalDeviceState *state);

  virtual void renderFrame() = 0;
  virtual void *map(std::string_view channel, uint32_t *width, uint32_t *height,
                    ANARIDataType *pixelType) = 0;
  virtual void unmap(std::string_view channel) = 0;
  virtual int frameReady(ANARIWaitMask m) = 0;
  virtual void discard() = 0;

  // Stand-in addition: calls an application's frame completion callback
  // with this frame as its handle; nothing when cb is null.
  void invokeCompletionCallback(ANARIFrameCompletionCallback cb,
                                const void *userData, ANARIDevice device) const;

private:
  // A frame released while a render is in flight discards that render.
  void on_NoPublicReferences() override;
};

} // namespace helium

HELIUM_ANARI_TYPEFOR_SPECIALIZATION(helium::BaseFrame *, ANARI_FRAME);
