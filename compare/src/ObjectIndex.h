#pragma once

// The object blocks of a model by number, so that the engine keeps its
// per-object state in plain vectors; the model's own table finds a block's
// number by its ID in one probe.

#include "velcomp/CaptureModel.h"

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

private:
  const detail::ObjectMap *m_objects;
};

} // namespace anari::velcomp
