#pragma once

// The paths at which the walk first paired its objects, as a tree: each
// node is the path of its parent followed by a segment (".name" or "[i]"),
// so that a deep graph keeps no copy of the long paths of its levels. Only
// the first path of an object is ever reported (when it is met again
// elsewhere), so a comparison that cannot meet an object twice keeps no
// paths and only counts their bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace anari::velcomp {

class PathTree
{
public:
  static constexpr size_t kNoNode = size_t(-1);

  // maxBytes bounds the bytes of all segments added, kept or not.
  PathTree(bool keep, size_t maxBytes) : m_keep(keep), m_maxBytes(maxBytes) {}

  // A node for segment below parent (kNoNode: at the frame); kNoNode when
  // paths are not kept. Exceeding maxBytes is a limit of this tool.
  size_t add(size_t parent, std::string_view segment);
  // The whole path of a node; empty for kNoNode.
  std::string pathOf(size_t node) const;

  // What a trial takes back: the nodes added after a mark.
  struct Mark
  {
    size_t nodes;
    size_t segments;
  };
  Mark mark() const { return Mark{m_nodes.size(), m_segments.size()}; }
  void rollBack(const Mark &mark);

private:
  struct Node
  {
    size_t parent;
    size_t begin;
    size_t size;
  };
  bool m_keep;
  size_t m_maxBytes;
  std::vector<Node> m_nodes;
  std::string m_segments;
  size_t m_uncounted{0}; // bytes of the segments not kept
};

} // namespace anari::velcomp
