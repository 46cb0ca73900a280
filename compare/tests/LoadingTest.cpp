/*
 * Checks how captures are loaded from disk, alone through readCaptureFile and in pairs through
 * diffCaptureFiles. The tests put files, blobs and pipes into the fixture's scratch directory
 * m_dir, mostly from the one text kCapture, then look at the capture, the error text or the result
 * that comes back. A successful read fills the text and the blob directory, while a refused one
 * must say why and leave the caller's capture as it was. Pipes need a second thread, since opening
 * either end waits for the other.
 */
#include "CaptureFixtures.h"
#include "ScratchFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace velcomp_test;
namespace fs = std::filesystem;

// The lines end in carriage return and newline, so a read that translated line ends would change
// the text. Two ANARI_INT32 elements of 4 bytes make the blob's size 8 bytes.
const std::string kCapture =
    "anari-capture 2\r\nframe@0 {\r\n  data ANARI_ARRAY1D "
    "array1d@0\r\n}\r\narray1d@0 {\r\n  elementType "
    "ANARI_INT32\r\n  dimensions (2)\r\n  count 2\r\n"
    "  blob 00000000000000a1\r\n}\r\n";

using CaptureFiles = ScratchFiles;

TEST_F(CaptureFiles, ReadsBytesAndPlacesBlobsBeside)
{
  const std::string path = write("captures/a.capture", kCapture);
  Capture capture;
  // This stale entry must be gone after the read, which shows that loading replaces the capture's
  // blobs instead of adding to them.
  capture.blobs["x"] = {1};
  std::string error = "untouched";
  ASSERT_TRUE(anari::velcomp::readCaptureFile(path, capture, error));
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(capture.text, kCapture); // carriage returns kept
  EXPECT_TRUE(capture.blobs.empty());
  EXPECT_EQ(capture.blobDir, (m_dir / "captures" / "blobs").string());
}

TEST_F(CaptureFiles, BareFileNameLooksInBlobsOfTheCurrentDirectory)
{
  write("captures/a.capture", kCapture);
  const int32_t values[2] = {4, 5};
  // An ofstream creates no directories, so captures/blobs has to exist by now.
  std::ofstream(m_dir / "captures/blobs/00000000000000a1.bin", std::ios::binary)
      .write(reinterpret_cast<const char *>(values), sizeof(values));
  const fs::path previous = fs::current_path();
  fs::current_path(m_dir / "captures");
  Capture capture;
  std::string error;
  const bool read =
      anari::velcomp::readCaptureFile("a.capture", capture, error);
  // Only the 16-digit blob name changes. The names have to differ, because two sides naming the
  // same blob match without a look at its bytes.
  std::string other = kCapture;
  other.replace(other.find("00000000000000a1"), 16, "00000000000000b2");
  write("captures/b.capture", other);
  // Half of the 8 bytes, so just the first value is written. The expected error quotes this size
  // of 4, which can only be known if the file was found.
  std::ofstream(m_dir / "captures/blobs/00000000000000b2.bin", std::ios::binary)
      .write(reinterpret_cast<const char *>(values), sizeof(values) / 2);
  const DiffResult result =
      anari::velcomp::diffCaptureFiles("a.capture", "b.capture", {});
  // The working directory belongs to the whole process, so it is put back before anything is
  // checked; the outcomes wait in read and result.
  fs::current_path(previous);

  EXPECT_TRUE(read);
  EXPECT_EQ(capture.blobDir, "blobs");
  // Both blobs were found relative to the current directory.
  EXPECT_EQ(result.error, "the blob '00000000000000b2' of the actual capture "
                          "has 4 bytes, not the 8 its array needs");
}

TEST_F(CaptureFiles, UnreadablePathLeavesTheCaptureAlone)
{
  // The capture starts with content of its own, so a failed read that cleared or half filled it
  // would show. It is shared by all the paths below.
  Capture capture = inMemory("frame@0 {\n}\n");
  capture.blobDir = "kept";
  const Capture before = capture;
  // A device file is refused like a directory: /dev/null would read as an
  // empty capture, /dev/zero without end.
  const std::vector<std::string> paths{(m_dir / "missing.capture").string(),
                                       std::string(), m_dir.string(),
                                       "/dev/null"};
  for (const std::string &path : paths) {
    std::string error;
    EXPECT_FALSE(anari::velcomp::readCaptureFile(path, capture, error));
    EXPECT_EQ(error, "cannot read '" + path + "'");
    EXPECT_EQ(capture.text, before.text);
    EXPECT_EQ(capture.blobDir, "kept");
  }
}

TEST_F(CaptureFiles, PipeIsReadToItsEnd)
{
  // A shell's process substitution hands over a pipe.
  const std::string fifo = (m_dir / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for writing blocks until a reader opens it, so writing on the test's own thread
  // would never get as far as the read.
  std::thread writer(
      [&] { std::ofstream(fifo, std::ios::binary) << kCapture; });
  Capture capture;
  std::string error;
  const bool read = anari::velcomp::readCaptureFile(fifo, capture, error);
  // The join comes before the ASSERT, which returns from the test on failure: destroying a thread
  // that is still joinable ends the process.
  writer.join();
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(capture.text, kCapture);
}

// Hands text to a reader through a new pipe at path, as a shell's process
// substitution does; a reader that stops early ends the writing.
class PipeWriter
{
public:
  PipeWriter(const std::string &path, const std::string &text)
  {
    // Writing to a pipe whose reader has closed raises SIGPIPE, which by default kills the
    // process. Ignored, it becomes a failed write that ends the stream's output. The setting is
    // process-wide and is not restored.
    std::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Path and text are captured by copy, since the thread outlives the constructor's arguments.
    m_thread = std::thread(
        [path, text] { std::ofstream(path, std::ios::binary) << text; });
  }
  // Waits for the writing to end, so a reader must have opened the pipe by then or this blocks
  // forever.
  ~PipeWriter() { m_thread.join(); }

private:
  std::thread m_thread;
};

std::string sizeLimitError(const std::string &path, uint64_t limit)
{
  return "limit of this tool: the capture '" + path + "' is larger than " +
         std::to_string(limit) + " bytes";
}

// A pipe that gives more than the limit (as /dev/zero would, without end)
// and a file larger than it are refused, before their bytes take memory; a
// text of exactly the limit is read.
TEST_F(CaptureFiles, ReadingStopsAtTheCaptureSizeLimit)
{
  // The limit is inclusive: a text of exactly this many bytes is read, and one more byte is
  // refused.
  const uint64_t limit = kCapture.size();
  const struct
  {
    const char *name;
    std::string text;
    bool pipe;
    bool read;
  } cases[] = {
      {"file at the limit", kCapture, false, true},
      {"pipe at the limit", kCapture, true, true},
      {"file one byte over", kCapture + "x", false, false},
      {"pipe giving far more", kCapture + std::string(size_t(8) << 20, '\0'),
       true, false},
  };
  int n = 0;
  for (const auto &c : cases) {
    // Each case gets a fresh name, c0 to c3, because mkfifo fails on a path that exists.
    const std::string path = (m_dir / ("c" + std::to_string(n++))).string();
    // Declared inside the loop, so the writer is joined at the end of each case, after the read.
    std::unique_ptr<PipeWriter> writer;
    if (c.pipe)
      writer = std::make_unique<PipeWriter>(path, c.text);
    else
      write(fs::path(path).filename().string(), c.text);
    Capture capture;
    std::string error;
    EXPECT_EQ(anari::velcomp::readCaptureFile(path, capture, error, limit),
              c.read)
        << c.name;
    EXPECT_EQ(error, c.read ? "" : sizeLimitError(path, limit)) << c.name;
    EXPECT_EQ(capture.text, c.read ? c.text : "") << c.name;
  }
}

// The comparison holds both sides to DiffOptions::maxCaptureBytes, the side
// read against the other's text too.
TEST_F(CaptureFiles, ComparisonEndsAtTheCaptureSizeLimit)
{
  DiffOptions options;
  options.maxCaptureBytes = kCapture.size();
  const std::string good = write("a.capture", kCapture);
  std::filesystem::create_directories(m_dir / "blobs");
  write("blobs/00000000000000a1.bin", std::string(8, 0));
  const std::string large = write("large.capture", kCapture + "\n");
  DiffResult result = anari::velcomp::diffCaptureFiles(large, good, options);
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::ToolLimit);
  EXPECT_EQ(result.error, sizeLimitError(large, options.maxCaptureBytes));
  const std::string pipe = (m_dir / "pipe").string();
  {
    // The pipe is the actual side here, where the file over the limit was the expected one. The
    // block ends the writer's life before the result is checked.
    PipeWriter writer(pipe, kCapture + std::string(size_t(4) << 20, '\n'));
    result = anari::velcomp::diffCaptureFiles(good, pipe, options);
  }
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::ToolLimit);
  EXPECT_EQ(result.error, sizeLimitError(pipe, options.maxCaptureBytes));
  result = anari::velcomp::diffCaptureFiles(good, good, options);
  EXPECT_EQ(result.status, Outcome::Match) << result.error;
}

TEST_F(CaptureFiles, DiffReportsTheFirstUnreadableFile)
{
  const std::string good = write("captures/a.capture", kCapture);
  const std::string missingA = (m_dir / "nope-a").string();
  const std::string missingB = (m_dir / "nope-b").string();
  // Both files are missing, but the error names only the expected one, which is reported first.
  DiffResult result = anari::velcomp::diffCaptureFiles(missingA, missingB, {});
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::BadCapture);
  EXPECT_EQ(result.error, "cannot read '" + missingA + "'");
  result = anari::velcomp::diffCaptureFiles(good, missingB, {});
  EXPECT_EQ(result.errorKind, anari::velcomp::ErrorKind::BadCapture);
  EXPECT_EQ(result.error, "cannot read '" + missingB + "'");
  EXPECT_EQ(result.total, 0u);
}

TEST_F(CaptureFiles, EmptyFileFailsWhenParsed)
{
  const std::string empty = write("captures/empty.capture", "");
  const std::string good = write("captures/a.capture", kCapture);
  // An empty regular file can be read, unlike /dev/null, so the error comes from parsing and names
  // the side instead of the path.
  const DiffResult result = anari::velcomp::diffCaptureFiles(good, empty, {});
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.error,
            "the actual capture: not a capture: the first line is not "
            "'anari-capture <version>'");
}

TEST_F(CaptureFiles, SameFileComparesEqualWithoutReadingItsBlobs)
{
  const std::string good = write("captures/a.capture", kCapture);
  // Of the right size, but not the bytes its name stands for.
  write("captures/blobs/00000000000000a1.bin", std::string(8, 'x'));
  EXPECT_EQ(anari::velcomp::diffCaptureFiles(good, good, {}).status,
            Outcome::Match);
}

} // namespace
