// Blob files under a bounded address space: the replay and the emitter check
// a blob's size and name before they keep any of it, and the emitter copies
// blobs larger than the memory left. Each case runs in a child process whose
// address space is limited a little above what it already uses.

#include "AddressSpaceLimit.h"
#include "RunReplay.h"
#include "ScratchDir.h"
#include "capture_text/BlobName.h"

#include <anari/anari.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kHeadroom = uint64_t(64) << 20;

class BlobMemory : public testing::Test
{
protected:
  void SetUp() override
  {
    if (!capture_testing::canLimitAddressSpace())
      GTEST_SKIP() << "needs /proc and an address space without sanitizer";
    fs::create_directories(dir / "in" / "blobs");
  }
  // A capture of one array of `bytes` zero bytes in a sparse blob file (it
  // takes no disk space) named `name`, or by its content when name is empty.
  std::string sparseBlobCapture(uint64_t bytes, std::string name = {})
  {
    const uint64_t sizes[1] = {bytes};
    if (name.empty()) {
      capture_text::BlobNameHash hash(ANARI_UINT8, sizes, 1);
      const std::vector<uint8_t> zeros(size_t(1) << 20);
      for (uint64_t done = 0; done < bytes; done += zeros.size())
        hash.add(zeros.data(), std::min<uint64_t>(zeros.size(), bytes - done));
      name = hash.name();
    }
    const fs::path blob = dir / "in" / "blobs" / (name + ".bin");
    std::ofstream(blob, std::ios::binary).close();
    fs::resize_file(blob, bytes);
    const fs::path capture = dir / "in" / "c.capture";
    std::ofstream(capture, std::ios::binary)
        << "anari-capture 2\n\nframe@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
           "\narray1d@0 {\n  elementType ANARI_UINT8\n  dimensions ("
        << bytes << ")\n  count " << bytes << "\n  min 0\n  max 0\n  blob "
        << name << "\n}\n";
    return capture.string();
  }

  capture_testing::ScratchDir scratch{"capture-replay-memory"};
  fs::path dir = scratch.path();
};

// Runs capture-replay in this (child) process under the limit and exits
// with its status, or 100 when its messages lack `message`.
void exitWithReplayStatus(const std::vector<std::string> &args,
                          const std::string &message)
{
  capture_testing::limitAddressSpace(kHeadroom);
  std::ostringstream out, err;
  const int status = capture_replay::runReplayTool(args, out, err);
  std::_Exit(err.str().find(message) != std::string::npos ? status : 100);
}

TEST_F(BlobMemory, ABlobWithAWrongNameIsRefusedWithoutBeingKept)
{
  const std::string capture =
      sparseBlobCapture(uint64_t(256) << 20, "00000000000000a1");
  const std::string refusal = "does not match its name";
  EXPECT_EXIT(exitWithReplayStatus({"--library", "capture", capture}, refusal),
              testing::ExitedWithCode(2), "");
  EXPECT_EXIT(exitWithReplayStatus(
                  {"--emit-c", (dir / "out").string(), capture}, refusal),
              testing::ExitedWithCode(2), "");
}

TEST_F(BlobMemory, EmittingCopiesABlobLargerThanTheMemoryLeft)
{
  const uint64_t bytes = uint64_t(128) << 20;
  const std::string capture = sparseBlobCapture(bytes);
  EXPECT_EXIT(
      exitWithReplayStatus({"--emit-c", (dir / "out").string(), capture}, ""),
      testing::ExitedWithCode(0), "");
  for (const auto &entry : fs::directory_iterator(dir / "in" / "blobs")) {
    const fs::path copy = dir / "out" / "blobs" / entry.path().filename();
    EXPECT_EQ(fs::file_size(copy), bytes);
  }
}

} // namespace
