#include "core/Object.h"

#include "core/CaptureState.h"

namespace capture_device {

Object::Object(ANARIDataType type, const char *subtype, CaptureState *state)
    : helium::BaseObject(type, state), CommittedParams(subtype)
{
}

Object::~Object() = default;

bool Object::isValid() const
{
  return true;
}

bool Object::getProperty(const std::string_view &, ANARIDataType, void *,
                         uint64_t, uint32_t)
{
  return false;
}

void Object::commitParameters()
{
  update(*this);
}

void Object::finalize() {}

std::vector<std::string> Object::stagedParameterNames()
{
  return namesIn(params_begin(), params_end());
}

} // namespace capture_device
