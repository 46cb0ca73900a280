#include "core/Object.h"

#include "core/CaptureState.h"
#include "core/ReleaseQueue.h"

#include <anari/anari_cpp/Traits.h>

namespace capture_device {

Object::Object(ANARIDataType type, const char *subtype, CaptureState *state)
    : helium::BaseObject(type, state), CommittedParams(subtype)
{
}

Object::~Object()
{
  // Hand every object this one refers to, through the recorded snapshot and
  // through helium's staged and committed parameters, to the release queue
  // instead of releasing them from inside this destructor.
  std::vector<helium::AnariAny> references;
  for (auto &param : params) {
    if (anari::isObject(param.second.type()))
      references.push_back(std::move(param.second));
  }
  params.clear();
  for (auto param = params_begin(); param != params_end(); ++param) {
    if (anari::isObject(param->second.type()))
      references.push_back(param->second);
  }
  removeAllParams();
  commitParameterSnapshot();
  releaseIteratively(std::move(references));
}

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
