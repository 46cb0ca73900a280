// The frame's properties: the last capture in memory, answered by the text
// rule with short buffers, and the queries that must not be answered.

#include "FrameTestSupport.h"

#include <cstring>

namespace capture_testing {
namespace {

using FrameProperties = FrameFixture;

// An empty string still has its terminating zero, so the size is 1 and not 0. stringProperty
// relies on this: it reads that one byte and pops it, which leaves the empty text compared here.
TEST_F(FrameProperties, BeforeTheFirstRenderCaptureIsEmpty)
{
  ANARIFrame frame = newFrame();
  uint64_t size = 0;
  ASSERT_TRUE(anariGetProperty(device, frame, "capture.size", ANARI_UINT64,
                               &size, sizeof(size), ANARI_WAIT));
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(stringProperty(frame, "capture"), "");
  EXPECT_TRUE(blobNames(frame).empty());
}

TEST_F(FrameProperties, ShortBufferGetsATerminatedPrefix)
{
  ANARIFrame frame = newFrame();
  anariRenderFrame(device, frame);
  const std::string text = stringProperty(frame, "capture");
  // Ten characters or more plus the zero need at least 11 bytes, so the 10-byte query below is
  // sure to cut the text. With a shorter text the prefix checks would prove nothing.
  ASSERT_GT(text.size(), 9u);

  // Two bytes more than the query is told about, so that a write past the given size lands in the
  // '#' filling and not outside the array.
  char buffer[12];
  std::memset(buffer, '#', sizeof(buffer));
  ASSERT_TRUE(anariGetProperty(device, frame, "capture", ANARI_STRING, buffer,
                               10, ANARI_WAIT));
  EXPECT_EQ(std::string(buffer, 9), text.substr(0, 9));
  EXPECT_EQ(buffer[9], '\0');
  EXPECT_EQ(buffer[10], '#'); // nothing beyond the given size

  // Size 0 is answered without touching memory.
  std::memset(buffer, '#', sizeof(buffer));
  EXPECT_TRUE(anariGetProperty(device, frame, "capture", ANARI_STRING, buffer,
                               0, ANARI_WAIT));
  EXPECT_EQ(buffer[0], '#');

  // A longer buffer is zero-filled after the text.
  std::string large(text.size() + 8, '#');
  ASSERT_TRUE(anariGetProperty(device, frame, "capture", ANARI_STRING,
                               large.data(), large.size(), ANARI_WAIT));
  // The first of the eight zeros is the text's own terminator and the other seven are filling, so
  // no '#' may survive.
  EXPECT_EQ(large, text + std::string(8, '\0'));
}

TEST_F(FrameProperties, WithoutDirectoryCaptureAndBlobsAreInMemory)
{
  ANARIFrame frame = newFrameWithBlob(100);
  anariRenderFrame(device, frame);

  const std::string text = stringProperty(frame, "capture");
  const std::vector<std::string> names = blobNames(frame);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(text.find("  blob " + names[0] + "\n"), std::string::npos);
  // SetUp clears the environment variable and this test sets no capture directory, so a render
  // must leave the temporary directory without a single entry.
  EXPECT_EQ(listTree(tempDir), std::set<std::string>{});

  const std::string blob = "capture.blob." + names[0];
  uint64_t size = 0;
  ASSERT_TRUE(anariGetProperty(device, frame, (blob + ".size").c_str(),
                               ANARI_UINT64, &size, sizeof(size), ANARI_WAIT));
  ASSERT_EQ(size, 400u);
  // One float more than the blob's 100, which take 400 bytes. The last keeps its -1 only if the
  // answer ends exactly at the given size.
  std::vector<float> values(101, -1.f);
  ASSERT_TRUE(anariGetProperty(device, frame, blob.c_str(), ANARI_STRING,
                               values.data(), 400, ANARI_WAIT));
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(values[i], float(i));
  EXPECT_EQ(values[100], -1.f);

  // A short buffer gets the first bytes and nothing else.
  std::fill(values.begin(), values.end(), -1.f);
  // Eight bytes hold two floats. The query's type is ANARI_STRING, but a blob gets no terminating
  // zero when it is cut: a zero as the eighth byte would change the 1.0 expected in values[1].
  ASSERT_TRUE(anariGetProperty(device, frame, blob.c_str(), ANARI_STRING,
                               values.data(), 8, ANARI_WAIT));
  EXPECT_EQ(values[0], 0.f);
  EXPECT_EQ(values[1], 1.f);
  EXPECT_EQ(values[2], -1.f);
}

TEST_F(FrameProperties, BlobListHasOneNamePerLine)
{
  ANARIFrame frame = newFrameWithBlob(100);
  anariRenderFrame(device, frame);
  const std::vector<std::string> names = blobNames(frame);
  ASSERT_EQ(names.size(), 1u);
  // The last name ends in a newline too. The loop in blobNames needs it, since it takes a name
  // only when it finds the newline after it.
  EXPECT_EQ(stringProperty(frame, "capture.blobs"), names[0] + "\n");
  EXPECT_EQ(names[0].size(), 16u);
}

TEST_F(FrameProperties, DurationIsZero)
{
  ANARIFrame frame = newFrame();
  anariRenderFrame(device, frame);
  float duration = -1.f;
  ASSERT_TRUE(anariGetProperty(device, frame, "duration", ANARI_FLOAT32,
                               &duration, sizeof(duration), ANARI_WAIT));
  EXPECT_EQ(duration, 0.f);
}

// A property name and a requested type that together must get no answer from a frame.
struct UnansweredCase
{
  const char *name;
  ANARIDataType type;
};

// Stable test names: ctest lists each case by what PrintTo writes.
void PrintTo(const UnansweredCase &c, std::ostream *os)
{
  *os << c.name << "_" << c.type;
}

class UnansweredProperty : public FrameFixture,
                           public ::testing::WithParamInterface<UnansweredCase>
{
};

// The frame has rendered and holds a blob, so a refusal comes from the name or type asked for and
// not from an empty capture. The byte pattern shows a write even if the query then returns false.
TEST_P(UnansweredProperty, LeavesMemoryUntouched)
{
  ANARIFrame frame = newFrameWithBlob(100);
  anariRenderFrame(device, frame);
  unsigned char memory[16];
  std::memset(memory, 0xAB, sizeof(memory));
  EXPECT_FALSE(anariGetProperty(device, frame, GetParam().name, GetParam().type,
                                memory, sizeof(memory), ANARI_WAIT));
  for (unsigned char byte : memory)
    ASSERT_EQ(byte, 0xAB);
}

// The pairs cover known names with a wrong type, even one of equal width (ANARI_INT64 for a 64-bit
// size), blob names that are well formed but absent or empty, and names that merely begin like a
// known one.
INSTANTIATE_TEST_SUITE_P(
    Frame, UnansweredProperty,
    ::testing::Values(
        UnansweredCase{"duration", ANARI_FLOAT64},
        UnansweredCase{"capture", ANARI_UINT64},
        UnansweredCase{"capture.size", ANARI_UINT32},
        UnansweredCase{"capture.size", ANARI_STRING},
        UnansweredCase{"capture.blobs", ANARI_UINT64},
        UnansweredCase{"capture.blobs.size", ANARI_INT64},
        UnansweredCase{"capture.blob.0123456789abcdef", ANARI_STRING},
        UnansweredCase{"capture.blob.0123456789abcdef.size", ANARI_UINT64},
        UnansweredCase{"capture.blob.", ANARI_STRING},
        UnansweredCase{"captureX", ANARI_STRING},
        UnansweredCase{"capture.sizes", ANARI_UINT64},
        UnansweredCase{"color", ANARI_STRING}));

TEST_F(FrameProperties, BlobPropertiesNeedTheirTypes)
{
  ANARIFrame frame = newFrameWithBlob(100);
  anariRenderFrame(device, frame);
  // at() throws on an empty list, so a frame without a blob fails the test here instead of reading
  // past the vector.
  const std::string blob = "capture.blob." + blobNames(frame).at(0);
  // Both refused queries share this variable, so the one check at the end shows that neither wrote
  // to it.
  uint64_t value = 7;
  EXPECT_FALSE(anariGetProperty(device, frame, blob.c_str(), ANARI_UINT64,
                                &value, sizeof(value), ANARI_WAIT));
  EXPECT_FALSE(anariGetProperty(device, frame, (blob + ".size").c_str(),
                                ANARI_STRING, &value, sizeof(value),
                                ANARI_WAIT));
  EXPECT_EQ(value, 7u);
}

// Readiness must be 1 before the first render as well as after it, and without waiting, so an
// application that polls a frame cannot hang on one it never rendered.
TEST_F(FrameProperties, FrameIsAlwaysReady)
{
  ANARIFrame frame = newFrame();
  EXPECT_EQ(anariFrameReady(device, frame, ANARI_NO_WAIT), 1);
  EXPECT_EQ(anariFrameReady(device, frame, ANARI_WAIT), 1);
  anariRenderFrame(device, frame);
  EXPECT_EQ(anariFrameReady(device, frame, ANARI_NO_WAIT), 1);
  EXPECT_EQ(anariFrameReady(device, frame, ANARI_WAIT), 1);
}

} // namespace
} // namespace capture_testing
