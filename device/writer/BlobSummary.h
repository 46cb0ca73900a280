#pragma once

// The blob name and the minimum and maximum text of a large array, in as few
// passes over its bytes as the machine allows: the hash walks the bytes once,
// and for a large array the extremes are found on a second thread meanwhile.

#include "BlobCache.h"

#include <cstdint>
#include <string>

namespace capture_device {

// Fills summary.name and summary.extremesText from summary's element type,
// sizes and data, for count elements.
void summarizeBlob(BlobSummary &summary, uint64_t count);

} // namespace capture_device
