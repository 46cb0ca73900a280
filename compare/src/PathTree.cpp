/*
 * Keeps all segments end to end in one string, with nodes that point into it and to their parent.
 * add only appends, so a parent's number is below its children's, and rollBack can cut both stores
 * at a mark.
 */
#include "PathTree.h"

#include "InvalidCapture.h"

#include <cstdint>
#include <stdexcept>

namespace anari::velcomp {

size_t PathTree::add(size_t parent, std::string_view segment)
{
  const size_t stored = m_keep ? m_segments.size() : m_uncounted;
  // Checked before anything is stored, against the bytes kept or merely counted.
  if (stored + segment.size() > m_maxBytes) {
    exceedLimit("the paths of the object graph take more than " +
                std::to_string(m_maxBytes) + " bytes");
  }
  if (!m_keep) {
    m_uncounted += segment.size();
    return kNoNode;
  }
  // Pairings keep node numbers in 32 bits; that many nodes would take a
  // hundred gigabytes.
  if (m_nodes.size() >= UINT32_MAX)
    throw std::length_error("too many path nodes");
  m_nodes.push_back(Node{parent, m_segments.size(), segment.size()});
  m_segments.append(segment);
  return m_nodes.size() - 1;
}

std::string PathTree::pathOf(size_t node) const
{
  std::vector<size_t> chain;
  // Collected from the node up to the frame, then joined in reverse.
  for (; node != kNoNode; node = m_nodes[node].parent)
    chain.push_back(node);
  std::string path;
  for (auto n = chain.rbegin(); n != chain.rend(); ++n)
    path.append(m_segments, m_nodes[*n].begin, m_nodes[*n].size);
  return path;
}

void PathTree::rollBack(const Mark &mark)
{
  m_nodes.resize(mark.nodes);
  m_segments.resize(mark.segments);
}

} // namespace anari::velcomp
