/*
 * Parsing cuts the list at its commas and turns each item into a first, last and step that the
 * selection later tests render numbers against. One bad item rejects the whole list.
 */
#include "frame/RenderSelection.h"

#include <limits>

namespace capture_device {

namespace {

std::string_view trimmed(std::string_view text)
{
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// A decimal number of 32 bits taking the whole text.
std::optional<uint32_t> number(std::string_view text)
{
  if (text.empty())
    return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    // value is at most 32 bits wide before this step, so the product cannot overflow 64 bits
    // before the check below.
    value = value * 10 + uint64_t(c - '0');
    if (value > std::numeric_limits<uint32_t>::max())
      return std::nullopt;
  }
  return uint32_t(value);
}

} // namespace

std::optional<RenderSelection> RenderSelection::parse(std::string_view list)
{
  RenderSelection selection;
  bool everyRender = false;
  size_t start = 0;
  while (true) {
    const size_t comma = list.find(',', start);
    std::string_view item = trimmed(list.substr(
        start, comma == std::string_view::npos ? comma : comma - start));

    Item range{0, std::numeric_limits<uint32_t>::max(), 1};
    const size_t slash = item.find('/');
    if (slash != std::string_view::npos) {
      const auto step = number(item.substr(slash + 1));
      if (!step || *step == 0)
        return std::nullopt;
      range.step = *step;
      item = item.substr(0, slash);
    }
    if (item != "*") {
      const size_t dash = item.find('-');
      // Without a dash, substr takes the whole item. An empty item, as after a trailing comma,
      // fails here.
      const auto first = number(item.substr(0, dash));
      if (!first)
        return std::nullopt;
      range.first = *first;
      if (dash == std::string_view::npos) {
        // For "100-/50" neither branch runs: last stays at the maximum, and renders 100, 150, 200
        // and so on match.
        range.last = *first;
      } else if (dash + 1 < item.size()) {
        const auto last = number(item.substr(dash + 1));
        if (!last || *last < *first)
          return std::nullopt;
        range.last = *last;
      }
    }
    everyRender =
        everyRender || (range.first == 0 && range.step == 1 &&
                        range.last == std::numeric_limits<uint32_t>::max());
    selection.items.push_back(range);

    if (comma == std::string_view::npos)
      break;
    start = comma + 1;
  }
  // One unrestricted item, "*" or "0-", makes the others redundant; no items is the form
  // selectsEvery looks for.
  if (everyRender)
    selection.items.clear();
  return selection;
}

} // namespace capture_device
