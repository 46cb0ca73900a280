#include "helium/array/Array1D.h"

#include <algorithm>
#include <utility>

namespace helium::detail {

// "region" (first element and one past the last, each clamped to the
// capacity) wins over "begin" and "end"; those are clamped as the SDK does,
// begin inside the array and end past its first element. Unset bounds mean
// the whole array. Reversed bounds are swapped with a warning, an empty
// range is reported as an error.
void ElementWindow::adoptParameters(const BaseObject &array)
{
  if (capacity == 0) {
    first = pastLast = 0;
    return;
  }
  const uint64_t n = capacity;
  uint64_t lo = 0;
  uint64_t hi = n;
  uint64_t region[2] = {0, n};
  if (array.getParam("region", ANARI_UINT64_REGION1, region)) {
    lo = std::min(region[0], n);
    hi = std::min(region[1], n);
  } else {
    lo = std::min(array.getParam<uint64_t>("begin", 0), n - 1);
    hi = std::clamp<uint64_t>(array.getParam<uint64_t>("end", n), 1, n);
  }
  if (lo > hi) {
    array.reportMessage(ANARI_SEVERITY_WARNING,
                        "array 'begin' is not less than 'end', swapping "
                        "values");
    std::swap(lo, hi);
  } else if (lo == hi) {
    array.reportMessage(ANARI_SEVERITY_ERROR,
                        "array size must be greater than zero");
  }
  first = size_t(lo);
  pastLast = size_t(hi);
}

} // namespace helium::detail
