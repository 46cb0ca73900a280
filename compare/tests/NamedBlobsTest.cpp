// Two arrays that name the same blob are taken as equal without reading it,
// but every blob either capture names must be there with the size its array
// needs, and with verifyBlobs hold the bytes its name says: on the road of
// two parsed captures, on the road of one text that serves both sides, and
// whichever side is damaged.

#include "CaptureFixtures.h"
#include "ScratchFiles.h"

#include "capture_text/BlobName.h"
#include "capture_text/ValueCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace velcomp_test;
namespace fs = std::filesystem;

// More than one block of the blob reader, so that hashing takes pieces.
constexpr uint64_t kFloats = 300000;

std::vector<uint8_t> floatBytes()
{
  std::vector<uint8_t> bytes(kFloats * 4);
  for (uint64_t i = 0; i < kFloats; ++i) {
    const float f = float(i) * 0.25f;
    std::memcpy(bytes.data() + 4 * i, &f, 4);
  }
  return bytes;
}

// The name the device gives the blob of a one-dimensional FLOAT32 array.
std::string nameOf(const std::vector<uint8_t> &bytes)
{
  const capture_text::TypeInfo *type = capture_text::typeNamed("ANARI_FLOAT32");
  EXPECT_TRUE(type);
  const uint32_t code = type ? type->code : 0;
  const uint64_t sizes[1] = {bytes.size() / 4};
  return capture_text::blobName(code, sizes, 1, bytes.data(), bytes.size());
}

std::string sceneNaming(const std::string &blob)
{
  return captureText("frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
                     "array1d@0 {\n  elementType ANARI_FLOAT32\n"
                     "  dimensions (" +
                     std::to_string(kFloats) + ")\n  count " +
                     std::to_string(kFloats) + "\n  blob " + blob + "\n}\n");
}

enum class Damage
{
  None,
  BlobsDirectoryDeleted,
  WrongSize,
  DirectoryInPlace,
  FlippedByte
};

struct DamageCase
{
  const char *label;
  Damage damage;
  // The error without and with verifyBlobs after "the blob '<name>' of the
  // <side> capture"; empty: the captures match.
  std::string plain, verified;
};

const DamageCase kCases[] = {
    {"intact", Damage::None, "", ""},
    {"blobs directory deleted", Damage::BlobsDirectoryDeleted, " is missing",
     " is missing"},
    {"wrong size", Damage::WrongSize,
     " has 1199999 bytes, not the 1200000 its array needs",
     " has 1199999 bytes, not the 1200000 its array needs"},
    {"directory in place of the blob", Damage::DirectoryInPlace, " is missing",
     " is missing"},
    {"flipped byte", Damage::FlippedByte, "",
     " does not hold what its name says: its bytes hash to '*'"},
};

class NamedBlobs : public ScratchFiles
{
protected:
  // The capture file of a side, in a directory of its own, with its blob.
  std::string side(const std::string &dir, const std::string &text,
                   const std::vector<uint8_t> &bytes, const std::string &name)
  {
    fs::create_directories(m_dir / dir / "blobs");
    std::ofstream(m_dir / dir / "blobs" / (name + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               std::streamsize(bytes.size()));
    return write(dir + "/frame0000_render0000.capture", text);
  }

  void damage(const std::string &dir, const std::string &name, Damage how)
  {
    const fs::path blob = m_dir / dir / "blobs" / (name + ".bin");
    switch (how) {
    case Damage::None:
      break;
    case Damage::BlobsDirectoryDeleted:
      fs::remove_all(m_dir / dir / "blobs");
      break;
    case Damage::WrongSize:
      fs::resize_file(blob, fs::file_size(blob) - 1);
      break;
    case Damage::DirectoryInPlace:
      fs::remove(blob);
      fs::create_directory(blob);
      break;
    case Damage::FlippedByte: {
      // Beyond the first block the reader takes.
      std::fstream file(blob, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(std::streamoff(kFloats * 4 - 3));
      file.put('\x5a');
      break;
    }
    }
  }
};

// The error wanted, with '*' standing for any hash the text ends in.
void expectOutcome(const DiffResult &result, const std::string &want,
                   const std::string &context)
{
  if (want.empty()) {
    EXPECT_EQ(result.status, Outcome::Match) << context << ": " << result.error;
    return;
  }
  EXPECT_EQ(result.status, Outcome::Error) << context;
  const size_t star = want.find('*');
  if (star == std::string::npos) {
    EXPECT_EQ(result.error, want) << context;
  } else {
    EXPECT_EQ(result.error.substr(0, star), want.substr(0, star)) << context;
    EXPECT_EQ(result.error.size(), want.size() + 15) << context;
    EXPECT_EQ(result.error.substr(result.error.size() - 1), "'") << context;
  }
}

TEST_F(NamedBlobs, AreCheckedOnEveryRoadAndSide)
{
  const std::vector<uint8_t> bytes = floatBytes();
  const std::string name = nameOf(bytes);
  const std::string text = sceneNaming(name);
  struct Road
  {
    const char *label;
    std::string actualText; // a text of its own parses a model of its own
  };
  const Road roads[] = {{"one text, one model", text},
                        {"two texts, two models", text + "\n"}};
  for (const Road &road : roads) {
    for (const int damagedSide : {0, 1}) {
      for (const DamageCase &c : kCases) {
        for (const bool verify : {false, true}) {
          fs::remove_all(m_dir / "e");
          fs::remove_all(m_dir / "a");
          const std::string e = side("e", text, bytes, name);
          const std::string a = side("a", road.actualText, bytes, name);
          damage(damagedSide == 0 ? "e" : "a", name, c.damage);
          DiffOptions options;
          options.verifyBlobs = verify;
          const std::string &tail = verify ? c.verified : c.plain;
          const std::string want =
              tail.empty() ? ""
                           : "the blob '" + name + "' of the " +
                                 (damagedSide == 0 ? "expected" : "actual") +
                                 " capture" + tail;
          expectOutcome(anari::velcomp::diffCaptureFiles(e, a, options), want,
                        std::string(road.label) + ", " + c.label + " in the " +
                            (damagedSide == 0 ? "expected" : "actual") +
                            (verify ? " capture, verified" : " capture"));
        }
      }
    }
  }
}

TEST_F(NamedBlobs, AreCheckedWhereNothingComparesThem)
{
  const std::vector<uint8_t> bytes = floatBytes();
  const std::string name = nameOf(bytes);
  const std::string e = side("e", sceneNaming(name), bytes, name);
  const std::string a = side("a", sceneNaming(name), bytes, name);
  damage("a", name, Damage::WrongSize);
  DiffOptions options;
  options.ignorePaths = {"data"};
  EXPECT_EQ(anari::velcomp::diffCaptureFiles(e, a, options).error,
            "the blob '" + name +
                "' of the actual capture has 1199999 bytes, not the 1200000 "
                "its array needs");
}

TEST_F(NamedBlobs, SuppliedBlobsAreVerifiedToo)
{
  const std::vector<uint8_t> bytes = floatBytes();
  const std::string name = nameOf(bytes);
  Capture e;
  e.text = sceneNaming(name);
  e.blobs[name] = bytes;
  Capture a = e;
  DiffOptions options;
  options.verifyBlobs = true;
  EXPECT_EQ(anari::velcomp::diffCaptures(e, a, options).status, Outcome::Match);
  a.blobs[name][7] ^= 1;
  EXPECT_EQ(anari::velcomp::diffCaptures(e, a, {}).status, Outcome::Match);
  const DiffResult result = anari::velcomp::diffCaptures(e, a, options);
  EXPECT_EQ(result.status, Outcome::Error);
  EXPECT_EQ(result.error.find("the blob '" + name +
                              "' of the actual capture does not hold what its "
                              "name says"),
            0u)
      << result.error;
}

std::string uint8Name(const std::vector<uint8_t> &bytes)
{
  const capture_text::TypeInfo *type = capture_text::typeNamed("ANARI_UINT8");
  EXPECT_TRUE(type);
  const uint32_t code = type ? type->code : 0;
  const uint64_t sizes[1] = {bytes.size()};
  return capture_text::blobName(code, sizes, 1, bytes.data(), bytes.size());
}

TEST_F(NamedBlobs, VerifyingNeedsAKnownType)
{
  const std::vector<uint8_t> bytes(12, 0);
  const std::string name = "00000000000000a1";
  struct Case
  {
    const char *type, *dimensions;
    std::string error;
  };
  const Case cases[] = {
      {"ANARI_UNKNOWN", "(12)",
       "cannot be verified: its element type 'ANARI_UNKNOWN' has no known "
       "code"},
      {"ANARI_UINT8", "(12)",
       "does not hold what its name says: its bytes hash to '" +
           uint8Name(bytes) + "'"},
  };
  for (const Case &c : cases) {
    Capture capture;
    capture.text =
        captureText("frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
                    "array1d@0 {\n  elementType " +
                    std::string(c.type) + "\n  dimensions " + c.dimensions +
                    "\n  count 12\n  blob " + name + "\n}\n");
    capture.blobs[name] =
        std::string(c.type) == "ANARI_UNKNOWN" ? std::vector<uint8_t>() : bytes;
    DiffOptions options;
    options.verifyBlobs = true;
    EXPECT_EQ(anari::velcomp::diffCaptures(capture, capture, options).error,
              "the blob '" + name + "' of the expected capture " + c.error)
        << c.type << " " << c.dimensions;
  }
}

// The size of an element of a type the capture cannot name is not known, so
// such a blob only has to be there: the device writes it with the size the
// SDK gives that code, which velcomp cannot tell.
TEST_F(NamedBlobs, BlobOfAnUnnamedTypeOnlyHasToBeThere)
{
  const std::string name = "00000000000000a1";
  Capture capture;
  capture.text = captureText("frame@0 {\n  data ANARI_ARRAY1D array1d@0\n}\n"
                             "array1d@0 {\n  elementType ANARI_UNKNOWN\n"
                             "  dimensions (7)\n  count 7\n  blob " +
                             name + "\n}\n");
  capture.blobs[name] = std::vector<uint8_t>(28, 0);
  const DiffResult same = anari::velcomp::diffCaptures(capture, capture, {});
  EXPECT_EQ(same.status, Outcome::Match) << same.error;
  Capture missing = capture;
  missing.blobs.clear();
  const DiffResult gone = anari::velcomp::diffCaptures(capture, missing, {});
  EXPECT_EQ(gone.status, Outcome::Error);
  EXPECT_NE(gone.error.find("is missing"), std::string::npos) << gone.error;
}

// The blobs are checked on a thread of their own while the walk compares,
// reading the same files and models.
using ConcurrentNamedBlobs = NamedBlobs;

TEST_F(ConcurrentNamedBlobs, AreCheckedBesideTheWalk)
{
  std::vector<uint8_t> bytes = floatBytes();
  const std::string name = nameOf(bytes);
  std::vector<uint8_t> moved = bytes;
  moved[4 * 1000] ^= 1;
  const std::string movedName = nameOf(moved);
  DiffOptions options;
  options.verifyBlobs = true;
  const std::string e = side("e", sceneNaming(name), bytes, name);
  const std::string a = side("a", sceneNaming(movedName), moved, movedName);
  const DiffResult result = anari::velcomp::diffCaptureFiles(e, a, options);
  EXPECT_EQ(result.status, Outcome::Differ) << result.error;
  EXPECT_EQ(result.total, 1u);

  // An error of the walk comes before one of the blobs.
  damage("a", movedName, Damage::FlippedByte);
  std::string undefined = sceneNaming(movedName);
  undefined.replace(undefined.find("array1d@0\n}"), 9, "array1d@9");
  const std::string b = write("a/other.capture", undefined);
  EXPECT_EQ(anari::velcomp::diffCaptureFiles(e, b, options).error,
            "the actual capture refers to 'array1d@9', which it does not "
            "define");
  EXPECT_NE(anari::velcomp::diffCaptureFiles(e, a, options)
                .error.find("does not hold what its name says"),
            std::string::npos);
}

} // namespace
