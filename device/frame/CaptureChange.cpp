#include "frame/CaptureChange.h"

namespace capture_device {

namespace {

// The text before and after the calls block; the whole text before it when
// it has none. The block is the only one that starts with "calls {" at the
// start of a line, and it ends at the first line "}" after it.
struct Parts
{
  std::string_view before;
  std::string_view after;
};

Parts aroundCalls(std::string_view text)
{
  constexpr std::string_view opening = "\ncalls {\n";
  constexpr std::string_view closing = "\n}\n";
  const size_t start = text.find(opening);
  if (start == std::string_view::npos)
    return {text, {}};
  const size_t end = text.find(closing, start + opening.size() - 1);
  if (end == std::string_view::npos)
    return {text, {}};
  return {text.substr(0, start), text.substr(end + closing.size())};
}

} // namespace

bool sameCaptureButCalls(std::string_view a, std::string_view b)
{
  const Parts pa = aroundCalls(a);
  const Parts pb = aroundCalls(b);
  return pa.before == pb.before && pa.after == pb.after;
}

} // namespace capture_device
