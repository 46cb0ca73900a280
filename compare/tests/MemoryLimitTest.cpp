// Comparisons under a bounded address space: blobs of any size compare in
// bounded memory, and running out of memory is an error result, never an
// exception out of the library. Each case runs in a child process whose
// address space is limited a little above what it already uses.

#include "AddressSpaceLimit.h"
#include "CaptureFixtures.h"
#include "ScratchDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velcomp_test;

// Runs compare in a child limited to its current size plus headroom and
// exits with the result's status, so that an escaping exception shows as
// an abnormal end.
void exitWithStatusUnderLimit(uint64_t headroom,
                              const std::function<DiffResult()> &compare,
                              const std::string &error)
{
  capture_testing::limitAddressSpace(headroom);
  const DiffResult result = compare();
  std::_Exit(result.error == error ? exitStatus(result.status) : 100);
}

class MemoryLimit : public testing::Test
{
protected:
  void SetUp() override
  {
    if (!capture_testing::canLimitAddressSpace())
      GTEST_SKIP() << "needs /proc and an address space without sanitizer";
    fs::create_directories(dir / "blobs");
  }
  // A sparse file of the given size: it takes no disk space.
  void sparseFile(const fs::path &path, uint64_t size)
  {
    std::ofstream out(path, std::ios::binary);
    out.close();
    fs::resize_file(path, size);
  }

  std::string write(const std::string &name, const std::string &blocks)
  {
    const fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << captureText(blocks);
    return path.string();
  }

  capture_testing::ScratchDir scratch{"velcomp-memory"};
  fs::path dir = scratch.path();
};

std::string floatBlobArray(uint64_t count, const std::string &blob)
{
  return "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
         "array1d@0 {\n  elementType ANARI_FLOAT32\n  dimensions (" +
         std::to_string(count) + ")\n  count " + std::to_string(count) +
         "\n  blob " + blob + "\n}\n";
}

TEST_F(MemoryLimit, BlobsLargerThanTheMemoryCompare)
{
  const uint64_t bytes = uint64_t(512) << 20;
  sparseFile(dir / "blobs" / "00000000000000a1.bin", bytes);
  sparseFile(dir / "blobs" / "00000000000000b2.bin", bytes);
  const std::string e =
      write("e.capture", floatBlobArray(bytes / 4, "00000000000000a1"));
  const std::string a =
      write("a.capture", floatBlobArray(bytes / 4, "00000000000000b2"));
  EXPECT_EXIT(exitWithStatusUnderLimit(
                  uint64_t(128) << 20,
                  [&] { return anari::velcomp::diffCaptureFiles(e, a, {}); },
                  ""),
              testing::ExitedWithCode(0), "");
}

TEST_F(MemoryLimit, ACaptureLargerThanTheMemoryIsAnError)
{
  const fs::path big = dir / "big.capture";
  sparseFile(big, uint64_t(1) << 30);
  const std::string small =
      write("small.capture", floatBlobArray(0, "00000000000000a1"));
  EXPECT_EXIT(exitWithStatusUnderLimit(
                  uint64_t(128) << 20,
                  [&] {
                    return anari::velcomp::diffCaptureFiles(small, big.string(),
                                                            {});
                  },
                  "cannot read '" + big.string() + "': not enough memory"),
              testing::ExitedWithCode(2), "");
}

TEST_F(MemoryLimit, RunningOutWhileParsingIsAnError)
{
  std::string blocks = "frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
                       "array1d@0 {\n  elementType ANARI_INT32\n"
                       "  dimensions (8000000)\n  data [\n";
  blocks.reserve(blocks.size() + 8000000 * 4 + 16);
  for (int i = 0; i < 8000000; ++i)
    blocks += "  1\n";
  blocks += "  ]\n}\n";
  const Capture capture = inMemory(blocks);
  blocks.clear();
  blocks.shrink_to_fit();
  EXPECT_EXIT(
      exitWithStatusUnderLimit(
          uint64_t(16) << 20,
          [&] { return anari::velcomp::diffCaptures(capture, capture, {}); },
          "the expected capture: not enough memory to read the capture"),
      testing::ExitedWithCode(2), "");
}

} // namespace
