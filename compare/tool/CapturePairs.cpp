/*
 * Finds which captures belong together and compares each pair. directoryPairs lists two
 * directories and joins their file names into one sorted list, marking the sides on which each
 * name exists. compareOutcome then runs comparePair on the capture texts and, if asked, compares
 * the pictures beside them and merges that into the same result. File system failures and
 * exceptions from the comparison become messages or error results instead of leaving these
 * functions as exceptions.
 */
#include "CapturePairs.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace anari::velcomp::cli {

namespace {

// With an error_code the query does not throw on a failing path; one that cannot be examined
// counts as no directory.
bool isDirectory(const std::string &path)
{
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool listCaptures(const std::string &dir, std::set<std::string> &names,
                  std::string &error)
{
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // increment(ec) is used because ++ would throw. On an error the iterator becomes the end, so ec
  // has to be looked at again after the loop to tell a failure from a finished listing.
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path &path = it->path();
    std::error_code typeError;
    // A separate error code keeps one odd entry from ending the listing. If its type cannot be
    // found out it stays in the list, and the trouble shows when it is compared.
    if (path.extension() == ".capture" && !it->is_directory(typeError))
      names.insert(path.filename().string());
  }
  if (ec) {
    error = "cannot list the directory '" + dir + "'";
    return false;
  }
  return true;
}

std::string inDirectory(const std::string &dir, const std::string &name)
{
  return (fs::path(dir) / name).string();
}

} // namespace

bool areDirectories(const std::string &expected, const std::string &actual)
{
  return isDirectory(expected) && isDirectory(actual);
}

std::string mixedPaths(const std::string &expected, const std::string &actual)
{
  const bool dirE = isDirectory(expected), dirA = isDirectory(actual);
  if (dirE == dirA)
    return {};
  // A directory is never read as a capture: the other path is the one at
  // fault, missing or of the other kind.
  const std::string &other = dirE ? actual : expected;
  std::error_code ec;
  if (other.empty() || !fs::exists(other, ec))
    return "cannot read '" + other + "'";
  return dirE ? "cannot compare a directory with a file"
              : "cannot compare a file with a directory";
}

bool directoryPairs(const std::string &expectedDir,
                    const std::string &actualDir,
                    std::vector<CapturePair> &pairs, std::string &error)
{
  std::set<std::string> expected, actual;
  if (!listCaptures(expectedDir, expected, error) ||
      !listCaptures(actualDir, actual, error))
    return false;
  // The union holds each name once, in byte order, so the pairs come out in the same order on each
  // run.
  std::set<std::string> all = expected;
  all.insert(actual.begin(), actual.end());
  pairs.clear();
  for (const std::string &name : all) {
    // Both paths are filled in even when one side lacks the file; the two flags tell which may be
    // opened.
    CapturePair pair;
    pair.name = name;
    pair.expectedPath = inDirectory(expectedDir, name);
    pair.actualPath = inDirectory(actualDir, name);
    pair.inExpected = expected.count(name) != 0;
    pair.inActual = actual.count(name) != 0;
    pairs.push_back(std::move(pair));
  }
  return true;
}

std::string fileName(const std::string &path)
{
  const std::string name = fs::path(path).filename().string();
  // A path ending in a separator has an empty file name, so "dir/" is returned whole.
  return name.empty() ? path : name;
}

DiffResult comparePair(const CapturePair &pair, const DiffOptions &options)
{
  if (!pair.inExpected || !pair.inActual) {
    DiffResult result;
    result.status = Outcome::Differ;
    // The difference counts even when maxDifferences is 0 and no note is stored.
    result.total = 1;
    if (options.maxDifferences > 0) {
      result.differences.push_back(
          Difference{pair.name,
                     {},
                     {},
                     !pair.inActual ? "only in the expected directory"
                                    : "only in the actual directory"});
    }
    return result;
  }
  try {
    return diffCaptureFiles(pair.expectedPath, pair.actualPath, options);
  } catch (const std::exception &e) {
    // The library reports bad captures as results; anything thrown is a
    // resource failure (such as memory), still an error and not a crash.
    DiffResult result;
    result.status = Outcome::Error;
    result.errorKind = ErrorKind::ToolLimit;
    result.error = e.what();
    return result;
  }
}

PairOutcome compareOutcome(const CapturePair &pair, const DiffOptions &options,
                           const ImageOptions &images)
{
  PairOutcome outcome{pair, comparePair(pair, options), {}};
  // A capture error is kept as it is; pictures could add nothing to it.
  if (!images.compare || !pair.inExpected || !pair.inActual ||
      outcome.result.status == Outcome::Error)
    return outcome;
  std::string error;
  if (!compareImageFiles(pictureBeside(pair.expectedPath),
                         pictureBeside(pair.actualPath), images, outcome.image,
                         error)) {
    // Starts from a fresh result, dropping differences already found, so that an error does not
    // carry a partial count.
    outcome.result = DiffResult();
    outcome.result.status = Outcome::Error;
    outcome.result.errorKind = ErrorKind::BadCapture;
    outcome.result.error = error;
    return outcome;
  }
  addImageDifference(outcome.image, options.maxDifferences, outcome.result);
  return outcome;
}

} // namespace anari::velcomp::cli
