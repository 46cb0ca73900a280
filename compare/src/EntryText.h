#pragma once

#include "CaptureModel.h"

#include <string>

namespace anari::velcomp {

// An entry's type and value as one text: "ANARI_FLOAT32 0.5", or for a list
// "ANARI_STRING_LIST [x, y]".
std::string describeEntry(const detail::Entry &entry);

} // namespace anari::velcomp
