#pragma once

// A JUnit XML report (--junit <file>): one test case per compared pair.

#include "CapturePairs.h"

#include <string>
#include <vector>

namespace anari::velcomp::cli {

// The document: a pair that differs is a failure, one that could not be
// compared an error; either carries the pair's text report.
std::string junitReport(const std::vector<PairOutcome> &outcomes);

} // namespace anari::velcomp::cli
