// The frame's capture files: the capture text under a numbered name and the
// blob files that the directory does not hold yet.

#include "frame/Frame.h"

#include "frame/AtomicFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace capture_device {

namespace fs = std::filesystem;

namespace {

std::string captureDirectory(const std::string &captureDir)
{
  if (!captureDir.empty())
    return captureDir;
  const char *fromEnvironment = std::getenv("ANARI_CAPTURE_DIR");
  return fromEnvironment ? fromEnvironment : "";
}

} // namespace

void Frame::writeCaptureFiles(const std::string &captureDir)
{
  const std::string directory = captureDirectory(captureDir);
  if (directory.empty())
    return; // the capture stays available through the properties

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
    return;

  char name[64];
  std::snprintf(name, sizeof(name), "frame%04u_render%04u.capture", frameIndex,
                renderIndex);
  writeFileBytes((fs::path(directory) / name).string(), captureText.data(),
                 captureText.size());

  if (blobs.empty())
    return;
  const fs::path blobDirectory = fs::path(directory) / "blobs";
  fs::create_directories(blobDirectory, error);
  if (failed())
    return;

  for (const auto &[blobName, bytes] : blobs) {
    const fs::path path = blobDirectory / (blobName + ".bin");
    // Anything at the path, even a dangling link, is left untouched: blob
    // names are content hashes, so an existing file holds the same bytes.
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) {
      error.clear(); // not found is reported as an error too
      writeFileBytes(path.string(), bytes.data(), bytes.size());
    } else if (failed()) {
      return;
    }
  }
}

bool Frame::writeFileBytes(const std::string &path, const void *bytes,
                           size_t count)
{
  if (writeFileAtomically(path, bytes, count))
    return true;
  report(ANARI_SEVERITY_ERROR, "cannot write '" + path + "'");
  return false;
}

} // namespace capture_device
