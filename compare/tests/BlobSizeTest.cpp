// The size velcomp requires of a blob is the size the device writes: the
// element count times anariSizeOf of the element type, for every type an
// array can hold.

#include "BlobLookup.h"

#include "CaptureModel.h"
#include "capture_text/TypeTable.h"

#include <anari/frontend/type_utility.h>

#include <gtest/gtest.h>

namespace {

TEST(BlobSize, IsWhatTheDeviceWritesForEveryType)
{
  size_t checked = 0;
  for (const capture_text::TypeEntry &type : capture_text::typeTable) {
    if (anari::velcomp::detail::isObjectType(type.name))
      continue;
    EXPECT_EQ(anari::velcomp::blobBytesFor(type.name, 7),
              7 * uint64_t(anariSizeOf(type.code)))
        << type.name;
    ++checked;
  }
  EXPECT_GT(checked, 100u);
}

} // namespace
