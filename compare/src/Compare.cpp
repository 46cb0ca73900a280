#include "velcomp/Compare.h"

#include "Alongside.h"
#include "CaptureFileLike.h"
#include "Differ.h"
#include "InvalidCapture.h"
#include "NamedBlobs.h"
#include "capture_text/PrintableText.h"

#include <new>
#include <stdexcept>

namespace anari::velcomp {

namespace {

// Errors quote capture text, which may hold any bytes.
DiffResult errorResult(ErrorKind kind, const std::string &message)
{
  DiffResult result;
  result.status = Outcome::Error;
  result.errorKind = kind;
  result.error = capture_text::printableText(message);
  return result;
}

const char *const kOutOfMemory = "not enough memory to compare the captures";

// One side's model once its text is parsed.
struct Parsed
{
  detail::Model model;
  bool ok{true};
  std::string error;

  void parse(const std::string &text)
  {
    ok = detail::parseCapture(text, model, error);
  }
};

// The parse errors in the order of the sides, or the comparison of the two
// models. actualParsed is null when both captures have one text: equal texts
// parse to equal models, so one model then serves both sides (the engine only
// reads the models and keeps what it learns of each side apart).
DiffResult compareModels(const Capture &expected, const Capture &actual,
                         const Parsed &expectedParsed,
                         const Parsed *actualParsed, const DiffOptions &options,
                         const EngineLimits &limits)
{
  if (!expectedParsed.ok)
    return errorResult(ErrorKind::BadCapture,
                       "the expected capture: " + expectedParsed.error);
  if (actualParsed && !actualParsed->ok)
    return errorResult(ErrorKind::BadCapture,
                       "the actual capture: " + actualParsed->error);

  DiffResult result;
  try {
    const detail::Model &actualModel =
        actualParsed ? actualParsed->model : expectedParsed.model;
    Differ differ(expected, actual, expectedParsed.model, actualModel, options,
                  &result, limits);
    // The blobs both captures name are checked beside the walk, which
    // takes equal blob names as equal contents; an error of the walk comes
    // first. Each side's blobs lie beside its own file, also when one model
    // serves both; the same blobs in the same place are checked once.
    detail::alongside(
        [&] {
          checkNamedBlobs(expected, 0, expectedParsed.model,
                          options.verifyBlobs);
          if (actualParsed || actual.blobDir != expected.blobDir ||
              actual.blobs != expected.blobs)
            checkNamedBlobs(actual, 1, actualModel, options.verifyBlobs);
        },
        [&] { differ.compareAll(); });
  } catch (const InvalidCapture &invalid) {
    return errorResult(invalid.kind(), invalid.message());
  }
  result.status = result.total > 0 ? Outcome::Differ : Outcome::Match;
  return result;
}

// Memory runs out on huge inputs; that is an error result too, never an
// exception out of the library.
template <typename Compare> DiffResult guarded(Compare &&compare)
{
  try {
    return compare();
  } catch (const std::bad_alloc &) {
    return errorResult(ErrorKind::ToolLimit, kOutOfMemory);
  } catch (const std::length_error &) {
    return errorResult(ErrorKind::ToolLimit, kOutOfMemory);
  }
}

} // namespace

DiffResult diffCapturesWithLimits(const Capture &expected,
                                  const Capture &actual,
                                  const DiffOptions &options,
                                  const EngineLimits &limits)
{
  return guarded([&] {
    const bool same = expected.text == actual.text;
    Parsed expectedParsed, actualParsed;
    // The two texts are parsed at once.
    detail::alongside(
        [&] {
          if (!same)
            actualParsed.parse(actual.text);
        },
        [&] { expectedParsed.parse(expected.text); });
    return compareModels(expected, actual, expectedParsed,
                         same ? nullptr : &actualParsed, options, limits);
  });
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
  return guarded([&] {
    Capture expected, actual;
    std::string error;
    ErrorKind kind;
    if (!detail::readCaptureFile(expectedPath, expected, error, kind,
                                 options.maxCaptureBytes))
      return errorResult(kind, error);
    // While the expected text is parsed, the actual file is read against it
    // and, unless it is the same text, parsed too.
    bool read = false, same = false;
    std::string readError;
    ErrorKind readKind;
    Parsed expectedParsed, actualParsed;
    detail::alongside(
        [&] {
          read = detail::readCaptureFileLike(actualPath, expected.text, actual,
                                             same, readError, readKind,
                                             options.maxCaptureBytes);
          if (read && !same)
            actualParsed.parse(actual.text);
        },
        [&] { expectedParsed.parse(expected.text); });
    if (!read)
      return errorResult(readKind, readError);
    return compareModels(expected, actual, expectedParsed,
                         same ? nullptr : &actualParsed, options,
                         EngineLimits{});
  });
}

} // namespace anari::velcomp
