#pragma once

// A second, deliberately plain comparison of two captures, written from the
// rules of velcomp rather than from its engine: it shares only the parser
// and the reading of value texts. It decides the verdict and, where that is
// cheap to be sure of, the number of differences; it writes no report.

#include "velcomp/Capture.h"
#include "velcomp/Compare.h"

#include <cstdint>
#include <string>

namespace velcomp_reference {

struct Verdict
{
  int status{0}; // 0 match, 1 differ, 2 error
  uint64_t differences{0};
  // False when the count depends on how unordered arrays that do not
  // match are explained, which the judge does not attempt.
  bool countCertain{true};
  std::string error; // why the status is 2
};

Verdict judge(const anari::velcomp::Capture &expected,
              const anari::velcomp::Capture &actual,
              const anari::velcomp::DiffOptions &options);

} // namespace velcomp_reference
