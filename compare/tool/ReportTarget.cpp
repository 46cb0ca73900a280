#include "ReportTarget.h"

#include "ImageCompare.h"

#include <velcomp/Capture.h>

#include <filesystem>
#include <set>
#include <system_error>

#include <sys/stat.h>

namespace anari::velcomp::cli {

namespace {

using FileId = std::pair<dev_t, ino_t>;

// The identity of the file a path names, after following its links; false
// when there is none.
bool identify(const std::string &path, FileId &id)
{
  struct stat info;
  if (path.empty() || ::stat(path.c_str(), &info) != 0)
    return false;
  id = {info.st_dev, info.st_ino};
  return true;
}

// The identity of the directory that holds the file path names, its links
// followed.
bool identifyParent(const std::string &path, FileId &id)
{
  std::error_code error;
  const std::filesystem::path resolved =
      std::filesystem::canonical(path, error);
  return !error && identify(resolved.parent_path().string(), id);
}

} // namespace

std::string refusedReportFile(const std::string &path,
                              const std::vector<CapturePair> &pairs,
                              bool pictures)
{
  FileId target;
  if (!identify(path, target))
    return {}; // a new file: nothing is read from it
  std::set<std::string> blobDirs;
  for (const CapturePair &pair : pairs) {
    for (const auto &[present, capture] :
         {std::pair(pair.inExpected, &pair.expectedPath),
          std::pair(pair.inActual, &pair.actualPath)}) {
      FileId id;
      if (!present)
        continue;
      if (identify(*capture, id) && id == target)
        return "it is a capture being compared";
      if (pictures && identify(pictureBeside(*capture), id) && id == target)
        return "it is a picture being compared";
      blobDirs.insert(blobDirBeside(*capture));
    }
  }
  FileId parent;
  if (identifyParent(path, parent)) {
    for (const std::string &dir : blobDirs) {
      FileId id;
      if (identify(dir, id) && id == parent)
        return "it is in the blob directory of a compared capture";
    }
  }
  if (isCaptureFile(path))
    return "it is a capture file";
  return {};
}

} // namespace anari::velcomp::cli
