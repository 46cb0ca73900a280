#include "velcomp/Compare.h"

#include "Differ.h"
#include "InvalidCapture.h"

#include <new>
#include <stdexcept>

namespace anari::velcomp {

namespace {

DiffResult errorResult(const std::string &message)
{
  DiffResult result;
  result.status = 2;
  result.error = message;
  return result;
}

const char *const kOutOfMemory = "not enough memory to compare the captures";

DiffResult compareParsed(const Capture &expected, const Capture &actual,
                         const DiffOptions &options, const EngineLimits &limits)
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

} // namespace

DiffResult diffCapturesWithLimits(const Capture &expected,
                                  const Capture &actual,
                                  const DiffOptions &options,
                                  const EngineLimits &limits)
{
  // Memory runs out on huge inputs; that is an error result too, never an
  // exception out of the library.
  try {
    return compareParsed(expected, actual, options, limits);
  } catch (const std::bad_alloc &) {
    return errorResult(kOutOfMemory);
  } catch (const std::length_error &) {
    return errorResult(kOutOfMemory);
  }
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
  try {
    Capture expected, actual;
    std::string error;
    if (!readCaptureFile(expectedPath, expected, error) ||
        !readCaptureFile(actualPath, actual, error))
      return errorResult(error);
    return diffCaptures(expected, actual, options);
  } catch (const std::bad_alloc &) {
    return errorResult(kOutOfMemory);
  } catch (const std::length_error &) {
    return errorResult(kOutOfMemory);
  }
}

} // namespace anari::velcomp
