/*
 * Turns the range parameters of a 1D array into an ordered pair of element indices.
 */
#include "ActiveRange.h"

#include <algorithm>
#include <utility>

namespace helium {

ActiveRange readActiveRange(const BaseObject &array, size_t capacity)
{
  // Must come first: with no elements, capacity - 1 would wrap around and the clamp to 1..capacity
  // would have crossed bounds.
  if (capacity == 0)
    return {};
  uint64_t begin = 0;
  uint64_t end = capacity;
  uint64_t region[2] = {0, capacity};
  if (array.getParam("region", ANARI_UINT64_REGION1, region)) {
    begin = std::min<uint64_t>(region[0], capacity);
    end = std::min<uint64_t>(region[1], capacity);
  } else {
    // The SDK's clamps: the range starts inside the array and has an end
    // past its first element.
    begin =
        std::min<uint64_t>(array.getParam<uint64_t>("begin", 0), capacity - 1);
    end = std::clamp<uint64_t>(array.getParam<uint64_t>("end", capacity), 1,
                               capacity);
  }
  // With capacity 10, the region 12..20 clamps to 10..10 and is reported as empty, while "begin"
  // 12 and "end" 20 give 9..10, one element.
  if (begin == end) {
    array.reportMessage(ANARI_SEVERITY_ERROR,
                        "array size must be greater than zero");
  } else if (begin > end) {
    array.reportMessage(ANARI_SEVERITY_WARNING,
                        "array 'begin' is not less than 'end', swapping "
                        "values");
    std::swap(begin, end);
  }
  return {size_t(begin), size_t(end)};
}

} // namespace helium
