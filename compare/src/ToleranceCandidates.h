#pragma once

// Which actual elements of an unordered array a trial comparison could
// possibly match with an expected element, so that trials run only for
// those instead of for every pair.
//
// Each element gets a shape: a hash of what a trial compares exactly
// (subtypes, parameter names and types, texts of non-float values, list
// items, element types and dimensions of arrays), with the float values left
// out, and the float values themselves in the order the trial meets them.
// A trial that succeeds has compared equal shapes and floats that match one
// by one under the tolerances, so elements of other shapes, and elements
// whose floats are farther apart than the tolerances reach, are never tried.
// Candidates come in ascending order, so the first one whose trial succeeds
// is the first actual element that would succeed among all of them.
//
// The shape follows references into the objects an element refers to only
// when no such object is shared between elements of a side or already
// paired: a paired object is compared by its partner alone, not by content.
// For the same reason an object that an element reaches a second time adds
// only its hash the second time: the trial then compares it by its partner.
// Floats are checked under the loosest tolerances any path rule gives; with
// paths left out of the comparison every open element is a candidate.

#include "DecodedTuples.h"
#include "ObjectIndex.h"

#include "CaptureModel.h"
#include "velcomp/Compare.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace anari::velcomp {

class ToleranceCandidates
{
public:
  using Items = detail::ModelList<detail::Text>;
  // Whether the object of a side with this block number is paired at
  // present.
  using IsPaired = std::function<bool(int side, size_t block)>;

  // Float values are read through `tuples`, where the trials find them.
  ToleranceCandidates(const std::array<ObjectIndex, 2> &index,
                      const DiffOptions &options, IsPaired isPaired,
                      DecodedTuples &tuples);

  // Shapes of the open (unmatched) elements of both arrays.
  void build(const Items &expected, const std::vector<size_t> &openExpected,
             const Items &actual, const std::vector<size_t> &openActual);

  // The open actual elements that expected element i could match, in
  // ascending order (some of them may have been matched meanwhile).
  void candidates(size_t i, std::vector<size_t> &out) const;

  // Float values compared so far by candidates, work of the matching like
  // that of the trials.
  uint64_t comparedFloats() const { return m_comparedFloats; }

private:
  // A shape's hash and its floats, which lie in m_floats of its side.
  struct Shape
  {
    uint64_t hash{0};
    size_t begin{0}, count{0};
  };
  struct Bucket
  {
    std::vector<size_t> members; // actual indexes, ascending
    size_t position{0};          // the float the members are sorted by
    std::vector<std::pair<double, size_t>> byValue;
    std::vector<size_t> unsorted; // members of another float count
  };
  // Block numbers to a value, for the few blocks an array's elements reach:
  // one table, not a slot for every block of the capture per array.
  class BlockTable
  {
  public:
    // The value of the block, or null.
    const size_t *find(size_t block) const;
    void set(size_t block, size_t value);

  private:
    std::vector<std::pair<size_t, size_t>> m_slots; // key + 1, 0 when free
    size_t m_used{0};
  };
  void shapesOf(int side, const Items &items, const std::vector<size_t> &open,
                std::vector<Shape> &shapes);
  // While deep shapes are read: marks a block reached from the element at
  // hand, and notes when another element reached it too or it is paired;
  // false when it was marked before.
  bool own(int side, size_t block);
  // Marks the objects reachable from a block that the shape does not read:
  // the elements of object arrays, and what lies below the shape's depth.
  void ownAll(int side, size_t block);
  void shapeOf(int side, std::string_view id, Shape &shape);
  // Appends the tokens of the block to m_tokens and its floats to
  // m_floats[side].
  void tokensOfBlock(int side, size_t block, size_t depth);
  bool floatsMayMatch(const Shape &expected, const Shape &actual) const;
  double floatOf(int side, const Shape &shape, size_t p) const
  {
    return m_floats[side][shape.begin + p];
  }

  const std::array<ObjectIndex, 2> &m_index;
  DiffOptions m_loosest; // the widest tolerances of any path
  bool m_filter{true};   // false: every open element is a candidate
  IsPaired m_isPaired;
  DecodedTuples &m_tuples;
  bool m_deep{false};
  // Which element reached each block first, the element at hand, and
  // whether some block is shared between elements, paired or undefined.
  std::array<BlockTable, 2> m_owner;
  size_t m_element{0};
  bool m_shared{false};
  std::vector<size_t> m_openActual;
  std::vector<Shape> m_expected; // by expected index (open ones only)
  std::vector<Shape> m_actual;   // by actual index (open ones only)
  std::unordered_map<uint64_t, Bucket> m_buckets;
  mutable uint64_t m_comparedFloats{0};
  // The floats of all shapes of a side, and whether each is a double.
  std::array<std::vector<double>, 2> m_floats;
  std::array<std::vector<uint8_t>, 2> m_isDouble;
  // The token stream of the shape being read, hashed when it is complete:
  // kinds, numbers, and texts that their lengths delimit.
  class Tokens
  {
  public:
    void mark(char kind) { put(&kind, 1); }
    void number(uint64_t value) { put(&value, sizeof value); }
    void text(char kind, std::string_view text)
    {
      mark(kind);
      number(text.size());
      put(text.data(), text.size());
    }
    size_t size() const { return m_size; }
    void truncate(size_t size) { m_size = size; }
    // The hash of the tokens from `start` on.
    uint64_t hashFrom(size_t start) const
    {
      return std::hash<std::string_view>()(
          std::string_view(m_bytes.data() + start, m_size - start));
    }

  private:
    void put(const void *bytes, size_t n)
    {
      if (n == 0)
        return;
      if (n > m_bytes.size() - m_size)
        m_bytes.resize(std::max(2 * m_bytes.size(), m_size + n));
      std::memcpy(m_bytes.data() + m_size, bytes, n);
      m_size += n;
    }

    std::vector<char> m_bytes;
    size_t m_size{0};
  };
  Tokens m_tokens;
  // The shape hashes of referenced objects read already, per side by block
  // number.
  std::array<BlockTable, 2> m_known;
  std::array<std::vector<size_t>, 2> m_computing; // blocks on the way down
};

} // namespace anari::velcomp
