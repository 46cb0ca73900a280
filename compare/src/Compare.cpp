#include "velcomp/Compare.h"

#include "CaptureFileLike.h"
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

// sameText: the two captures have one text, given in expected.text. Equal
// texts parse to equal models, so one model then serves both sides: the
// engine only reads the models and keeps what it learns of each side apart.
DiffResult compareParsed(const Capture &expected, const Capture &actual,
                         bool sameText, const DiffOptions &options,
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
  if (!sameText && !detail::parseCapture(actual.text, actualModel, error)) {
    result.status = 2;
    result.error = "the actual capture: " + error;
    return result;
  }

  try {
    Differ differ(expected, actual, expectedModel,
                  sameText ? expectedModel : actualModel, options, &result,
                  limits);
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

// Memory runs out on huge inputs; that is an error result too, never an
// exception out of the library.
DiffResult compareGuarded(const Capture &expected, const Capture &actual,
                          bool sameText, const DiffOptions &options,
                          const EngineLimits &limits)
{
  try {
    return compareParsed(expected, actual, sameText, options, limits);
  } catch (const std::bad_alloc &) {
    return errorResult(kOutOfMemory);
  } catch (const std::length_error &) {
    return errorResult(kOutOfMemory);
  }
}

} // namespace

DiffResult diffCapturesWithLimits(const Capture &expected,
                                  const Capture &actual,
                                  const DiffOptions &options,
                                  const EngineLimits &limits)
{
  return compareGuarded(expected, actual, expected.text == actual.text, options,
                        limits);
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
    bool same = false;
    if (!readCaptureFile(expectedPath, expected, error) ||
        !detail::readCaptureFileLike(actualPath, expected.text, actual, same,
                                     error))
      return errorResult(error);
    return compareGuarded(expected, actual, same, options, EngineLimits{});
  } catch (const std::bad_alloc &) {
    return errorResult(kOutOfMemory);
  } catch (const std::length_error &) {
    return errorResult(kOutOfMemory);
  }
}

} // namespace anari::velcomp
