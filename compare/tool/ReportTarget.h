#pragma once

// Where a report file may go: never over a file the comparison reads, nor
// over any capture file.

#include "CapturePairs.h"

#include <string>
#include <vector>

namespace anari::velcomp::cli {

// Why the report may not be written to path ("it is a capture file"), or an
// empty text. Files are
// told apart by identity, so a link or another spelling of a compared
// capture (or of a file in the blob directory beside one) is refused too.
// With pictures, the picture beside each compared capture is refused too.
std::string refusedReportFile(const std::string &path,
                              const std::vector<CapturePair> &pairs,
                              bool pictures = false);

} // namespace anari::velcomp::cli
