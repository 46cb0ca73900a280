/*
 * Hands out unique, increasing stamps from an atomic counter, starting at 1.
 */
#include "helium/utility/TimeStamp.h"

#include <atomic>

namespace helium {

TimeStamp newTimeStamp()
{
  static std::atomic<TimeStamp> last{0};
  return last.fetch_add(1) + 1;
}

} // namespace helium
