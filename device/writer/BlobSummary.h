#pragma once

// The blob name and the minimum and maximum text of a large array, in as few
// passes over its bytes as the machine allows: the hash walks the bytes once,
// and for a large array the extremes are found, and the bytes copied or
// written to a file, on other threads meanwhile.

#include "BlobCache.h"

#include <cstdint>
#include <string>
#include <vector>

namespace capture_device {

class DraftFile;

// Fills summary.name and summary.extremesText from summary's element type,
// sizes and data, for count elements; with copy, also copies the bytes there,
// and with file, writes them into that draft.
void summarizeBlob(BlobSummary &summary, uint64_t count,
                   std::vector<uint8_t> *copy = nullptr,
                   DraftFile *file = nullptr);

} // namespace capture_device
