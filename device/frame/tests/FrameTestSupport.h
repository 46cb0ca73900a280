#pragma once

// Shared helpers of the frame tests: a device loaded through the front end,
// a fresh temporary directory per test and readers for files and properties.

#include "CaptureFixture.h"
#include "ScratchDir.h"

#include <anari/anari.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace capture_testing {

namespace fs = std::filesystem;

class FrameFixture : public CaptureFixture
{
protected:
  void SetUp() override
  {
    // The environment must not choose a directory unless a test says so.
    unsetenv("ANARI_CAPTURE_DIR");
    CaptureFixture::SetUp();
    scratch = std::make_unique<ScratchDir>("capture-frame");
    tempDir = scratch->path();
  }

  void TearDown() override
  {
    for (ANARIObject o : created)
      anariRelease(device, o);
    created.clear();
    CaptureFixture::TearDown();
    unsetenv("ANARI_CAPTURE_DIR");
    scratch.reset();
  }

  template <typename T> T keep(T object)
  {
    created.push_back(object);
    return object;
  }

  void setCaptureDir(const std::string &dir)
  {
    anariSetParameter(device, device, "captureDir", ANARI_STRING, dir.c_str());
    anariCommitParameters(device, device);
  }

  ANARIFrame newFrame(uint32_t width = 0, uint32_t height = 0)
  {
    ANARIFrame frame = keep(anariNewFrame(device));
    if (width != 0 || height != 0) {
      const uint32_t size[2] = {width, height};
      anariSetParameter(device, frame, "size", ANARI_UINT32_VEC2, size);
    }
    anariCommitParameters(device, frame);
    return frame;
  }

  // A float array over the inline limit, so that the capture has a blob.
  ANARIFrame newFrameWithBlob(size_t floats = 100)
  {
    ANARIArray1D array = anariNewArray1D(device, nullptr, nullptr, nullptr,
                                         ANARI_FLOAT32, floats);
    auto *data = static_cast<float *>(anariMapArray(device, array));
    for (size_t i = 0; i < floats; ++i)
      data[i] = float(i);
    anariUnmapArray(device, array);
    ANARIFrame frame = newFrame();
    anariSetParameter(device, frame, "values", ANARI_ARRAY1D, &array);
    anariCommitParameters(device, frame);
    anariRelease(device, array);
    return frame;
  }

  std::string stringProperty(ANARIObject object, const std::string &name)
  {
    uint64_t size = 0;
    EXPECT_TRUE(anariGetProperty(device, object, (name + ".size").c_str(),
                                 ANARI_UINT64, &size, sizeof(size),
                                 ANARI_WAIT));
    std::string text(size, '\0');
    EXPECT_TRUE(anariGetProperty(device, object, name.c_str(), ANARI_STRING,
                                 text.data(), size, ANARI_WAIT));
    if (!text.empty())
      text.pop_back(); // the terminating zero
    return text;
  }

  std::vector<std::string> blobNames(ANARIFrame frame)
  {
    std::vector<std::string> names;
    const std::string text = stringProperty(frame, "capture.blobs");
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      names.push_back(text.substr(start, end - start));
    return names;
  }

  std::vector<StatusMessage> errors() const
  {
    return messagesUpTo(ANARI_SEVERITY_ERROR);
  }

  std::unique_ptr<ScratchDir> scratch;
  std::string tempDir;
  std::vector<ANARIObject> created;
};

// Names of the entries of a directory, recursively, relative to it.
inline std::set<std::string> listTree(const fs::path &dir)
{
  std::set<std::string> names;
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir, error), end; it != end;
       it.increment(error))
    names.insert(fs::relative(it->path(), dir).string());
  return names;
}

} // namespace capture_testing
