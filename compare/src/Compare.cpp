#include "velcomp/Compare.h"

#include "Differ.h"
#include "InvalidCapture.h"

namespace anari::velcomp {

DiffResult diffCapturesWithLimits(const Capture &expected,
                                  const Capture &actual,
                                  const DiffOptions &options,
                                  const EngineLimits &limits)
{
  DiffResult result;
  detail::Model expectedModel, actualModel;
  std::string error;
  if (!detail::parseCapture(expected.text, expectedModel, error)) {
    result.status = 2;
    result.error = "the expected capture: " + error;
    return result;
  }
  if (!detail::parseCapture(actual.text, actualModel, error)) {
    result.status = 2;
    result.error = "the actual capture: " + error;
    return result;
  }

  try {
    Differ differ(expected, actual, expectedModel, actualModel, options,
                  &result, limits);
    differ.compareAll();
  } catch (const InvalidCapture &invalid) {
    result = DiffResult();
    result.status = 2;
    result.error = invalid.what();
    return result;
  }
  result.status = result.total > 0 ? 1 : 0;
  return result;
}

DiffResult diffCaptures(const Capture &expected, const Capture &actual,
                        const DiffOptions &options)
{
  return diffCapturesWithLimits(expected, actual, options, EngineLimits{});
}

DiffResult diffCaptureFiles(const std::string &expectedPath,
                            const std::string &actualPath,
                            const DiffOptions &options)
{
  Capture expected, actual;
  std::string error;
  if (!readCaptureFile(expectedPath, expected, error) ||
      !readCaptureFile(actualPath, actual, error)) {
    DiffResult result;
    result.status = 2;
    result.error = error;
    return result;
  }
  return diffCaptures(expected, actual, options);
}

} // namespace anari::velcomp
