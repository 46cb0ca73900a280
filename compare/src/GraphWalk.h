#pragma once

// The state of the walk of two object graphs in step: its levels, the path
// of the top level, the tree of the paths objects were first paired at and
// the pairings themselves. The walk keeps its levels here rather than on
// the machine stack, so that the depth of a graph is bounded by memory
// (EngineLimits::maxDepth), not by the stack. Unordered object arrays are
// the exception: their matching runs nested walks from the machine stack,
// one level of it per unordered array (EngineLimits::maxUnorderedDepth).
// What is compared at each step is the Differ's.

#include "EntriesByName.h"
#include "Pairings.h"
#include "PathRules.h"
#include "PathTree.h"

#include "CaptureModel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace anari::velcomp {

class GraphWalk
{
public:
  using Items = detail::ModelList<detail::Text>;
  using At = PathRules::At;

  enum class FrameKind : uint8_t
  {
    Object,
    OrderedArray
  };
  // One level of the walk.
  struct Frame
  {
    FrameKind kind{FrameKind::Object};
    size_t pathLength{0};           // path up to here is the path of this level
    size_t node{PathTree::kNoNode}; // and this its node
    At at;                          // and this what the path rules know of it
    // Object: the entries of both blocks by name, walked together; of one
    // block alone when it is met on both sides.
    EntriesByName namesE, namesA;
    bool sameBlock{false};
    NameMerge merge;
    // Ordered object array: the items and the next index.
    const Items *itemsE{nullptr};
    const Items *itemsA{nullptr};
    size_t next{0}, count{0};
  };

  GraphWalk(const std::array<ObjectIndex, 2> &index, bool keepPaths,
            size_t maxStoredPaths)
      : paths(keepPaths, maxStoredPaths), pairings(index)
  {
  }

  void pushFrame(FrameKind kind, size_t node, const At &at);
  // A path node for the top level's path, below the node of the level it
  // was reached from.
  size_t addNode();
  // Appends ".name" (or the name alone at the frame) or "[index]" to path.
  void appendName(size_t pathLength, std::string_view name);
  void appendIndex(size_t index);

  std::vector<Frame> frames;
  // The path of the top level, with the name or index of the entry at hand
  // appended.
  std::string path;
  PathTree paths;
  Pairings pairings;
};

} // namespace anari::velcomp
