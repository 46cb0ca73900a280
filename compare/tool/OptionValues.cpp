#include "OptionValues.h"

#include <charconv>
#include <cmath>

namespace anari::velcomp::cli {

bool readTolerance(const std::string &text, double &out)
{
  // from_chars takes no sign, blank or hex prefix of its own accord, but it
  // does take "inf" and "nan"; the finiteness test refuses those.
  const char *begin = text.data();
  const char *end = begin + text.size();
  if (begin == end || *begin == '-')
    return false;
  double value = 0;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value) || value < 0)
    return false;
  out = value;
  return true;
}

bool readCount(const std::string &text, uint64_t maximum, uint64_t &out)
{
  if (text.empty())
    return false;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
  }
  uint64_t value = 0;
  const auto [ptr, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size() || value > maximum)
    return false;
  out = value;
  return true;
}

} // namespace anari::velcomp::cli
