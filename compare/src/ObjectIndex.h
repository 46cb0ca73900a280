#pragma once

// The object blocks of a model by number, so that the engine keeps its
// per-object state in plain vectors; the model's own table finds a block's
// number by its ID in one probe.

#include "CaptureModel.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace anari::velcomp {

class ObjectIndex
{
public:
  static constexpr size_t kNone = detail::ObjectMap::npos;

  explicit ObjectIndex(const detail::Model &model) : m_objects(&model.objects)
  {
  }

  // The number of the block with this ID, or kNone.
  size_t find(std::string_view id) const { return m_objects->indexOf(id); }
  const detail::Block &block(size_t index) const
  {
    return m_objects->byIndex(index);
  }
  size_t size() const { return m_objects->size(); }

  // The block of this number; kNone, for an ID that refers to no block, is
  // an error of the capture of this side (0 expected, 1 actual).
  const detail::Block &defined(int side, size_t index,
                               std::string_view id) const;

private:
  const detail::ObjectMap *m_objects;
};

// False for the items of object lists that name no object: "null" and
// "<opaque>".
inline bool isReference(std::string_view item)
{
  // The device writes "<opaque>" for the handles of arrays that hold no
  // references to their objects (2D and 3D arrays of objects).
  return item != "null" && item != "<opaque>";
}

} // namespace anari::velcomp
