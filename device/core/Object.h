#pragma once

// Every ANARI object of the capture device other than arrays and frames: it
// renders and validates nothing and only keeps the snapshot of its committed
// parameters for the capture writer.

#include "core/CommittedParams.h"

#include <helium/BaseObject.h>

#include <string_view>

namespace capture_device {

struct CaptureState;

class Object : public helium::BaseObject, public CommittedParams
{
public:
  Object(ANARIDataType type, const char *subtype, CaptureState *state);
  ~Object() override;

  bool isValid() const override;
  // Objects answer "bounds" (ANARI_FLOAT32_BOX3) when they have measurable
  // content, and no other property.
  bool getProperty(const std::string_view &name, ANARIDataType type,
                   void *memory, uint64_t size, uint32_t flags) override;
  void commitParameters() override;
  void finalize() override;
  void dropReferences() override;

private:
  CaptureState &state() const;
  std::vector<CommittedParams::Param> stagedParameters() override;
};

} // namespace capture_device
