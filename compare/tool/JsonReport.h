#pragma once

// The report as one JSON document (--format json).

#include "CapturePairs.h"

#include <string>
#include <vector>

namespace anari::velcomp::cli {

// status: the run's exit status. With directories the document lists every
// pair under "captures"; otherwise it describes the one pair at its top
// level. Ends in a line feed.
// With images compared, each pair holds the metrics of its pictures under
// "image" and the options their settings under "images".
std::string jsonReport(const std::vector<PairOutcome> &outcomes,
                       bool directories, const DiffOptions &options,
                       const ImageOptions &images, int status);

// The options in force as the JSON document gives them, indented.
std::string optionsText(const DiffOptions &options, const ImageOptions &images);

} // namespace anari::velcomp::cli
