#pragma once

// The report as velcomp prints it: DiffResult::report, with the expected and
// actual texts coloured when asked to.

#include <velcomp/DiffResult.h>

#include <string>

namespace anari::velcomp::cli {

// DiffResult::report; with color, the expected texts of its difference
// lines are red and the actual texts green. Of two tuples of the same
// length only the components that differ are coloured.
std::string reportText(const DiffResult &result, bool color);

// The indexes of the components in which two tuple texts differ; empty when
// they are no tuples of the same length (more than one component).
std::vector<size_t> differingComponents(const std::string &expected,
                                        const std::string &actual);

} // namespace anari::velcomp::cli
