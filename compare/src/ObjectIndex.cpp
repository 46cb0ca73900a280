/*
 * Looks a block up by its number, but throws InvalidCapture first for kNone, which is no position
 * in the table; the ID serves only the message.
 */
#include "ObjectIndex.h"

#include "InvalidCapture.h"

#include <string>

namespace anari::velcomp {

const detail::Block &ObjectIndex::defined(int side, size_t index,
                                          std::string_view id) const
{
  if (index == kNone) {
    throw InvalidCapture(std::string("the ") +
                         (side == 0 ? "expected" : "actual") +
                         " capture refers to '" + std::string(id) +
                         "', which it does not define");
  }
  return block(index);
}

} // namespace anari::velcomp
