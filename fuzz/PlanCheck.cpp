/*
 * Walks a plan's objects in creation order and stops at the first fault. planFault checks the
 * frame index, then each object's parameters and, for arrays, the elements or byte size.
 * References from parameters and from array elements both go through referenceFault, whose empty
 * string means the walk goes on.
 */
#include "PlanCheck.h"

#include "ValueDecoding.h"

#include <anari/frontend/type_utility.h>

namespace capture_fuzz {

namespace {

using capture_replay::kNoObject;

// A reference from object `from` to `to`: to an existing object, and to
// one created earlier unless it waits for all objects.
std::string referenceFault(const capture_replay::Plan &plan, size_t from,
                           size_t to, bool late, const std::string &what)
{
  // kNoObject is the largest size_t, so a null reference must pass here before the range test,
  // which would refuse it.
  if (to == kNoObject)
    return std::string();
  if (to >= plan.objects.size())
    return what + " refers to object " + std::to_string(to) + " of " +
           std::to_string(plan.objects.size());
  // Equality counts too: object 4 may name 3, but 4 itself only when late.
  if (!late && to >= from)
    return what + " refers to an object created later";
  return std::string();
}

} // namespace

std::string planFault(const capture_replay::Plan &plan)
{
  const size_t n = plan.objects.size();
  // Also catches a frame left at kNoObject, and a plan without objects.
  if (plan.frame >= n)
    return "the frame is not among the objects";
  for (size_t i = 0; i < n; ++i) {
    const capture_replay::PlanObject &o = plan.objects[i];
    for (const capture_replay::Parameter &p : o.parameters) {
      if (p.value.form != capture_replay::ValueForm::Object)
        continue;
      const std::string fault =
          referenceFault(plan, i, p.value.object, p.late, o.id + "." + p.name);
      if (!fault.empty())
        return fault;
    }
    if (!capture_replay::isArrayType(o.type))
      continue;
    const capture_replay::ArrayData &a = o.array;
    if (capture_replay::isObjectTypeCode(a.elementType)) {
      if (a.elements.size() != a.count)
        return o.id + " is an object array of " + std::to_string(a.count) +
               " elements with " + std::to_string(a.elements.size());
      // One flag per element, from a list of indexes; with 3 elements, index 3 is refused before
      // it could write past the vector.
      std::vector<bool> late(a.elements.size(), false);
      for (const uint64_t e : a.lateElements) {
        if (e >= a.elements.size())
          return o.id + " has a late element past its end";
        late[e] = true;
      }
      for (size_t e = 0; e < a.elements.size(); ++e) {
        const std::string fault =
            referenceFault(plan, i, a.elements[e], late[e],
                           o.id + "[" + std::to_string(e) + "]");
        if (!fault.empty())
          return fault;
      }
    } else if (a.bytes() != a.count * anariSizeOf(a.elementType)) {
      // Three ANARI_FLOAT32_VEC3 elements need 3 * 12 = 36 bytes.
      return o.id + " holds " + std::to_string(a.bytes()) + " bytes for " +
             std::to_string(a.count) + " elements";
    }
  }
  return std::string();
}

} // namespace capture_fuzz
