// Where and how the frame writes its capture files, and how it reports
// the ways that can fail.

#include "FrameTestSupport.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace capture_testing {
namespace {

using FrameOutput = FrameFixture;

struct DirectoryCase
{
  const char *label;
  bool setParameter;
  bool setEnvironment;
  const char *expectedIn; // "param", "env" or nothing
};

// Stable test names: ctest lists each case by what PrintTo writes.
void PrintTo(const DirectoryCase &c, std::ostream *os)
{
  *os << c.label;
}

class CaptureDirectoryChoice
    : public FrameFixture,
      public ::testing::WithParamInterface<DirectoryCase>
{
};

TEST_P(CaptureDirectoryChoice, WritesWhereConfigured)
{
  const DirectoryCase &c = GetParam();
  const fs::path paramDir = fs::path(tempDir) / "param" / "nested";
  const fs::path envDir = fs::path(tempDir) / "env";
  if (c.setEnvironment)
    setenv("ANARI_CAPTURE_DIR", envDir.c_str(), 1);
  if (c.setParameter)
    setCaptureDir(paramDir.string());

  ANARIFrame frame = newFrame();
  anariRenderFrame(device, frame);
  anariRenderFrame(device, frame);
  anariRenderFrame(device, newFrame());

  const bool inParam = fs::exists(paramDir / "frame0000_render0000.capture");
  const bool inEnv = fs::exists(envDir / "frame0000_render0000.capture");
  EXPECT_EQ(inParam, std::string(c.expectedIn) == "param");
  EXPECT_EQ(inEnv, std::string(c.expectedIn) == "env");
  if (!inParam && !inEnv) {
    EXPECT_EQ(listTree(tempDir), std::set<std::string>{});
  }
  EXPECT_TRUE(errors().empty());
  // Written or not, the capture stays available in memory.
  EXPECT_EQ(stringProperty(frame, "capture").rfind("anari-capture 2\n", 0), 0u);

  // Without a directory the device says so once, and how to get files.
  std::vector<std::string> notices;
  for (const StatusMessage &m : allMessages()) {
    if (m.severity == ANARI_SEVERITY_INFO)
      notices.push_back(m.text);
  }
  if (inParam || inEnv) {
    EXPECT_TRUE(notices.empty());
  } else {
    EXPECT_EQ(notices,
              std::vector<std::string>{
                  "captures are kept in memory only: set the device parameter "
                  "\"captureDir\" or the environment variable "
                  "ANARI_CAPTURE_DIR to write them to files"});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frame, CaptureDirectoryChoice,
    ::testing::Values(DirectoryCase{"parameter", true, false, "param"},
                      DirectoryCase{"environment", false, true, "env"},
                      DirectoryCase{"parameterWins", true, true, "param"},
                      DirectoryCase{"nowhere", false, false, ""}));

TEST_F(FrameOutput, EmptyEnvironmentValueWritesNothing)
{
  setenv("ANARI_CAPTURE_DIR", "", 1);
  ANARIFrame frame = newFrame();
  anariRenderFrame(device, frame);
  EXPECT_EQ(listTree(tempDir), std::set<std::string>{});
  EXPECT_TRUE(errors().empty());
}

TEST_F(FrameOutput, NamesFilesByFrameAndRenderIndex)
{
  setCaptureDir(tempDir);
  ANARIFrame first = newFrame();
  ANARIFrame second = newFrame();
  anariRenderFrame(device, first);
  for (int i = 0; i < 3; ++i)
    anariRenderFrame(device, second);

  EXPECT_EQ(listTree(tempDir),
            (std::set<std::string>{"frame0000_render0000.capture",
                                   "frame0001_render0000.capture",
                                   "frame0001_render0001.capture",
                                   "frame0001_render0002.capture"}));
}

TEST_F(FrameOutput, FrameIndexBeyondFourDigitsKeepsAllDigits)
{
  setCaptureDir(tempDir);
  for (int i = 0; i < 10000; ++i)
    anariRelease(device, anariNewFrame(device));
  ANARIFrame frame = newFrame();
  anariRenderFrame(device, frame);
  EXPECT_TRUE(fs::exists(fs::path(tempDir) / "frame10000_render0000.capture"));
}

TEST_F(FrameOutput, CaptureFileHoldsTheCaptureText)
{
  setCaptureDir(tempDir);
  ANARIFrame frame = newFrameWithBlob();
  anariRenderFrame(device, frame);

  EXPECT_EQ(readFile(fs::path(tempDir) / "frame0000_render0000.capture"),
            stringProperty(frame, "capture"));
  const std::vector<std::string> names = blobNames(frame);
  ASSERT_EQ(names.size(), 1u);
  std::string bytes(400, '\0');
  ASSERT_TRUE(
      anariGetProperty(device, frame, ("capture.blob." + names[0]).c_str(),
                       ANARI_STRING, bytes.data(), bytes.size(), ANARI_WAIT));
  EXPECT_EQ(readFile(fs::path(tempDir) / "blobs" / (names[0] + ".bin")), bytes);
}

TEST_F(FrameOutput, NoBlobsDirectoryWithoutBlobs)
{
  setCaptureDir(tempDir);
  anariRenderFrame(device, newFrame());
  EXPECT_EQ(listTree(tempDir),
            std::set<std::string>{"frame0000_render0000.capture"});
}

TEST_F(FrameOutput, ExistingBlobFileIsNotWrittenAgain)
{
  setCaptureDir(tempDir);
  ANARIFrame frame = newFrameWithBlob();
  anariRenderFrame(device, frame);
  const std::vector<std::string> names = blobNames(frame);
  ASSERT_EQ(names.size(), 1u);
  const fs::path blob = fs::path(tempDir) / "blobs" / (names[0] + ".bin");
  writeFile(blob, "marker");

  anariRenderFrame(device, frame);
  EXPECT_EQ(readFile(blob), "marker");
  EXPECT_TRUE(fs::exists(fs::path(tempDir) / "frame0000_render0001.capture"));
}

// A blob read anew (here by a second frame) whose file is already there
// keeps that file: the copy written beside its hash is dropped, whether that
// write ran on a thread of its own (the larger blob) or not.
TEST_F(FrameOutput, BlobFoundOnDiskKeepsItsFileAndLeavesNoDraft)
{
  for (const size_t floats : {size_t(1000), size_t(300000)}) {
    SCOPED_TRACE(floats);
    const std::string dir = tempDir + "/" + std::to_string(floats);
    setCaptureDir(dir);
    ANARIFrame first = newFrameWithBlob(floats);
    anariRenderFrame(device, first);
    const std::vector<std::string> names = blobNames(first);
    ASSERT_EQ(names.size(), 1u);
    const std::string blobPath = "blobs/" + names[0] + ".bin";
    const fs::path blob = fs::path(dir) / blobPath;
    EXPECT_EQ(fs::file_size(blob), floats * sizeof(float));
    writeFile(blob, "marker");

    ANARIFrame second = newFrameWithBlob(floats);
    anariRenderFrame(device, second);
    EXPECT_EQ(blobNames(second), names);
    EXPECT_EQ(readFile(blob), "marker");
    const std::set<std::string> lastFrame = listTree(dir);
    EXPECT_EQ(lastFrame.count(blobPath), 1u);
    for (const std::string &name : lastFrame)
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
  }
}

struct Completions
{
  int count{0};
  ANARIDevice device{nullptr};
  ANARIFrame frame{nullptr};
};

void countCompletion(const void *userData, ANARIDevice device, ANARIFrame frame)
{
  auto *seen = static_cast<Completions *>(const_cast<void *>(userData));
  ++seen->count;
  seen->device = device;
  seen->frame = frame;
}

TEST_F(FrameOutput, CaptureDirectoryThatIsAFileFailsOnceAndRenderCompletes)
{
  const fs::path notADirectory = fs::path(tempDir) / "plain-file";
  writeFile(notADirectory, "x");
  setCaptureDir(notADirectory.string());

  ANARIFrame frame = newFrameWithBlob();
  Completions completions;
  ANARIFrameCompletionCallback callback = countCompletion;
  anariSetParameter(device, frame, "frameCompletionCallback",
                    ANARI_FRAME_COMPLETION_CALLBACK, &callback);
  anariSetParameter(device, frame, "frameCompletionCallbackUserData",
                    ANARI_VOID_POINTER, &completions);
  anariCommitParameters(device, frame);
  anariRenderFrame(device, frame);

  const std::vector<StatusMessage> reported = errors();
  ASSERT_EQ(reported.size(), 1u);
  const std::string prefix =
      "cannot write captures to '" + notADirectory.string() + "': ";
  EXPECT_EQ(reported[0].text.rfind(prefix, 0), 0u) << reported[0].text;
  EXPECT_GT(reported[0].text.size(), prefix.size()); // with a reason
  EXPECT_EQ(reported[0].sourceType, ANARI_FRAME);
  EXPECT_EQ(listTree(tempDir), std::set<std::string>{"plain-file"});
  EXPECT_EQ(completions.count, 1);
  EXPECT_EQ(completions.device, device);
  EXPECT_EQ(completions.frame, frame);
  EXPECT_FALSE(stringProperty(frame, "capture").empty());

  // The failed render still counted: the next one is render 1.
  setCaptureDir(tempDir);
  anariRenderFrame(device, frame);
  EXPECT_TRUE(fs::exists(fs::path(tempDir) / "frame0000_render0001.capture"));
  EXPECT_EQ(completions.count, 2);
}

TEST_F(FrameOutput, UnwritableCaptureFileIsReportedAndBlobsStillWritten)
{
  setCaptureDir(tempDir);
  const fs::path target = fs::path(tempDir) / "frame0000_render0000.capture";
  fs::create_directory(target); // a directory cannot be replaced by a file

  ANARIFrame frame = newFrameWithBlob();
  anariRenderFrame(device, frame);

  const std::vector<StatusMessage> reported = errors();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].text, "cannot write '" + target.string() + "': " +
                                  std::generic_category().message(EISDIR));
  EXPECT_EQ(reported[0].severity, ANARI_SEVERITY_ERROR);
  const std::vector<std::string> names = blobNames(frame);
  ASSERT_EQ(names.size(), 1u);
  // Only the blob landed; no temporary file is left behind.
  EXPECT_EQ(listTree(tempDir),
            (std::set<std::string>{"blobs", "blobs/" + names[0] + ".bin",
                                   "frame0000_render0000.capture"}));
}

// A capture is never left without its blobs.
TEST_F(FrameOutput, BlobsDirectoryThatIsAFileLeavesNoCapture)
{
  setCaptureDir(tempDir);
  writeFile(fs::path(tempDir) / "blobs", "x");
  anariRenderFrame(device, newFrameWithBlob());

  const std::vector<StatusMessage> reported = errors();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(
      reported[0].text.rfind("cannot write captures to '" + tempDir + "': ", 0),
      0u)
      << reported[0].text;
  EXPECT_EQ(listTree(tempDir), std::set<std::string>{"blobs"});
}

// Caps the size of files this process may write, as a full disk would.
class FileSizeLimit
{
public:
  explicit FileSizeLimit(rlim_t bytes)
  {
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit()
  {
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
  }

private:
  rlimit previous{};
  void (*previousHandler)(int){};
};

// A full disk while a blob is written: neither the blob nor the capture that
// names it appears under its final name, and the error gives the reason.
TEST_F(FrameOutput, FailedBlobWriteLeavesNeitherBlobNorCapture)
{
  setCaptureDir(tempDir);
  ANARIFrame frame = newFrameWithBlob(100000); // a 400000-byte blob
  {
    FileSizeLimit limit(200000);
    anariRenderFrame(device, frame);
  }
  const std::vector<std::string> names = blobNames(frame);
  ASSERT_EQ(names.size(), 1u);
  const fs::path blob = fs::path(tempDir) / "blobs" / (names[0] + ".bin");
  const fs::path capture = fs::path(tempDir) / "frame0000_render0000.capture";
  std::vector<std::string> texts;
  for (const StatusMessage &m : errors())
    texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "cannot write '" + blob.string() +
                           "': " + std::generic_category().message(EFBIG),
                       "cannot write '" + capture.string() + "': its blob '" +
                           blob.string() + "' could not be written"}));
  EXPECT_EQ(listTree(tempDir), std::set<std::string>{"blobs"});

  // Nothing half-written blocks the blob: the next render writes it whole,
  // and its capture after it.
  anariRenderFrame(device, frame);
  EXPECT_EQ(fs::file_size(blob), 400000u);
  EXPECT_TRUE(fs::exists(fs::path(tempDir) / "frame0000_render0001.capture"));
}

// Two devices of one process number their frames alike, so in one directory
// the second replaces the first's captures: it warns about each one. A file
// that no device of this process wrote is replaced without a word.
TEST_F(FrameOutput, DeviceReplacingAnotherDevicesCaptureWarns)
{
  const fs::path first = fs::path(tempDir) / "frame0000_render0000.capture";
  const fs::path second = fs::path(tempDir) / "frame0000_render0001.capture";
  writeFile(first, "left by another process");
  setCaptureDir(tempDir);
  ANARIFrame frame = newFrame();
  anariRenderFrame(device, frame);

  ANARIDevice other = anariNewDevice(library, "default");
  anariSetParameter(other, other, "captureDir", ANARI_STRING, tempDir.c_str());
  anariCommitParameters(other, other);
  ANARIFrame otherFrame = anariNewFrame(other);
  anariRenderFrame(other, otherFrame);
  anariRenderFrame(other, otherFrame);
  anariRenderFrame(device, frame); // render 1 again, the first device's own

  std::vector<std::string> warnings;
  for (const StatusMessage &m : messagesUpTo(ANARI_SEVERITY_WARNING))
    warnings.push_back(m.text);
  auto replaced = [](const fs::path &path) {
    return "'" + path.string() +
           "' replaced a capture that another device of this process wrote; "
           "give each device a capture directory of its own";
  };
  EXPECT_EQ(warnings,
            (std::vector<std::string>{replaced(first), replaced(second)}));
  anariRelease(other, otherFrame);
  anariRelease(other, other);
}

// The temporary files of a killed writer go at the next render into the
// directory; those of live processes and other files stay.
TEST_F(FrameOutput, LeftoverTemporariesOfGoneProcessesAreRemoved)
{
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0)
    _exit(0);
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  const std::string gone = std::to_string(child);
  const std::string alive = std::to_string(getpid());

  const fs::path blobDir = fs::path(tempDir) / "blobs";
  fs::create_directories(blobDir);
  const std::set<std::string> kept = {
      "frame0000_render0000.capture." + alive + ".3.tmp",
      "notes." + gone + ".tmp",
      "notes.txt",
  };
  for (const std::string &name : kept)
    writeFile(fs::path(tempDir) / name, "x");
  writeFile(fs::path(tempDir) /
                ("frame0007_render0000.capture." + gone + ".0.tmp"),
            "x");
  writeFile(blobDir / ("0123456789abcdef.bin." + gone + ".12.tmp"), "x");

  setCaptureDir(tempDir);
  anariRenderFrame(device, newFrame());

  std::set<std::string> expected = kept;
  expected.insert("blobs");
  expected.insert("frame0000_render0000.capture");
  EXPECT_EQ(listTree(tempDir), expected);
}

} // namespace
} // namespace capture_testing
