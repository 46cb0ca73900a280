#pragma once

// The report as velcomp prints it: DiffResult::report, with the expected and
// actual texts coloured when asked to; for two directories one part per
// capture and a summary line.

#include <velcomp/DiffResult.h>

#include <iosfwd>
#include <string>
#include <vector>

namespace anari::velcomp::cli {

struct RunOutcome;

// DiffResult::report, built from its difference records; with color, the
// expected texts of its difference lines are red and the actual texts green. Of
// two tuples of the same length only the components that differ are coloured.
std::string reportText(const DiffResult &result, bool color);

// The components of a tuple text "(a, b, c)" as the capture writes them.
std::vector<std::string> tupleComponents(const std::string &text);

// The indexes of the components in which two tuple texts differ; empty when
// they are no tuples of the same length (more than one component).
std::vector<size_t> differingComponents(const std::string &expected,
                                        const std::string &actual);

// The text format: the report of every outcome on out, those of captures
// that could not be compared on err; nothing when the run is quiet or its
// command line was bad.
void writeTextReport(const RunOutcome &run, std::ostream &out,
                     std::ostream &err);

} // namespace anari::velcomp::cli
