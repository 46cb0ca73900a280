#include "core/Object.h"

#include "core/Bounds.h"
#include "core/CaptureState.h"
#include "core/ReleaseQueue.h"

#include <anari/anari_cpp/Traits.h>

#include <cstring>
#include <optional>

namespace capture_device {

Object::Object(ANARIDataType type, const char *subtype, CaptureState *state)
    : helium::BaseObject(type, state), CommittedParams(subtype)
{
  state->recorded.add(this);
}

CaptureState &Object::state() const
{
  return *static_cast<CaptureState *>(deviceState());
}

Object::~Object()
{
  state().recorded.remove(this);
  dropReferences();
}

void Object::dropReferences()
{
  // Hand every object this one refers to, through the recorded snapshot and
  // through helium's staged and committed parameters, to the release queue
  // instead of releasing them from inside a destructor.
  std::vector<helium::AnariAny> references;
  takeReferences(references);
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

// "bounds" is the one property objects answer: from the committed
// parameters, which a waiting query finds with every earlier commit
// applied (helium flushes them first).
bool Object::getProperty(const std::string_view &name, ANARIDataType type,
                         void *memory, uint64_t size, uint32_t)
{
  if (name != "bounds" || type != ANARI_FLOAT32_BOX3 || !memory ||
      size < sizeof(Box3))
    return false;
  const std::optional<Box3> bounds = objectBounds(*this);
  if (!bounds)
    return false;
  std::memcpy(memory, bounds->data(), sizeof(Box3));
  return true;
}

void Object::commitParameters()
{
  update();
}

void Object::finalize() {}

std::vector<CommittedParams::Param> Object::stagedParameters()
{
  return {params_begin(), params_end()};
}

} // namespace capture_device
