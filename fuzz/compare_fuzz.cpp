// The comparison of two captures in memory. The first byte picks options;
// then come the expected text, the actual text and the payload of their
// blobs, cut at kSection. With no actual text the expected one is compared
// with itself, which must not differ; two texts must give the same verdict
// either way round.

#include "FuzzInput.h"

#include "velcomp/Compare.h"

#include <cstdio>
#include <cstdlib>

namespace {

using anari::velcomp::Capture;
using anari::velcomp::DiffOptions;
using anari::velcomp::DiffResult;

DiffOptions optionsOf(uint8_t bits)
{
  DiffOptions o;
  switch ((bits >> 1) & 3) {
  case 1:
    o.absTol = 1e-3;
    break;
  case 2:
    o.relTol = 1e-3;
    o.ulps = 4;
    break;
  case 3:
    o.pathTolerances = {
        {"world", 1e-2, 0, 0},
        {"world.surface[*].geometry.vertex.position", 0, 0, 16}};
    break;
  }
  if (bits & 8)
    o.ignorePaths = {"world.surface[*].material", "calls.anariSetParameter",
                     "warnings[0]", "device.extensions"};
  if (bits & 16)
    o.unorderedArrays = {"world.surface", "world.instance[*].group.surface"};
  o.allArraysUnordered = (bits & 32) != 0;
  o.compareCalls = (bits & 64) == 0;
  if (bits & 128) {
    o.callNamesOnly = true;
    o.maxDifferences = 2;
    o.maxElementDifferences = 1;
  }
  // Enough for every small scene; the default lets one run take seconds.
  o.maxTrialWork = uint64_t(1) << 24;
  return o;
}

Capture captureOf(std::string_view text, std::string_view payload, bool raw)
{
  Capture c;
  c.text = std::string(text);
  if (raw)
    capture_fuzz::rawBlobs(c.text, payload, c.blobs);
  else
    c.text = capture_fuzz::withFittedBlobs(c.text, payload, c.blobs);
  return c;
}

DiffResult diffAndReport(const Capture &a, const Capture &b,
                         const DiffOptions &options)
{
  DiffResult r = anari::velcomp::diffCaptures(a, b, options);
  if (r.report().empty() ||
      (r.status == anari::velcomp::Outcome::Error && r.error.empty()))
    std::abort();
  r.deviationReport();
  return r;
}

[[noreturn]] void fail(const char *what, int status)
{
  std::fprintf(stderr, "%s (status %d)\n", what, status);
  std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size == 0)
    return 0;
  const DiffOptions options = optionsOf(data[0]);
  const bool raw = (data[0] & 1) != 0;
  const auto parts = capture_fuzz::sections(
      std::string_view(reinterpret_cast<const char *>(data) + 1, size - 1));
  const std::string_view payload = parts.size() > 2 ? parts[2] : "";
  const Capture expected = captureOf(parts[0], payload, raw);
  if (parts.size() == 1) {
    const int status =
        exitStatus(diffAndReport(expected, expected, options).status);
    if (status == 1)
      fail("a capture differs from itself", status);
    return 0;
  }
  const Capture actual =
      captureOf(parts[1], parts.size() > 3 ? parts[3] : payload, raw);
  const int forth = exitStatus(diffAndReport(expected, actual, options).status);
  if (forth == 2)
    return 0;
  const int back = exitStatus(diffAndReport(actual, expected, options).status);
  if (back != 2 && back != forth)
    fail("the verdict changes when the captures swap sides", forth);
  return 0;
}
