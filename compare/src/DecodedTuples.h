#pragma once

// The parts of float value texts, each text read once per comparison: the
// search for the candidates of unordered elements reads them first, and the
// trials meet the same values again and again.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace anari::velcomp {

class DecodedTuples
{
public:
  // Parts begin..begin+size-1 of the store.
  struct Span
  {
    size_t begin{0};
    size_t size{0};
  };

  // The parts of a float value text of components of componentBytes bytes,
  // each read by parseFloat. Texts are told apart by where they lie, so they
  // must stay in place while the store is used; a text is always read at the
  // width of its own type.
  Span decode(std::string_view text, uint64_t componentBytes);

  std::string_view part(size_t i) const { return m_parts[i]; }
  bool readable(size_t i) const { return m_readable[i] != 0; }
  double value(size_t i) const { return m_values[i]; }

private:
  struct Slot
  {
    const char *data{nullptr};
    size_t length{0};
    Span span; // size 0: a free slot (a text has at least one part)
  };
  size_t slotOf(const char *data, size_t length) const;
  void grow();

  std::vector<Slot> m_slots;
  size_t m_used{0};
  std::vector<std::string_view> m_parts;
  std::vector<double> m_values;
  std::vector<uint8_t> m_readable;
};

} // namespace anari::velcomp
