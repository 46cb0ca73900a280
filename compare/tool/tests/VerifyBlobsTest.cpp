// velcomp on two directories whose captures name the same blob: a blob that
// is missing on either side is an error, and one with a changed byte is
// found with --verify-blobs.

#include "CliFixtures.h"
#include "RunVelcomp.h"

#include "capture_text/BlobName.h"
#include "capture_text/ValueCodec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using anari::velcomp::cli::runVelcomp;
using velcomp_cli_test::ScratchDir;
namespace fs = std::filesystem;

struct Outcome
{
  int code;
  std::string text; // standard output and standard error
};

// Calls runVelcomp in this process with string streams in place of the console. The error text is
// appended to the output text, so one search covers both.
Outcome velcomp(std::vector<std::string> args)
{
  std::ostringstream out, err;
  const int code = runVelcomp(args, out, err);
  return {code, out.str() + err.str()};
}

class VerifyBlobs : public testing::Test
{
protected:
  void SetUp() override
  {
    // The elements are one byte wide, so the byte count is also the element count. The literal
    // 4096 in the capture text below has to agree with this size.
    const std::string bytes(4096, '\x11');
    const capture_text::TypeInfo *type = capture_text::typeNamed("ANARI_UINT8");
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body.
    ASSERT_TRUE(type);
    const uint32_t code = type ? type->code : 0;
    const uint64_t sizes[1] = {bytes.size()};
    // The name is computed from the type, the size and the bytes, so both sides refer to the blob
    // by the same name.
    m_name = capture_text::blobName(code, sizes, 1, bytes.data(), bytes.size());
    const std::string text = "anari-capture 2\nframe@0 {\n  data ANARI_ARRAY1D "
                             "array1d@0\n}\narray1d@0 {\n  elementType "
                             "ANARI_UINT8\n  dimensions (4096)\n  count 4096\n"
                             "  blob " +
                             m_name + "\n}\n";
    // Both sides start out identical; a test then makes the one difference it is about.
    for (const char *side : {"e", "a"}) {
      m_dir.write(std::string(side) + "/scene.capture", text);
      m_dir.write(std::string(side) + "/blobs/" + m_name + ".bin", bytes);
    }
  }

  std::string dir(const char *side) const
  {
    return (m_dir.path() / side).string();
  }
  fs::path blob(const char *side) const
  {
    return m_dir.path() / side / "blobs" / (m_name + ".bin");
  }

  ScratchDir m_dir{"velcomp_verify_blobs"};
  std::string m_name;
};

TEST_F(VerifyBlobs, DirectoriesWithTheirBlobsMatch)
{
  for (const char *option : {"--ignore-calls", "--verify-blobs"}) {
    const Outcome run = velcomp({option, dir("e"), dir("a")});
    EXPECT_EQ(run.code, 0) << option << "\n" << run.text;
  }
}

TEST_F(VerifyBlobs, AMissingBlobsDirectoryIsAnError)
{
  for (const char *side : {"e", "a"}) {
    ScratchDir kept("velcomp_verify_blobs_kept");
    // The directory is moved aside and put back at the end of the round, so in the second round
    // only the actual side lacks its blob.
    fs::rename(m_dir.path() / side / "blobs", kept.path() / "blobs");
    const Outcome run = velcomp({dir("e"), dir("a")});
    EXPECT_EQ(run.code, 2) << run.text;
    const std::string want = "the blob '" + m_name + "' of the " +
                             (side[0] == 'e' ? "expected" : "actual") +
                             " capture is missing";
    EXPECT_NE(run.text.find(want), std::string::npos) << run.text;
    fs::rename(kept.path() / "blobs", m_dir.path() / side / "blobs");
  }
}

TEST_F(VerifyBlobs, FindsAChangedByte)
{
  {
    // Opening for both input and output keeps the existing contents, where output alone would
    // truncate the file. The inner scope closes it, so the changed byte is written before the tool
    // runs.
    std::fstream file(blob("e"),
                      std::ios::in | std::ios::out | std::ios::binary);
    // One byte at offset 100 goes from 0x11 to 0x12. The file's size and name stay the same, so
    // only reading the contents can reveal it.
    file.seekp(100);
    file.put('\x12');
  }
  // Equal names stand for equal contents unless the blobs are verified.
  EXPECT_EQ(velcomp({dir("e"), dir("a")}).code, 0);
  const Outcome run = velcomp({"--verify-blobs", dir("e"), dir("a")});
  EXPECT_EQ(run.code, 2) << run.text;
  EXPECT_NE(run.text.find("the blob '" + m_name +
                          "' of the expected capture does not hold what its "
                          "name says"),
            std::string::npos)
      << run.text;
  // Two files, as for two directories.
  EXPECT_EQ(velcomp({"--verify-blobs", dir("e") + "/scene.capture",
                     dir("a") + "/scene.capture"})
                .code,
            2);
}

TEST(VerifyBlobsHelp, ListsTheOption)
{
  const Outcome run = velcomp({"--help-all"});
  EXPECT_NE(run.text.find("--verify-blobs"), std::string::npos) << run.text;
}

} // namespace
