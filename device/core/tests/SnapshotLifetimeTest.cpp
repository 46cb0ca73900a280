// A committed snapshot holds a reference on every object it names. An array
// whose deleter reports its destruction shows what each snapshot holds: the
// parameters of the application's last commit before the flush, no more.

#include "CaptureFixture.h"

#include <cstdint>

namespace {

class SnapshotLifetime : public capture_testing::CaptureFixture
{
protected:
  // An array that counts its destruction through its memory deleter.
  ANARIArray1D newTrackedArray()
  {
    return anariNewArray1D(device, values, &SnapshotLifetime::onDeleted,
                           &destroyed, ANARI_FLOAT32, 4);
  }

  void setArray(ANARIObject o, const char *name, ANARIArray1D a)
  {
    anariSetParameter(device, o, name, ANARI_ARRAY1D, &a);
  }

  // helium flushes the pending commits before a property query that waits.
  void flush(ANARIObject o)
  {
    uint8_t unused = 0;
    anariGetProperty(device, o, "flush", ANARI_UINT8, &unused, 1, ANARI_WAIT);
  }

  int destroyed = 0;

private:
  static void onDeleted(const void *counter, const void *)
  {
    ++*static_cast<int *>(const_cast<void *>(counter));
  }

  float values[4] = {1, 2, 3, 4};
};

TEST_F(SnapshotLifetime, KeepsACommittedArrayUntilTheNextProcessedCommit)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  ANARIArray1D a = newTrackedArray();
  setArray(g, "vertex.position", a);
  anariCommitParameters(device, g);
  flush(g);
  anariRelease(device, a);

  // helium's own parameter lists let go of the array here; only the
  // snapshot of the processed commit still names it.
  anariUnsetParameter(device, g, "vertex.position");
  anariCommitParameters(device, g);
  EXPECT_EQ(destroyed, 0);

  // The next processed commit has no such parameter any more.
  flush(g);
  EXPECT_EQ(destroyed, 1);
  anariRelease(device, g);
}

TEST_F(SnapshotLifetime, ParameterSetAfterTheCommitIsNotInTheSnapshot)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  ANARIArray1D committed = newTrackedArray();
  ANARIArray1D late = newTrackedArray();
  setArray(g, "vertex.position", committed);
  anariCommitParameters(device, g);
  setArray(g, "vertex.radius", late); // after the commit, before the flush
  flush(g);
  anariRelease(device, committed);
  anariRelease(device, late);

  anariUnsetParameter(device, g, "vertex.radius");
  EXPECT_EQ(destroyed, 1) << "the late array must not be in the snapshot";

  anariRelease(device, g);
  EXPECT_EQ(destroyed, 2);
}

TEST_F(SnapshotLifetime, ParameterUnsetAfterTheCommitStaysInTheSnapshot)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  ANARIArray1D a = newTrackedArray();
  setArray(g, "vertex.position", a);
  anariCommitParameters(device, g);
  anariUnsetParameter(device, g, "vertex.position"); // before the flush
  anariRelease(device, a);
  flush(g);

  // A new commit takes the array out of helium's lists; the snapshot of the
  // processed commit still names it.
  anariCommitParameters(device, g);
  EXPECT_EQ(destroyed, 0);
  flush(g);
  EXPECT_EQ(destroyed, 1);
  anariRelease(device, g);
}

TEST_F(SnapshotLifetime, UncommittedParametersAreNotRecorded)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  ANARIArray1D a = newTrackedArray();
  setArray(g, "vertex.position", a);
  anariRelease(device, a);
  flush(g);
  anariUnsetParameter(device, g, "vertex.position");
  EXPECT_EQ(destroyed, 1);
  anariRelease(device, g);
}

TEST_F(SnapshotLifetime, DeviceDropsPendingCommitsBeforeReportingLeaks)
{
  ANARIGeometry g = anariNewGeometry(device, "sphere");
  ANARIArray1D a = newTrackedArray();
  setArray(g, "vertex.position", a);
  anariCommitParameters(device, g);
  flush(g);
  anariUnsetParameter(device, g, "vertex.position");
  anariCommitParameters(device, g); // pending at device release
  anariRelease(device, a);
  anariRelease(device, g);
  EXPECT_EQ(destroyed, 0);

  anariRelease(device, device);
  device = nullptr;
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(messagesUpTo(ANARI_SEVERITY_WARNING).empty())
      << messagesUpTo(ANARI_SEVERITY_WARNING).front().text;
}

} // namespace
