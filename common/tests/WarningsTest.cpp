/*
 * Checks that the warning texts composed for a capture read back to their kind, object ID and
 * subject. One table feeds composed texts through readWarning and also pins their exact wording,
 * and a second test lists near misses that must not read as warnings.
 */
#include "capture_text/Warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using capture_text::Warning;
using capture_text::WarningKind;

// A composed text with the parts expected from reading it; subject stays empty for kinds that name
// only the object.
struct Composed
{
  std::string text;
  WarningKind kind;
  std::string objectId;
  std::string subject;
};

// Every kind as the device composes it, the way the readers see it, and the
// exact texts the capture format holds.
TEST(Warnings, EveryComposedKindReadsBackAsItself)
{
  // The exact-text checks below index this table, so new cases belong at the end. Subjects are
  // quoted without escaping, so one may itself hold quotes or the wording of another kind.
  const std::vector<Composed> cases = {
      {capture_text::mappedArrayWarning("array1d@2"), WarningKind::MappedArray,
       "array1d@2", ""},
      {capture_text::lostElementsWarning("array3d@0"),
       WarningKind::LostElements, "array3d@0", ""},
      {capture_text::unknownSubtypeWarning("geometry@1", "spheres"),
       WarningKind::UnknownSubtype, "geometry@1", "spheres"},
      {capture_text::unknownParameterWarning("light@0", "a: b \"c\""),
       WarningKind::UnknownParameter, "light@0", "a: b \"c\""},
      {capture_text::wrongTypeWarning("volume@4", "color", "ANARI_UINT32",
                                      {"ANARI_FLOAT32_VEC4", "ANARI_ARRAY1D"}),
       WarningKind::WrongType, "volume@4", "color"},
      // A subtype that reads like another kind stays what it is.
      {capture_text::unknownSubtypeWarning(
           "camera@0", "x: array is still mapped at render time"),
       WarningKind::UnknownSubtype, "camera@0",
       "x: array is still mapped at render time"},
  };
  for (const Composed &c : cases) {
    const std::optional<Warning> w = capture_text::readWarning(c.text);
    // Stops the test before the empty optional would be dereferenced.
    ASSERT_TRUE(w.has_value()) << c.text;
    EXPECT_EQ(w->kind, c.kind) << c.text;
    EXPECT_EQ(w->objectId, c.objectId) << c.text;
    EXPECT_EQ(w->subject, c.subject) << c.text;
  }
  EXPECT_EQ(cases[0].text, "array1d@2: array is still mapped at render time");
  EXPECT_EQ(cases[1].text, "array3d@0: the elements of the active range are "
                           "no longer available");
  EXPECT_EQ(cases[2].text, "geometry@1: unknown subtype \"spheres\"");
  EXPECT_EQ(cases[3].text, "light@0: unknown parameter \"a: b \"c\"\"");
  // Expected types are joined with "or"; the subject read back is only the parameter name.
  EXPECT_EQ(cases[4].text, "volume@4: parameter \"color\" has type "
                           "ANARI_UINT32, expected ANARI_FLOAT32_VEC4 or "
                           "ANARI_ARRAY1D");
}

TEST(Warnings, OtherTextsAreNoWarningOfTheDevice)
{
  // Each text misses one part, such as the object ID or the closing quote, or adds a trailing
  // blank.
  for (const char *text :
       {"", ": array is still mapped at render time", "array is still mapped",
        "array1d@2: array is still mapped at render time ",
        "geometry@1: unknown subtype \"spheres", ": unknown parameter \"x\"",
        "volume@4: parameter \"color\"", "unknown parameter 'x'"})
    EXPECT_FALSE(capture_text::readWarning(text).has_value()) << text;
}

} // namespace
