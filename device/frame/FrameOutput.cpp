// The frame's capture files: the capture text under a numbered name and the
// blob files that the directory does not hold yet.

#include "frame/Frame.h"

#include "core/CaptureState.h"
#include "frame/AtomicFile.h"
#include "frame/CaptureFileOwners.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

namespace capture_device {

namespace fs = std::filesystem;

namespace {

// True the first time this process writes into directory: leftovers of
// killed writers are looked for once, not at every render.
bool firstWriteInto(const std::string &directory)
{
  static std::mutex mutex;
  static std::set<std::string> seen;
  std::lock_guard<std::mutex> lock(mutex);
  return seen.insert(directory).second;
}

} // namespace

std::string Frame::captureDirectory(const std::string &captureDir)
{
  if (!captureDir.empty())
    return captureDir;
  const char *fromEnvironment = std::getenv("ANARI_CAPTURE_DIR");
  return fromEnvironment ? fromEnvironment : "";
}

std::string Frame::blobDirectory(const std::string &directory)
{
  return (fs::path(directory) / "blobs").string();
}

bool Frame::writeCaptureFiles(const std::string &captureDir,
                              const std::map<std::string, BlobBytes> &newBlobs,
                              bool withImage)
{
  const std::string directory = captureDirectory(captureDir);
  if (directory.empty()) {
    // The capture stays available through the properties; an application
    // that expected files learns why there are none, once per device.
    if (!captureState().toldCapturesStayInMemory.exchange(true))
      report(ANARI_SEVERITY_INFO,
             "captures are kept in memory only: set the device parameter "
             "\"captureDir\" or the environment variable ANARI_CAPTURE_DIR "
             "to write them to files");
    return true;
  }

  std::error_code error;
  auto failed = [&]() {
    if (!error)
      return false;
    report(ANARI_SEVERITY_ERROR,
           "cannot write captures to '" + directory + "': " + error.message());
    return true;
  };

  fs::create_directories(directory, error);
  if (failed())
    return false;
  const fs::path blobDir = blobDirectory(directory);
  if (firstWriteInto(directory)) {
    removeStaleTemporaries(directory);
    removeStaleTemporaries(blobDir.string());
  }

  // The name is one file name of the directory, whatever the frame's name.
  const std::string capturePath =
      (fs::path(directory) / captureFileName()).string();

  // The blobs go first and the capture last, so that a capture under its
  // final name always finds its blobs; a capture whose blob is missing is
  // not written at all.
  std::string missingBlob;
  if (!newBlobs.empty()) {
    fs::create_directories(blobDir, error);
    if (failed())
      return false;
  }
  for (const auto &[blobName, bytes] : newBlobs) {
    const fs::path path = blobDir / (blobName + ".bin");
    // Anything at the path, even a dangling link, is left untouched: blob
    // names are content hashes, so an existing file holds the same bytes.
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
      error.clear(); // not found is reported as an error too
      // The draft the writer made while hashing, else the bytes.
      const bool placed = bytes.file && bytes.file->place(path.string()) == 0;
      if (placed || writeFileBytes(path.string(), bytes.data, bytes.size))
        blobs[blobName].path = path.string();
      else if (missingBlob.empty())
        missingBlob = path.string();
    } else if (failed()) {
      return false;
    } else if (status.type() == fs::file_type::regular) {
      // A draft of it is dropped with the result. The properties read a blob
      // from its file only when it is one.
      blobs[blobName].path = path.string();
    }
  }
  if (!missingBlob.empty()) {
    report(ANARI_SEVERITY_ERROR, "cannot write '" + capturePath +
                                     "': its blob '" + missingBlob +
                                     "' could not be written");
    return false;
  }
  // The picture goes before its capture too. Without one, a picture left
  // under that name by an earlier run must not pass for this capture's.
  if (withImage) {
    const std::string suffix = ".capture";
    const std::string imagePath =
        capturePath.substr(0, capturePath.size() - suffix.size()) + ".png";
    if (!captureImage.empty()) {
      if (!writeFileBytes(imagePath, captureImage.data(),
                          captureImage.size())) {
        report(ANARI_SEVERITY_ERROR, "cannot write '" + capturePath +
                                         "': its image '" + imagePath +
                                         "' could not be written");
        return false;
      }
    } else if (fs::symlink_status(imagePath, error).type() ==
               fs::file_type::regular) {
      fs::remove(imagePath, error);
      if (failed())
        return false;
    }
    error.clear();
  }
  if (!writeFileBytes(capturePath, captureText.data(), captureText.size()))
    return false;
  if (replacedAnotherDevicesCapture(capturePath, captureState().serial))
    report(ANARI_SEVERITY_WARNING,
           "'" + capturePath +
               "' replaced a capture that another device of this process "
               "wrote; give each device a capture directory of its own");
  return true;
}

bool Frame::writeFileBytes(const std::string &path, const void *bytes,
                           size_t count)
{
  const int error = writeFileAtomically(path, bytes, count);
  if (error == 0)
    return true;
  report(ANARI_SEVERITY_ERROR, "cannot write '" + path + "': " +
                                   std::generic_category().message(error));
  return false;
}

} // namespace capture_device
