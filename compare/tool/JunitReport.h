#pragma once

// A JUnit XML report (--junit <file>): one test case per compared pair.

#include "CapturePairs.h"

#include <string>
#include <vector>

namespace anari::velcomp::cli {

// The document: a pair that differs is a failure, one that could not be
// compared an error; either carries the pair's text report.
std::string junitReport(const std::vector<PairOutcome> &outcomes);

// Writes the document to path; false with a message in error when the file
// cannot be written.
bool writeJunitReport(const std::string &path,
                      const std::vector<PairOutcome> &outcomes,
                      std::string &error);

} // namespace anari::velcomp::cli
