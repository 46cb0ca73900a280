// Which renders leave captures, under which names and with which pictures:
// render sequences against the files they must leave in the capture
// directory and the warnings they must give.

#include "FrameTestSupport.h"

#include <png.h>

#include <cstring>

namespace capture_testing {
namespace {

// The moves of a render sequence, carried out by run(). Render is the one step that ends without a
// commit of the frame; the other four set a frame parameter and then commit it.
enum class Step
{
  Render,
  Enable,  // capture.enabled true
  Disable, // capture.enabled false
  Change,  // a new capture.alpha: the scene changes
  Touch,   // the same capture.alpha again: only call counts change
};

// One setting that apply() makes. Either name may be null, and a case may list the variable and
// the parameter of the same switch as two settings to check which of them wins.
struct Setting
{
  const char *parameter; // device parameter, or null
  const char *variable;  // environment variable, or null
  // For a switch given as a parameter, just the first character counts: '1' is true, anything else
  // false. A variable receives the whole text as it stands.
  const char *value;     // a list, or "1"/"0" for the switches
};

// One row of the tables below: settings applied to the device, steps run on one frame, then the
// exact set of files and the warnings expected.
struct SequenceCase
{
  // The defaults let a row stop after its files. Leaving out the warnings is still a check, since
  // the test compares their number: such a row demands that no warning is given.
  SequenceCase(const char *label, std::vector<Setting> settings,
               std::vector<Step> steps, std::set<std::string> files,
               std::vector<std::string> warnings = {},
               bool colorChannel = false)
      : label(label), settings(std::move(settings)), steps(std::move(steps)),
        files(std::move(files)), warnings(std::move(warnings)),
        colorChannel(colorChannel)
  {
  }

  const char *label;
  std::vector<Setting> settings;
  std::vector<Step> steps;
  std::set<std::string> files;
  std::vector<std::string> warnings; // texts the warnings must hold, in order
  // True gives the frame a color channel, which a picture needs; false leaves it with none.
  bool colorChannel;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a failing case,
// where it would otherwise dump the object's bytes.
void PrintTo(const SequenceCase &c, std::ostream *os)
{
  *os << c.label;
}

// Renders are numbered from 0, so renders(3) makes the renders 0, 1 and 2.
std::vector<Step> renders(int n)
{
  return std::vector<Step>(size_t(n), Step::Render);
}

// The file name a frame without a usable name of its own gets: renderFile(0, 3) is
// "frame0000_render0003.capture", and with "png" as ext it names the picture beside that capture.
std::string renderFile(int frame, int render, const char *ext = "capture")
{
  char name[64];
  std::snprintf(name, sizeof(name), "frame%04d_render%04d.%s", frame, render,
                ext);
  return name;
}

// Frame number 0 throughout, because each sequence creates a single frame: captures({0, 2}) holds
// "frame0000_render0000.capture" and "frame0000_render0002.capture".
std::set<std::string> captures(std::initializer_list<int> renderNumbers)
{
  std::set<std::string> out;
  for (int r : renderNumbers)
    out.insert(renderFile(0, r));
  return out;
}

// The environment variables these tests set. A further one used in a Setting must be added here
// too, or its value stays set for the tests that run later in the same process.
const char *const variables[] = {
    "ANARI_CAPTURE_RENDERS", "ANARI_CAPTURE_ON_CHANGE", "ANARI_CAPTURE_IMAGES"};

class ChoosingCaptures : public FrameFixture
{
protected:
  void SetUp() override
  {
    // Cleared before the base class sets up, so that nothing created there can pick up a value
    // from the shell that started the tests.
    for (const char *v : variables)
      unsetenv(v);
    FrameFixture::SetUp();
    // A directory below tempDir rather than tempDir itself, so that a test can list tempDir and
    // see files that landed outside the capture directory. It is not created here: one test puts a
    // plain file at this path first.
    captureDir = (fs::path(tempDir) / "captures").string();
  }

  void TearDown() override
  {
    FrameFixture::TearDown();
    for (const char *v : variables)
      unsetenv(v);
  }

  // Makes the settings in their order and finishes with the capture directory, whose commit puts
  // them all into effect. Call it before the first render, even with no settings, since files()
  // looks in the directory it sets.
  void apply(const std::vector<Setting> &settings)
  {
    for (const Setting &s : settings) {
      if (s.variable)
        setenv(s.variable, s.value, 1);
      if (!s.parameter)
        continue;
      // The render list is the one parameter passed as text. The others are switches, and
      // ANARI_BOOL is read as a 32-bit integer, hence the int32_t rather than a bool.
      if (std::strcmp(s.parameter, "captureRenders") != 0) {
        const int32_t on = s.value[0] == '1';
        anariSetParameter(device, device, s.parameter, ANARI_BOOL, &on);
      } else {
        // ANARI takes a string parameter as the character pointer itself, whereas the switch above
        // is passed by its address.
        anariSetParameter(device, device, s.parameter, ANARI_STRING, s.value);
      }
    }
    setCaptureDir(captureDir); // commits the device: the variables count
  }

  // A frame of 4 by 2 pixels with four bytes per pixel. The picture test relies on these sizes for
  // its row arithmetic.
  ANARIFrame colorFrame()
  {
    ANARIFrame frame = newFrame(4, 2);
    const ANARIDataType color = ANARI_UFIXED8_RGBA_SRGB;
    anariSetParameter(device, frame, "channel.color", ANARI_DATA_TYPE, &color);
    anariCommitParameters(device, frame);
    return frame;
  }

  // Carries out the steps on one frame. Waiting after each render means that a later step never
  // changes a frame that is still rendering.
  void run(ANARIFrame frame, const std::vector<Step> &steps)
  {
    float alpha = 1.0f;
    // Set and committed before the first step, so that a Touch before any Change repeats a value
    // the frame already holds instead of introducing a new parameter.
    anariSetParameter(device, frame, "capture.alpha", ANARI_FLOAT32, &alpha);
    anariCommitParameters(device, frame);
    for (Step step : steps) {
      switch (step) {
      case Step::Render:
        anariRenderFrame(device, frame);
        anariFrameReady(device, frame, ANARI_WAIT);
        // Skips the commit below the switch: a render must not add a commit of its own to the
        // sequence under test.
        continue;
      case Step::Enable:
      case Step::Disable: {
        const int32_t on = step == Step::Enable;
        anariSetParameter(device, frame, "capture.enabled", ANARI_BOOL, &on);
        break;
      }
      case Step::Change:
        // Each Change gives a value not used before in the sequence: 1, 0.875, 0.75 and so on.
        // These are exact in binary, so no two of them round to the same number.
        alpha -= 0.125f;
        // From here a Change goes on like a Touch. The two differ just in whether alpha moved
        // first, which is the difference that capturing on change has to notice.
        [[fallthrough]];
      case Step::Touch:
        anariSetParameter(device, frame, "capture.alpha", ANARI_FLOAT32,
                          &alpha);
        break;
      }
      anariCommitParameters(device, frame);
    }
  }

  std::vector<std::string> warnings() const
  {
    std::vector<std::string> out;
    for (const StatusMessage &m : messagesUpTo(ANARI_SEVERITY_WARNING))
      out.push_back(m.text);
    return out;
  }

  // Directories are listed as entries of their own, so an unexpected directory fails a comparison
  // just as an unexpected file does.
  std::set<std::string> files() const { return listTree(captureDir); }

  std::string captureDir;
};

class RenderSequences : public ChoosingCaptures,
                        public ::testing::WithParamInterface<SequenceCase>
{
};

// Applies the settings before the frame exists, runs the steps, then compares the whole directory,
// so a surplus file fails the case as much as a missing one.
TEST_P(RenderSequences, LeaveTheirFiles)
{
  const SequenceCase &c = GetParam();
  apply(c.settings);
  ANARIFrame frame = c.colorChannel ? colorFrame() : newFrame();
  run(frame, c.steps);

  EXPECT_EQ(files(), c.files);
  const std::vector<std::string> given = warnings();
  // Must stop the test on a mismatch: the loop below uses one index for both lists and would read
  // past the end of the expected ones.
  ASSERT_EQ(given.size(), c.warnings.size()) << ::testing::PrintToString(given);
  for (size_t i = 0; i < given.size(); ++i)
    EXPECT_NE(given[i].find(c.warnings[i]), std::string::npos) << given[i];
  EXPECT_EQ(errors().size(), 0u);
}

const Setting listOf(const char *list)
{
  return {"captureRenders", nullptr, list};
}

// The end of the warning, starting with the quote that closes the list. A case puts the source and
// the list in front, as in "captureRenders '3-1" + malformed, which also checks that the warning
// names the parameter or the variable the list came from.
const std::string malformed = "' is not a list of renders such as "
                              "0,10-20,100-/50 or */10: every render is "
                              "captured";

// Adds the name of a picture for each capture: "capture" has 7 letters, so the cut keeps the dot
// and "frame0000_render0000.capture" yields "frame0000_render0000.png".
std::set<std::string> withImages(std::set<std::string> names)
{
  std::set<std::string> out = names;
  // Walks the original set and inserts into the copy, so that a freshly added picture name is
  // never itself cut and extended.
  for (const std::string &n : names)
    out.insert(n.substr(0, n.size() - 7) + "png");
  return out;
}

// A step counts from the start of its range: "4-9/3" takes 4 and 7, where counting from 0 would
// take 6 and 9. An open range runs on to the last render, so "1-/2" over six renders takes 1, 3
// and 5. A malformed list falls back to capturing every render with one warning, never to
// capturing none. 4294967296 is 2 to the power 32, the first number that no longer fits in 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Selection, RenderSequences,
    ::testing::Values(
        SequenceCase{
            "every_render_by_default", {}, renders(3), captures({0, 1, 2})},
        SequenceCase{"single_and_range",
                     {listOf("0,2-3")},
                     renders(6),
                     captures({0, 2, 3})},
        SequenceCase{"open_range_with_step",
                     {listOf("1-/2")},
                     renders(6),
                     captures({1, 3, 5})},
        SequenceCase{
            "every_third", {listOf("*/3")}, renders(7), captures({0, 3, 6})},
        SequenceCase{"example_list",
                     {listOf("0,10-20,100-/50")},
                     renders(12),
                     captures({0, 10, 11})},
        SequenceCase{"step_counted_from_range_start",
                     {listOf("4-9/3")},
                     renders(10),
                     captures({4, 7})},
        SequenceCase{"blanks_around_items",
                     {listOf(" 1 , 3 ")},
                     renders(4),
                     captures({1, 3})},
        SequenceCase{"from_the_environment",
                     {{nullptr, "ANARI_CAPTURE_RENDERS", "2"}},
                     renders(4),
                     captures({2})},
        SequenceCase{"parameter_over_environment",
                     {{nullptr, "ANARI_CAPTURE_RENDERS", "2"}, listOf("1")},
                     renders(4),
                     captures({1})},
        SequenceCase{"malformed_list_captures_every_render",
                     {listOf("3-1")},
                     renders(2),
                     captures({0, 1}),
                     {"captureRenders '3-1" + malformed}},
        SequenceCase{"malformed_variable_is_named",
                     {{nullptr, "ANARI_CAPTURE_RENDERS", "1,,2"}},
                     renders(2),
                     captures({0, 1}),
                     {"ANARI_CAPTURE_RENDERS '1,,2" + malformed}},
        SequenceCase{"zero_step_is_malformed",
                     {listOf("*/0")},
                     renders(1),
                     captures({0}),
                     {"captureRenders '*/0" + malformed}},
        SequenceCase{"item_without_start_is_malformed",
                     {listOf("-3")},
                     renders(1),
                     captures({0}),
                     {"captureRenders '-3" + malformed}},
        SequenceCase{"two_dashes_are_malformed",
                     {listOf("1-2-3")},
                     renders(1),
                     captures({0}),
                     {"captureRenders '1-2-3" + malformed}},
        SequenceCase{"number_beyond_32_bits_is_malformed",
                     {listOf("4294967296")},
                     renders(1),
                     captures({0}),
                     {"captureRenders '4294967296" + malformed}}));

// Files keep the number of the render, counting those that left nothing, so gaps in the numbers
// are expected. A change is judged against the last capture taken, not the last render: with the
// list "0,2", the change comes before render 1, which is unselected, and render 2 is still
// captured because it differs from render 0. The first case shows that a Touch alone does not
// count as a change.
INSTANTIATE_TEST_SUITE_P(
    OnChangeAndEnabled, RenderSequences,
    ::testing::Values(
        SequenceCase{"unchanged_scene_is_captured_once",
                     {{"captureOnChange", nullptr, "1"}},
                     {Step::Render, Step::Render, Step::Touch, Step::Render,
                      Step::Change, Step::Render, Step::Render},
                     captures({0, 3})},
        SequenceCase{"on_change_from_the_environment",
                     {{nullptr, "ANARI_CAPTURE_ON_CHANGE", "1"}},
                     {Step::Render, Step::Render, Step::Change, Step::Render},
                     captures({0, 2})},
        SequenceCase{"parameter_false_over_environment",
                     {{nullptr, "ANARI_CAPTURE_ON_CHANGE", "1"},
                      {"captureOnChange", nullptr, "0"}},
                     renders(2),
                     captures({0, 1})},
        SequenceCase{"on_change_within_the_selection",
                     {{"captureOnChange", nullptr, "1"}, listOf("1-")},
                     {Step::Render, Step::Render, Step::Render, Step::Change,
                      Step::Render},
                     captures({1, 3})},
        SequenceCase{"a_change_in_an_unselected_render_still_counts",
                     {{"captureOnChange", nullptr, "1"}, listOf("0,2")},
                     {Step::Render, Step::Change, Step::Render, Step::Render},
                     captures({0, 2})},
        SequenceCase{"capture_enabled_switches_off_and_on",
                     {},
                     {Step::Render, Step::Disable, Step::Render, Step::Render,
                      Step::Enable, Step::Render},
                     captures({0, 3})},
        SequenceCase{"disabled_frame_leaves_nothing",
                     {},
                     {Step::Disable, Step::Render, Step::Render},
                     {}},
        SequenceCase{"enabled_within_the_selection",
                     {listOf("0-1")},
                     {Step::Disable, Step::Render, Step::Enable, Step::Render,
                      Step::Render},
                     captures({1})}));

// A picture appears just where a capture does. In the third case render 1 is unselected and render
// 3 equals render 2, so 0, 2 and 4 leave both files. Without a color channel the capture is still
// written and a warning tells why it stands alone.
INSTANTIATE_TEST_SUITE_P(
    Images, RenderSequences,
    ::testing::Values(
        SequenceCase{"picture_beside_each_capture",
                     {{"captureImages", nullptr, "1"}},
                     renders(2),
                     withImages(captures({0, 1})),
                     {},
                     true},
        SequenceCase{"images_from_the_environment",
                     {{nullptr, "ANARI_CAPTURE_IMAGES", "1"}},
                     renders(1),
                     withImages(captures({0})),
                     {},
                     true},
        SequenceCase{"no_picture_for_unselected_or_unchanged_renders",
                     {{"captureImages", nullptr, "1"},
                      {"captureOnChange", nullptr, "1"},
                      listOf("0,2-")},
                     {Step::Render, Step::Change, Step::Render, Step::Render,
                      Step::Render, Step::Change, Step::Render},
                     withImages(captures({0, 2, 4})),
                     {},
                     true},
        SequenceCase{"no_color_channel_warns_and_keeps_the_capture",
                     {{"captureImages", nullptr, "1"}},
                     renders(1),
                     captures({0}),
                     {"no image beside 'frame0000_render0000.capture': the "
                      "frame has no color channel"}},
        SequenceCase{
            "images_off_by_default", {}, renders(1), captures({0}), {}, true}));

// Proves the skip by two traces a capture would leave: new text in the "capture" property, and
// another warning about the mapped array.
TEST_F(ChoosingCaptures, UnselectedRenderRunsNoneOfTheWriter)
{
  // In memory only: the properties show what the last capture taken was.
  anariSetParameter(device, device, "captureRenders", ANARI_STRING, "0");
  anariCommitParameters(device, device);
  ANARIArray1D array =
      anariNewArray1D(device, nullptr, nullptr, nullptr, ANARI_FLOAT32, 4);
  anariMapArray(device, array); // stays mapped: every capture warns
  ANARIFrame frame = newFrame();
  anariSetParameter(device, frame, "values", ANARI_ARRAY1D, &array);
  anariCommitParameters(device, frame);

  anariRenderFrame(device, frame);
  const std::string first = stringProperty(frame, "capture");
  // The text holds the number of render calls. A capture taken again after the next two renders
  // would show a higher one, so the equality below means that the first text was kept.
  ASSERT_NE(first.find("anariRenderFrame 1\n"), std::string::npos) << first;
  anariRenderFrame(device, frame);
  anariRenderFrame(device, frame);

  EXPECT_EQ(stringProperty(frame, "capture"), first);
  size_t mappedWarnings = 0;
  for (const std::string &w : warnings())
    mappedWarnings += w.find("still mapped") != std::string::npos;
  // One warning for three renders: the one from render 0, the single render on the list.
  EXPECT_EQ(mappedWarnings, 1u);
  anariUnmapArray(device, array);
  anariRelease(device, array);
}

// The variable is set before the new device is created, and that device is committed twice, so a
// warning given at each commit would show up as a second message.
TEST_F(ChoosingCaptures, MalformedListIsToldOncePerDevice)
{
  setenv("ANARI_CAPTURE_RENDERS", "1-x", 1);
  ANARIDevice another = anariNewDevice(library, "default");
  anariCommitParameters(another, another);
  anariCommitParameters(another, another);
  anariRelease(another, another);
  const std::vector<std::string> given = warnings();
  ASSERT_EQ(given.size(), 1u) << ::testing::PrintToString(given);
  // Compares the whole message, where the sequence cases merely search for a part of it.
  EXPECT_EQ(given[0], "ANARI_CAPTURE_RENDERS '1-x" + malformed);
}

// With capturing on change, a capture that never reached the disk must not serve as the last one;
// otherwise the unchanged scene would be skipped from then on and no file would ever hold it.
TEST_F(ChoosingCaptures, CaptureThatFailedToWriteIsNotTheOneComparedWith)
{
  // The temporary stream creates a plain file at the directory's path and closes it at the end of
  // the statement, so the directory cannot be created there.
  std::ofstream(captureDir) << "a file where the directory goes";
  apply({{"captureOnChange", nullptr, "1"}});
  ANARIFrame frame = newFrame();
  anariRenderFrame(device, frame);
  EXPECT_EQ(errors().size(), 1u);
  fs::remove(captureDir);
  anariRenderFrame(device, frame); // the same scene, now written
  anariRenderFrame(device, frame); // unchanged since the written one
  // Render 0 failed but used up its number, render 1 was written although the scene was the same,
  // and render 2 was skipped as unchanged.
  EXPECT_EQ(files(), captures({1}));
}

// The user data is the address of the test's own non-const int, which is why casting the const
// away and writing through it is allowed.
void countCompletion(const void *userData, ANARIDevice, ANARIFrame)
{
  ++*static_cast<int *>(const_cast<void *>(userData));
}

// An application may wait for the callback, so the renders 0 and 2, which the list leaves out,
// must complete just like render 1.
TEST_F(ChoosingCaptures, RenderNotCapturedStillCompletes)
{
  apply({listOf("1")});
  ANARIFrame frame = newFrame();
  int completed = 0;
  ANARIFrameCompletionCallback callback = countCompletion;
  anariSetParameter(device, frame, "frameCompletionCallback",
                    ANARI_FRAME_COMPLETION_CALLBACK, &callback);
  // The pointer is passed as the value itself, unlike the callback above, which is passed by
  // address. The int must outlive the renders, as each completion writes to it.
  anariSetParameter(device, frame, "frameCompletionCallbackUserData",
                    ANARI_VOID_POINTER, &completed);
  anariCommitParameters(device, frame);
  for (int i = 0; i < 3; ++i) {
    anariRenderFrame(device, frame);
    EXPECT_EQ(anariFrameReady(device, frame, ANARI_WAIT), 1);
  }
  EXPECT_EQ(completed, 3);
  EXPECT_EQ(files(), captures({1}));
}

// Reads a PNG file's size and RGBA pixels, top row first.
bool readPng(const std::string &path, uint32_t &width, uint32_t &height,
             std::vector<uint8_t> &rgba)
{
  png_image image;
  // libpng's simplified interface requires a zeroed structure with the version filled in before
  // the first call.
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  // The format is chosen between the two read calls: PNG_IMAGE_SIZE depends on it, and the second
  // call converts to it. For a picture of 4 by 2 pixels the buffer becomes 4 * 2 * 4 = 32 bytes.
  image.format = PNG_FORMAT_RGBA;
  rgba.resize(PNG_IMAGE_SIZE(image));
  width = image.width;
  height = image.height;
  return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr);
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> fileBytes(const fs::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Checks the picture in three forms against each other: the file's decoded pixels against the
// mapped channel, and the file's bytes against the "capture.image" property.
TEST_F(ChoosingCaptures, PictureIsTheColorChannelAndAProperty)
{
  apply({{"captureImages", nullptr, "1"}});
  ANARIFrame frame = colorFrame();
  const uint32_t cell = 1;
  anariSetParameter(device, frame, "capture.cellSize", ANARI_UINT32, &cell);
  anariCommitParameters(device, frame);
  anariRenderFrame(device, frame);

  uint32_t width = 0, height = 0;
  std::vector<uint8_t> picture;
  const fs::path png = fs::path(captureDir) / renderFile(0, 0, "png");
  ASSERT_TRUE(readPng(png.string(), width, height, picture));
  ASSERT_EQ(width, 4u);
  ASSERT_EQ(height, 2u);

  // The mapped channel, its first row at the bottom of the picture.
  uint32_t w = 0, h = 0;
  ANARIDataType type = ANARI_UNKNOWN;
  const auto *pixels = static_cast<const uint8_t *>(
      anariMapFrame(device, frame, "channel.color", &w, &h, &type));
  ASSERT_NE(pixels, nullptr);
  // A row is 4 pixels of 4 bytes. Row 0 of the picture is compared with row 1 of the channel and
  // row 1 with row 0, as a PNG starts at the top.
  for (uint32_t y = 0; y < 2; ++y)
    EXPECT_EQ(0,
              std::memcmp(&picture[4 * 4 * y], pixels + 4 * 4 * (1 - y), 4 * 4))
        << "row " << y;
  anariUnmapFrame(device, frame, "channel.color");

  // The size is asked for first and the buffer made to fit. The bytes travel as ANARI_STRING but
  // may contain zeros, so the size and not a terminator marks their end.
  uint64_t size = 0;
  ASSERT_TRUE(anariGetProperty(device, frame, "capture.image.size",
                               ANARI_UINT64, &size, sizeof(size), ANARI_WAIT));
  std::vector<uint8_t> property(size);
  ASSERT_TRUE(anariGetProperty(device, frame, "capture.image", ANARI_STRING,
                               property.data(), size, ANARI_WAIT));
  EXPECT_EQ(property, fileBytes(png));
}

// A picture from an earlier run under the same name would pass for the new capture's own, so it
// has to go even when the new capture has no picture to put in its place.
TEST_F(ChoosingCaptures, PictureOfAnEarlierRunIsNotLeftBesideANewCapture)
{
  apply({{"captureImages", nullptr, "1"}});
  fs::create_directories(captureDir);
  const fs::path stale = fs::path(captureDir) / renderFile(0, 0, "png");
  std::ofstream(stale) << "not this capture's picture";
  ANARIFrame frame = newFrame(); // no color channel
  anariRenderFrame(device, frame);
  EXPECT_EQ(files(), captures({0}));
  // Starts at 1 so that the 0 expected below can come from nothing but the query, which must
  // succeed even without a picture.
  uint64_t size = 1;
  EXPECT_TRUE(anariGetProperty(device, frame, "capture.image.size",
                               ANARI_UINT64, &size, sizeof(size), ANARI_WAIT));
  EXPECT_EQ(size, 0u);
}

// The reverse of a missing color channel: here a picture exists but cannot be stored, and then the
// capture file is held back as well and an error names the image.
TEST_F(ChoosingCaptures, CaptureWithoutItsPictureIsNotWritten)
{
  apply({{"captureImages", nullptr, "1"}});
  // A directory where the picture goes: the picture cannot be written.
  fs::create_directories(fs::path(captureDir) / renderFile(0, 0, "png") / "x");
  anariRenderFrame(device, colorFrame());
  EXPECT_FALSE(fs::exists(fs::path(captureDir) / renderFile(0, 0)));
  bool named = false;
  for (const StatusMessage &m : errors())
    named = named || m.text.find("its image") != std::string::npos;
  EXPECT_TRUE(named);
}

struct NameCase
{
  const char *label;
  std::string name;
  // The name expected for render 0; the test derives the one for render 1 from it.
  std::string file; // in the capture directory
};

void PrintTo(const NameCase &c, std::ostream *os)
{
  *os << c.label;
}

class FrameNames : public ChoosingCaptures,
                   public ::testing::WithParamInterface<NameCase>
{
};

// Renders twice under one name and lists tempDir, the parent of the capture directory, so a name
// that climbs out with ".." would show up as an extra entry.
TEST_P(FrameNames, StayOneFileInTheCaptureDirectory)
{
  const NameCase &c = GetParam();
  apply({});
  ANARIFrame frame = newFrame();
  anariSetParameter(device, frame, "name", ANARI_STRING, c.name.c_str());
  anariCommitParameters(device, frame);
  anariRenderFrame(device, frame);
  anariRenderFrame(device, frame);

  const std::string &file = c.file;
  // Cuts the 12 characters of "0000.capture" and puts the next number in their place:
  // "a_b_c_render0000.capture" becomes "a_b_c_render0001.capture".
  const std::string second =
      file.substr(0, file.size() - std::strlen("0000.capture")) +
      "0001.capture";
  // Nothing outside the capture directory, nothing in a directory of it.
  EXPECT_EQ(listTree(tempDir),
            (std::set<std::string>{"captures", "captures/" + file,
                                   "captures/" + second}));
  EXPECT_TRUE(warnings().empty());
}

// Of the dots just a leading one is replaced, so ".." becomes "_." and "../../etc/x" becomes
// "_._.._etc_x" once the separators are replaced too. The '_' before "render" is always added:
// "caf__render" holds one for the two-byte character and one as the joint, and the seven in the
// invalid case are six bytes plus the joint. A name is cut to 128 characters before the joint is
// added.
INSTANTIATE_TEST_SUITE_P(
    Names, FrameNames,
    ::testing::Values(
        NameCase{"plain", "kitchen-2.v1", "kitchen-2.v1_render0000.capture"},
        NameCase{"blanks", "scene one", "scene_one_render0000.capture"},
        NameCase{"empty_keeps_position", "", "frame0000_render0000.capture"},
        NameCase{"separators", "a/b\\c", "a_b_c_render0000.capture"},
        NameCase{"parent", "..", "_._render0000.capture"},
        NameCase{"climbing", "../../etc/x", "_._.._etc_x_render0000.capture"},
        NameCase{"leading_dot", ".hidden", "_hidden_render0000.capture"},
        NameCase{"control_characters", std::string("a\n\t\x01z"),
                 "a___z_render0000.capture"},
        NameCase{"utf8_character_is_one", "caf\xc3\xa9",
                 "caf__render0000.capture"},
        // A lone lead byte, a lead byte before a non-continuation, then
        // an encoded surrogate: one '_' per byte; '(' is one too.
        NameCase{"invalid_utf8_byte_by_byte", "x\xff\xc3(\xed\xa0\x80",
                 "x" + std::string(7, '_') + "render0000.capture"},
        NameCase{"long_name_is_cut", std::string(300, 'n'),
                 std::string(128, 'n') + "_render0000.capture"}));

// The first live frame to capture under a file stem keeps it; a later one falls back to its
// position among the frames. What has to differ is the stem and not the name: "a/b" and "a b" both
// become "a_b".
TEST_F(ChoosingCaptures, SecondLiveFrameOfANameGetsItsPosition)
{
  apply({});
  auto named = [&](const char *name) {
    ANARIFrame frame = anariNewFrame(device);
    anariSetParameter(device, frame, "name", ANARI_STRING, name);
    anariCommitParameters(device, frame);
    return frame;
  };
  ANARIFrame first = named("same");
  ANARIFrame second = named("same");
  ANARIFrame third = named("a/b");
  ANARIFrame fourth = named("a b"); // another name, the same file stem
  // The second frame renders twice to show that it stays with its fallback name and that the
  // warning is given once, not per render.
  for (ANARIFrame frame : {first, second, third, fourth, second})
    anariRenderFrame(device, frame);
  EXPECT_EQ(files(),
            (std::set<std::string>{"same_render0000.capture", renderFile(1, 0),
                                   renderFile(1, 1), "a_b_render0000.capture",
                                   renderFile(3, 0)}));
  const std::vector<std::string> given = warnings();
  ASSERT_EQ(given.size(), 2u) << ::testing::PrintToString(given);
  EXPECT_EQ(given[0], "another live frame is named 'same': this frame's "
                      "captures are named frame0001_renderNNNN.capture");
  EXPECT_EQ(given[1], "another live frame is named 'a b': this frame's "
                      "captures are named frame0003_renderNNNN.capture");

  // Released, the first frame's name is free for the next capture.
  anariRelease(device, first);
  // The third render of this frame, so its number is 2: the count belongs to the frame and runs on
  // when the file stem changes from "frame0001" to "same".
  anariRenderFrame(device, second);
  EXPECT_TRUE(fs::exists(fs::path(captureDir) / "same_render0002.capture"));
  anariRelease(device, second);
  anariRelease(device, third);
  anariRelease(device, fourth);
}

// A render whose capture equals the last one writes nothing: the drafts its
// blobs were written into while hashing are dropped, not left beside them.
TEST_F(ChoosingCaptures, AnUnchangedCaptureLeavesNoDraftOfItsBlobs)
{
  apply({{"captureOnChange", nullptr, "1"}});
  ANARIFrame frame = newFrameWithBlob(300000);
  for (int i = 0; i < 3; ++i) {
    anariRenderFrame(device, frame);
    anariFrameReady(device, frame, ANARI_WAIT);
  }
  const std::vector<std::string> names = blobNames(frame);
  ASSERT_EQ(names.size(), 1u);
  // The full listing is the point: one capture and one blob after three renders, so a draft left
  // anywhere in the tree would appear as an extra entry.
  EXPECT_EQ(listTree(captureDir),
            (std::set<std::string>{renderFile(0, 0), "blobs",
                                   "blobs/" + names[0] + ".bin"}));
  EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace capture_testing
