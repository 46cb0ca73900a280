// The device settings that shape a capture: "inlineArrayLimit" decides
// between inline data and a blob, "captureDir" where files go; both apply
// from the next device commit on.

#include "CaptureReading.h"
#include "ScratchDir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using capture_testing::CaptureReading;

// One row of the table below: a function that changes the device's settings and the form in which
// a four-element array must then appear in the capture.
struct LimitCase
{
  const char *label;
  // A plain function pointer, so the lambdas in the table can't capture anything; all they work on
  // is the device passed in.
  void (*apply)(ANARIDevice);
  // True expects a line with the element count in the array's block, false expects the elements
  // written out there.
  bool fourElementsAsBlob;
};

// Names the case in test listings.
void PrintTo(const LimitCase &c, std::ostream *out)
{
  *out << c.label;
}

class InlineArrayLimit : public CaptureReading,
                         public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(InlineArrayLimit, DecidesBetweenInlineDataAndABlob)
{
  // The setting goes in before the frame and the array exist, so both are created and rendered
  // under it.
  GetParam().apply(device);
  ANARIFrame frame = anariNewFrame(device);
  ANARIArray1D a =
      anariNewArray1D(device, nullptr, nullptr, nullptr, ANARI_FLOAT32, 4);
  anariSetParameter(device, frame, "probe", ANARI_ARRAY1D, &a);
  // The frame's parameter keeps the array alive from here on, so the test's own reference can go
  // before the render.
  anariRelease(device, a);

  const std::string array = block(render(frame), "array1d@0 {");
  if (GetParam().fourElementsAsBlob) {
    // The newlines on both sides make this match a whole line: "count 40" would not pass for
    // "count 4".
    EXPECT_NE(array.find("\n  count 4\n"), std::string::npos) << array;
  } else {
    EXPECT_NE(array.find("\n  data [\n"), std::string::npos) << array;
  }
  anariRelease(device, frame);
}

// Sets the parameter without committing it. The callers commit, which lets the "not committed"
// case leave that step out.
void setLimit(ANARIDevice d, ANARIDataType type, uint64_t value)
{
  // Little-endian hosts: the low bytes of `value` are the narrower types.
  anariSetParameter(d, d, "inlineArrayLimit", type, &value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InlineArrayLimit,
    ::testing::Values(
        LimitCase{"default", [](ANARIDevice) {}, false},
        LimitCase{"uint32 three",
                  [](ANARIDevice d) {
                    setLimit(d, ANARI_UINT32, 3);
                    anariCommitParameters(d, d);
                  },
                  true},
        LimitCase{"uint32 equal to the count",
                  [](ANARIDevice d) {
                    // The limit is inclusive: four elements with a limit of 4 stay inline, while a
                    // limit of 3 turns them into a blob.
                    setLimit(d, ANARI_UINT32, 4);
                    anariCommitParameters(d, d);
                  },
                  false},
        LimitCase{"uint32 zero",
                  [](ANARIDevice d) {
                    // Zero is a real limit that four elements exceed; it does not mean "no limit"
                    // or "use the default".
                    setLimit(d, ANARI_UINT32, 0);
                    anariCommitParameters(d, d);
                  },
                  true},
        LimitCase{"int32 ignored",
                  [](ANARIDevice d) {
                    // The number would force a blob if it were accepted. Inline data shows that
                    // the type must be ANARI_UINT32, not merely some integer type.
                    setLimit(d, ANARI_INT32, 3);
                    anariCommitParameters(d, d);
                  },
                  false},
        LimitCase{"uint64 ignored",
                  [](ANARIDevice d) {
                    setLimit(d, ANARI_UINT64, 3);
                    anariCommitParameters(d, d);
                  },
                  false},
        LimitCase{"retyped back to the default",
                  [](ANARIDevice d) {
                    // The first commit brings the limit of 3 into force. Committing the same name
                    // with a refused type then returns to the default instead of keeping the 3.
                    setLimit(d, ANARI_UINT32, 3);
                    anariCommitParameters(d, d);
                    setLimit(d, ANARI_INT32, 3);
                    anariCommitParameters(d, d);
                  },
                  false},
        LimitCase{"not committed",
                  [](ANARIDevice d) { setLimit(d, ANARI_UINT32, 3); }, false}),
    [](const ::testing::TestParamInfo<LimitCase> &info) {
      // Test names may hold letters, digits and underscores, so the label "uint32 zero" becomes
      // "uint32_zero".
      std::string name = info.param.label;
      for (char &c : name)
        c = c == ' ' ? '_' : c;
      return name;
    });

using CaptureDir = CaptureReading;

TEST_F(CaptureDir, IsUsedFromTheNextDeviceCommitOn)
{
  const capture_testing::ScratchDir scratch("capture-core");
  const fs::path dir = scratch.path();

  ANARIFrame frame = anariNewFrame(device);
  // A string parameter takes the characters themselves, not the address of a pointer to them.
  anariSetParameter(device, device, "captureDir", ANARI_STRING,
                    dir.string().c_str());
  anariRenderFrame(device, frame);
  EXPECT_TRUE(fs::is_empty(dir));

  anariCommitParameters(device, device);
  anariRenderFrame(device, frame);
  // The number counts renders, not files: render 0 wrote nothing here, yet this one is still 0001.
  EXPECT_TRUE(fs::exists(dir / "frame0000_render0001.capture"));

  // Unset and committed: no directory again.
  anariUnsetParameter(device, device, "captureDir");
  anariCommitParameters(device, device);
  // This is the third render, so 0002 is the name it would have used had the directory still been
  // set.
  anariRenderFrame(device, frame);
  EXPECT_FALSE(fs::exists(dir / "frame0000_render0002.capture"));

  anariRelease(device, frame);
}

} // namespace
