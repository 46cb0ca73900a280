/*
 * Keeps one growing path string for the walk, where each level remembers its length and node, so
 * children append only their own part.
 */
#include "GraphWalk.h"

namespace anari::velcomp {

void GraphWalk::pushFrame(FrameKind kind, size_t node, const At &at)
{
  // Growing frames can move the existing levels, so a Frame reference taken earlier may not
  // survive this call.
  frames.emplace_back();
  Frame &frame = frames.back();
  frame.kind = kind;
  frame.pathLength = path.size();
  frame.node = node;
  frame.at = at;
}

size_t GraphWalk::addNode()
{
  const bool top = frames.empty();
  const size_t from = top ? 0 : frames.back().pathLength;
  return paths.add(top ? PathTree::kNoNode : frames.back().node,
                   std::string_view(path).substr(from));
}

void GraphWalk::appendName(size_t pathLength, std::string_view name)
{
  if (pathLength != 0)
    path += '.';
  path += name;
}

void GraphWalk::appendIndex(size_t index)
{
  path += '[';
  path += std::to_string(index);
  path += ']';
}

} // namespace anari::velcomp
