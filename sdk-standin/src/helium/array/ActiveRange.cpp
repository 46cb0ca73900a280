#include "ActiveRange.h"

#include <algorithm>
#include <utility>

namespace helium {

ActiveRange readActiveRange(const BaseObject &array, size_t capacity)
{
  uint64_t begin = array.getParam<uint64_t>("begin", 0);
  uint64_t end = array.getParam<uint64_t>("end", capacity);
  uint64_t region[2] = {begin, end};
  if (array.getParam("region", ANARI_UINT64_REGION1, region)) {
    begin = region[0];
    end = region[1];
  }
  begin = std::min<uint64_t>(begin, capacity);
  end = std::min<uint64_t>(end, capacity);
  if (begin > end) {
    array.reportMessage(ANARI_SEVERITY_WARNING,
                        "array 'begin' is not less than 'end', swapping "
                        "values");
    std::swap(begin, end);
  }
  if (begin == end && capacity > 0) {
    array.reportMessage(ANARI_SEVERITY_ERROR,
                        "array size must be greater than zero");
  }
  return {size_t(begin), size_t(end)};
}

} // namespace helium
