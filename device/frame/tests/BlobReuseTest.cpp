// Blobs across renders: an array unchanged since the last render is not read
// again, so an array that did change must never be taken for unchanged. Its
// capture, blob name and blob bytes must follow the change, and the blob
// properties must keep describing the render that took them.

#include "FrameTestSupport.h"

#include <cstring>

namespace capture_testing {
namespace {

struct BlobReuseCase
{
  const char *name;
  bool sharedMemory; // the application's memory rather than helium's
  bool toDirectory;
};

class BlobReuse : public FrameFixture,
                  public ::testing::WithParamInterface<BlobReuseCase>
{
protected:
  static constexpr size_t floats = 100;

  void SetUp() override
  {
    FrameFixture::SetUp();
    if (GetParam().toDirectory)
      setCaptureDir(tempDir);
    for (size_t i = 0; i < floats; ++i)
      applicationMemory[i] = float(i);
    array = keep(anariNewArray1D(
        device, GetParam().sharedMemory ? applicationMemory : nullptr, nullptr,
        nullptr, ANARI_FLOAT32, floats));
    if (!GetParam().sharedMemory)
      writeElement(0, 0.0f, applicationMemory);
    frame = newFrame();
    anariSetParameter(device, frame, "values", ANARI_ARRAY1D, &array);
    anariCommitParameters(device, frame);
  }

  // Maps the array, writes all values (`values`, with element `index` set
  // to `value`), unmaps it.
  void writeElement(size_t index, float value, float *values)
  {
    values[index] = value;
    auto *mapped = static_cast<float *>(anariMapArray(device, array));
    ASSERT_NE(mapped, nullptr);
    if (mapped != values)
      std::memcpy(mapped, values, floats * sizeof(float));
    anariUnmapArray(device, array);
  }

  std::string renderCapture()
  {
    anariRenderFrame(device, frame);
    anariFrameReady(device, frame, ANARI_WAIT);
    return stringProperty(frame, "capture");
  }

  std::string blobBytes(const std::string &name)
  {
    const std::string property = "capture.blob." + name;
    uint64_t size = 0;
    EXPECT_TRUE(anariGetProperty(device, frame, (property + ".size").c_str(),
                                 ANARI_UINT64, &size, sizeof(size),
                                 ANARI_WAIT));
    std::string bytes(size, '\0');
    EXPECT_TRUE(anariGetProperty(device, frame, property.c_str(), ANARI_STRING,
                                 bytes.data(), size, ANARI_WAIT));
    return bytes;
  }

  static std::string bytesOf(const float *values)
  {
    return std::string(reinterpret_cast<const char *>(values),
                       floats * sizeof(float));
  }

  float applicationMemory[floats];
  ANARIArray1D array{nullptr};
  ANARIFrame frame{nullptr};
};

TEST_P(BlobReuse, ArrayWrittenBetweenRendersIsReadAgain)
{
  const std::string first = renderCapture();
  ASSERT_NE(first.find("  max 99\n"), std::string::npos) << first;
  const std::vector<std::string> firstNames = blobNames(frame);
  ASSERT_EQ(firstNames.size(), 1u);
  const std::string firstBytes = bytesOf(applicationMemory);
  EXPECT_EQ(blobBytes(firstNames[0]), firstBytes);

  float changed[floats];
  std::memcpy(changed, applicationMemory, sizeof(changed));
  writeElement(5, 1000.0f,
               GetParam().sharedMemory ? applicationMemory : changed);
  const float *now = GetParam().sharedMemory ? applicationMemory : changed;
  // Until the next render the properties describe the last one.
  EXPECT_EQ(blobBytes(firstNames[0]), firstBytes);

  const std::string second = renderCapture();
  EXPECT_NE(second.find("  max 1000\n"), std::string::npos) << second;
  const std::vector<std::string> secondNames = blobNames(frame);
  ASSERT_EQ(secondNames.size(), 1u);
  EXPECT_NE(secondNames[0], firstNames[0]);
  EXPECT_NE(second.find("  blob " + secondNames[0] + "\n"), std::string::npos);
  EXPECT_EQ(blobBytes(secondNames[0]), bytesOf(now));
  if (GetParam().toDirectory) {
    EXPECT_EQ(readFile(fs::path(tempDir) / "blobs" / (secondNames[0] + ".bin")),
              bytesOf(now));
  }

  // Unchanged now: the same capture again.
  const std::string third = renderCapture();
  EXPECT_EQ(third.substr(third.find("\nframe@0")),
            second.substr(second.find("\nframe@0")));
  EXPECT_EQ(blobBytes(secondNames[0]), bytesOf(now));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlobReuse,
    ::testing::Values(BlobReuseCase{"ManagedInMemory", false, false},
                      BlobReuseCase{"ManagedToDirectory", false, true},
                      BlobReuseCase{"SharedInMemory", true, false},
                      BlobReuseCase{"SharedToDirectory", true, true}),
    [](const ::testing::TestParamInfo<BlobReuseCase> &info) {
      return std::string(info.param.name);
    });

} // namespace
} // namespace capture_testing
