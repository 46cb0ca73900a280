// Calls from several threads at once reach the wrapped device each once,
// with the twins of their objects: many more than one batch holds, so that
// batches are passed on in the background while the threads go on, and
// half the threads ask a property each round, which passes on what waits
// from their own thread meanwhile.

#include "RecorderSupport.h"

#include <string>
#include <thread>
#include <vector>

namespace capture_testing {
namespace {

class ConcurrentForwarding : public RecorderFixture
{
};

TEST_F(ConcurrentForwarding, EveryThreadsCallsArriveWithTwins)
{
  wrapRecorder();
  ANARIMaterial material = anariNewMaterial(device, "matte"); // @1
  newLines();

  constexpr int threads = 8;
  constexpr int rounds = 200;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, asks = t % 2 == 1] {
      for (int i = 0; i < rounds; ++i) {
        ANARIGeometry geometry = anariNewGeometry(device, "sphere");
        ANARISurface surface = anariNewSurface(device);
        anariSetParameter(device, surface, "geometry", ANARI_GEOMETRY,
                          &geometry);
        anariSetParameter(device, surface, "material", ANARI_MATERIAL,
                          &material);
        anariCommitParameters(device, surface);
        float box[6];
        if (asks)
          anariGetProperty(device, surface, "bounds", ANARI_FLOAT32_BOX3, box,
                           sizeof(box), ANARI_WAIT);
        anariRelease(device, surface);
        anariRelease(device, geometry);
      }
    });
  }
  for (std::thread &w : workers)
    w.join();

  int created = 0, materials = 0, geometries = 0, commits = 0, releases = 0,
      questions = 0;
  for (const std::string &line : newLines()) {
    EXPECT_EQ(line.find("unknown"), std::string::npos) << line;
    EXPECT_EQ(line.find("null"), std::string::npos) << line;
    created += line.rfind("anariNew", 0) == 0;
    materials += line.find(" material ANARI_MATERIAL @1") != std::string::npos;
    geometries += line.find(" geometry ANARI_GEOMETRY @") != std::string::npos;
    commits += line.rfind("anariCommitParameters @", 0) == 0;
    releases += line.rfind("anariRelease @", 0) == 0;
    questions += line.find(" bounds") != std::string::npos;
  }
  EXPECT_EQ(questions, threads / 2 * rounds);
  EXPECT_EQ(created, 2 * threads * rounds);
  EXPECT_EQ(materials, threads * rounds);
  EXPECT_EQ(geometries, threads * rounds);
  EXPECT_EQ(commits, threads * rounds);
  EXPECT_EQ(releases, 2 * threads * rounds);
  anariRelease(device, material);
}

} // namespace
} // namespace capture_testing
