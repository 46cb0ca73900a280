#include "CaptureFixture.h"

#include <vector>

namespace {

using capture_testing::CaptureFixture;

// Surfaces chained through an object parameter: releasing the head of the
// chain releases every link. The device must not need one stack level per
// link for that.
class ChainRelease : public CaptureFixture
{
protected:
  std::vector<ANARISurface> buildChain(size_t length)
  {
    std::vector<ANARISurface> chain(length);
    for (size_t i = 0; i < length; ++i)
      chain[i] = anariNewSurface(device);
    for (size_t i = 0; i + 1 < length; ++i) {
      anariSetParameter(device, chain[i], "next", ANARI_SURFACE, &chain[i + 1]);
      anariCommitParameters(device, chain[i]);
    }
    // A property query that waits applies the pending commits, so the
    // committed snapshots hold the links as well.
    int unused = 0;
    anariGetProperty(device, chain[0], "none", ANARI_INT32, &unused,
                     sizeof(unused), ANARI_WAIT);
    return chain;
  }
};

TEST_F(ChainRelease, ReleasingTheHeadOfALongChainFreesEveryLink)
{
  const size_t length = 200000;
  std::vector<ANARISurface> chain = buildChain(length);
  for (size_t i = 1; i < length; ++i)
    anariRelease(device, chain[i]);
  clearMessages();
  anariRelease(device, chain[0]);

  anariRelease(device, device);
  device = nullptr;
  // The device reports objects still alive at its destruction.
  for (const auto &m : allMessages())
    EXPECT_EQ(m.text.find("leaked"), std::string::npos) << m.text;
}

} // namespace
