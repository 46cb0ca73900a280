#pragma once

// Which renders of a frame are captured, by the frame's render number: a
// comma-separated list of items "N", "N-M", "N-" (N and after) or "*"
// (every render), each optionally followed by "/K" (every K-th render of
// the item, counted from its start). "0,10-20,100-/50" and "*/10" are lists.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace capture_device {

class RenderSelection
{
public:
  // Every render.
  RenderSelection() = default;

  // The selection a list gives; nothing for a malformed list. Blanks
  // around an item are allowed; an empty list, an empty item, a number
  // beyond 32 bits, a range whose end is before its start and a step of 0
  // are malformed.
  static std::optional<RenderSelection> parse(std::string_view list);

  bool selects(uint32_t render) const
  {
    if (items.empty())
      return true;
    for (const Item &item : items) {
      if (render >= item.first && render <= item.last &&
          (render - item.first) % item.step == 0)
        return true;
    }
    return false;
  }

  bool selectsEvery() const { return items.empty(); }

private:
  struct Item
  {
    uint32_t first;
    uint32_t last;
    uint32_t step;
  };
  std::vector<Item> items; // empty: every render
};

} // namespace capture_device
