#pragma once

// The report as one JSON document (--format json).

#include "CapturePairs.h"

#include <string>
#include <vector>

namespace anari::velcomp::cli {

// status: the run's exit status. With directories the document lists every
// pair under "captures"; otherwise it describes the one pair at its top
// level. Ends in a line feed.
std::string jsonReport(const std::vector<PairOutcome> &outcomes,
                       bool directories, const DiffOptions &options,
                       int status);

} // namespace anari::velcomp::cli
