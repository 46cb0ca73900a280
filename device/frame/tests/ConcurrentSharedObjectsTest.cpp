// Objects that a frame reaches, changed from other threads while it renders:
// set, unset and committed, queried with a waiting property query (which
// applies pending commits), rendered by a second frame, mapped and filled.
// Every capture must show each object in one committed state, and every
// array that was not mapped at the render in one filling.

#include "FrameTestSupport.h"

#include <capture_text/BlobName.h>

#include <atomic>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

namespace capture_testing {
namespace {

// One block of a capture text: its header and entry lines, and the items of
// its lists.
struct Block
{
  std::string header;
  std::map<std::string, std::string> entries; // name -> "TYPE value"
  std::vector<std::string> items;             // of the block's lists
};

std::map<std::string, Block> parseBlocks(const std::string &text)
{
  std::map<std::string, Block> blocks;
  std::istringstream in(text);
  std::string line;
  Block *current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty() || line == "}") {
      current = nullptr;
      continue;
    }
    if (line[0] != ' ') {
      const std::string id = line.substr(0, line.find(' '));
      current = &blocks[id];
      current->header = line;
      continue;
    }
    if (current == nullptr)
      continue;
    if (line.compare(0, 4, "    ") == 0) {
      current->items.push_back(line.substr(4));
    } else if (line != "  ]") {
      const size_t space = line.find(' ', 2);
      current->entries[line.substr(2, space - 2)] =
          space == std::string::npos ? "" : line.substr(space + 1);
    }
  }
  return blocks;
}

// The value text of an entry of the given type, or "" when it is absent.
std::string valueOf(const Block &block, const std::string &name,
                    const std::string &type)
{
  const auto found = block.entries.find(name);
  if (found == block.entries.end() ||
      found->second.compare(0, type.size() + 1, type + " ") != 0)
    return "";
  return found->second.substr(type.size() + 1);
}

std::string tuple3(const std::string &n)
{
  return "(" + n + ", " + n + ", " + n + ")";
}

std::string captureOf(ANARIDevice device, ANARIFrame frame)
{
  uint64_t size = 0;
  anariGetProperty(device, frame, "capture.size", ANARI_UINT64, &size,
                   sizeof(size), ANARI_NO_WAIT);
  std::string text(size, '\0');
  anariGetProperty(device, frame, "capture", ANARI_STRING, text.data(), size,
                   ANARI_NO_WAIT);
  if (!text.empty())
    text.pop_back();
  return text;
}

class ConcurrentSharedObjects : public FrameFixture
{
protected:
  static constexpr int surfaceCount = 6;
  // Positions per geometry: one generation inline, the next a blob.
  static constexpr uint64_t positionCounts[2] = {3, 70};

  struct Scene
  {
    ANARIWorld world{nullptr};
    ANARICamera camera{nullptr};
    std::vector<ANARIGeometry> geometries;
    std::vector<ANARIMaterial> materials;
  };

  Scene buildScene()
  {
    Scene scene;
    std::vector<ANARISurface> surfaces;
    for (int i = 0; i < surfaceCount; ++i) {
      ANARIGeometry g = keep(anariNewGeometry(device, "sphere"));
      ANARIMaterial m = keep(anariNewMaterial(device, "matte"));
      commitGeometry(g, 0);
      commitMaterial(m, 0);
      ANARISurface s = keep(anariNewSurface(device));
      anariSetParameter(device, s, "geometry", ANARI_GEOMETRY, &g);
      anariSetParameter(device, s, "material", ANARI_MATERIAL, &m);
      anariCommitParameters(device, s);
      scene.geometries.push_back(g);
      scene.materials.push_back(m);
      surfaces.push_back(s);
    }
    ANARIArray1D list =
        keep(anariNewArray1D(device, surfaces.data(), nullptr, nullptr,
                             ANARI_SURFACE, surfaces.size()));
    scene.world = keep(anariNewWorld(device));
    anariSetParameter(device, scene.world, "surface", ANARI_ARRAY1D, &list);
    anariCommitParameters(device, scene.world);
    scene.camera = keep(anariNewCamera(device, "perspective"));
    commitCamera(scene.camera, 0);
    return scene;
  }

  ANARIFrame newSceneFrame(const Scene &scene)
  {
    ANARIFrame frame = newFrame(4, 4);
    anariSetParameter(device, frame, "world", ANARI_WORLD, &scene.world);
    anariSetParameter(device, frame, "camera", ANARI_CAMERA, &scene.camera);
    anariCommitParameters(device, frame);
    return frame;
  }

  // Generation g of a geometry: radius g and a new position array whose
  // points are all (g, g, g). Values set and not committed are -1.
  void commitGeometry(ANARIGeometry g, int generation)
  {
    const float garbage = -1.0f;
    anariSetParameter(device, g, "radius", ANARI_FLOAT32, &garbage);
    const float value = float(generation);
    const uint64_t n = positionCounts[generation % 2];
    ANARIArray1D positions = anariNewArray1D(device, nullptr, nullptr, nullptr,
                                             ANARI_FLOAT32_VEC3, n);
    auto *points = static_cast<float *>(anariMapArray(device, positions));
    for (uint64_t i = 0; i < 3 * n; ++i)
      points[i] = value;
    anariUnmapArray(device, positions);
    anariSetParameter(device, g, "vertex.position", ANARI_ARRAY1D, &positions);
    anariRelease(device, positions);
    anariSetParameter(device, g, "radius", ANARI_FLOAT32, &value);
    anariCommitParameters(device, g);
    anariSetParameter(device, g, "radius", ANARI_FLOAT32, &garbage);
  }

  // Generation g of a material: color (g, g, g), and opacity g only when g
  // is odd; every third generation starts from no parameters at all.
  void commitMaterial(ANARIMaterial m, int generation)
  {
    if (generation % 3 == 0)
      anariUnsetAllParameters(device, m);
    const float garbage[3] = {-1.0f, -1.0f, -1.0f};
    anariSetParameter(device, m, "color", ANARI_FLOAT32_VEC3, garbage);
    const float value = float(generation);
    const float color[3] = {value, value, value};
    anariSetParameter(device, m, "color", ANARI_FLOAT32_VEC3, color);
    if (generation % 2 == 1)
      anariSetParameter(device, m, "opacity", ANARI_FLOAT32, &value);
    else
      anariUnsetParameter(device, m, "opacity");
    anariCommitParameters(device, m);
    anariSetParameter(device, m, "opacity", ANARI_FLOAT32, garbage);
  }

  void commitCamera(ANARICamera c, int generation)
  {
    const float value = float(generation);
    const float position[3] = {value, value, value};
    anariSetParameter(device, c, "position", ANARI_FLOAT32_VEC3, position);
    anariSetParameter(device, c, "aspect", ANARI_FLOAT32, &value);
    anariCommitParameters(device, c);
    const float garbage = -1.0f;
    anariSetParameter(device, c, "aspect", ANARI_FLOAT32, &garbage);
  }

  // Each object block of the capture shows one generation; every geometry
  // of the scene is there.
  void expectOneCommittedStateEach(const std::string &text, int render)
  {
    // Renders of the second frame count down from -1.
    SCOPED_TRACE("render " + std::to_string(render));
    const std::map<std::string, Block> blocks = parseBlocks(text);
    int geometries = 0;
    for (const auto &[id, block] : blocks) {
      if (id.compare(0, 9, "geometry@") == 0) {
        ++geometries;
        const std::string radius = valueOf(block, "radius", "ANARI_FLOAT32");
        ASSERT_NE(radius, "") << block.header;
        ASSERT_NE(radius, "-1") << "uncommitted value in " << id;
        const std::string arrayId =
            valueOf(block, "vertex.position", "ANARI_ARRAY1D");
        const auto array = blocks.find(arrayId);
        ASSERT_NE(array, blocks.end()) << id << " names '" << arrayId << "'";
        const int generation = std::stoi(radius);
        const uint64_t n = positionCounts[generation % 2];
        EXPECT_EQ(array->second.entries.at("dimensions"),
                  "(" + std::to_string(n) + ")")
            << id << " generation " << generation;
        if (n <= 64) {
          EXPECT_EQ(array->second.items,
                    std::vector<std::string>(n, tuple3(radius)))
              << id << " generation " << generation;
        } else {
          EXPECT_EQ(array->second.entries.at("min"), tuple3(radius));
          EXPECT_EQ(array->second.entries.at("max"), tuple3(radius));
        }
      } else if (id.compare(0, 9, "material@") == 0) {
        const std::string color = valueOf(block, "color", "ANARI_FLOAT32_VEC3");
        ASSERT_NE(color, "") << block.header;
        const std::string g = color.substr(1, color.find(',') - 1);
        EXPECT_EQ(color, tuple3(g)) << id;
        EXPECT_NE(g, "-1") << "uncommitted value in " << id;
        const bool odd = std::stoi(g) % 2 == 1;
        EXPECT_EQ(valueOf(block, "opacity", "ANARI_FLOAT32"), odd ? g : "")
            << id << " generation " << g;
      } else if (id.compare(0, 7, "camera@") == 0) {
        const std::string aspect = valueOf(block, "aspect", "ANARI_FLOAT32");
        EXPECT_NE(aspect, "-1") << "uncommitted value in " << id;
        EXPECT_EQ(valueOf(block, "position", "ANARI_FLOAT32_VEC3"),
                  tuple3(aspect))
            << id;
      }
    }
    EXPECT_EQ(geometries, surfaceCount);
  }
};

TEST_F(ConcurrentSharedObjects, CommitsDuringRendersShowOneCommittedStateEach)
{
  const Scene scene = buildScene();
  ANARIFrame frame = newSceneFrame(scene);
  ANARIFrame other = newSceneFrame(scene);

  constexpr int renders = 40;
  std::atomic<bool> rendering{true};
  std::vector<std::thread> threads;
  // Two threads update the scene, each its half of the objects.
  for (int half = 0; half < 2; ++half) {
    threads.emplace_back([&, half] {
      for (int g = 1; rendering.load(); ++g) {
        for (int i = half; i < surfaceCount; i += 2) {
          commitGeometry(scene.geometries[i], g);
          commitMaterial(scene.materials[i], g);
        }
        if (half == 0)
          commitCamera(scene.camera, g);
      }
    });
  }
  // A waiting query applies the pending commits in the middle of renders.
  threads.emplace_back([&] {
    float bounds[6];
    while (rendering.load()) {
      anariGetProperty(device, scene.world, "bounds", ANARI_FLOAT32_BOX3,
                       bounds, sizeof(bounds), ANARI_WAIT);
    }
  });
  // A second frame of the same world renders, and is committed, meanwhile.
  threads.emplace_back([&] {
    for (uint32_t i = 0; rendering.load(); ++i) {
      const uint32_t size[2] = {1 + i % 8, 1};
      anariSetParameter(device, other, "size", ANARI_UINT32_VEC2, size);
      anariCommitParameters(device, other);
      anariRenderFrame(device, other);
      anariFrameReady(device, other, ANARI_WAIT);
      expectOneCommittedStateEach(captureOf(device, other), -1 - int(i));
    }
  });

  for (int render = 0; render < renders && !HasFatalFailure(); ++render) {
    anariRenderFrame(device, frame);
    anariFrameReady(device, frame, ANARI_WAIT);
    expectOneCommittedStateEach(captureOf(device, frame), render);
  }
  rendering = false;
  for (std::thread &t : threads)
    t.join();
  for (const StatusMessage &m : errors())
    ADD_FAILURE() << m.text;
}

// Under ThreadSanitizer a render that finds an array mapped would race the
// application's writes into it (the next test's case), so there the arrays
// are mapped and unmapped without being written.
#if defined(__SANITIZE_THREAD__)
constexpr bool writeMappedData = false;
constexpr uint64_t largeCount = 1 << 10;
#else
constexpr bool writeMappedData = true;
constexpr uint64_t largeCount = 1 << 18;
#endif

// Arrays are filled only while mapped, from another thread. A render finds
// each unmapped and shows one filling, or mapped and says so.
TEST_F(ConcurrentSharedObjects, ArraysMappedBetweenRendersShowOneFilling)
{
  const uint64_t counts[2] = {8, largeCount};
  ANARIArray1D arrays[2];
  for (int a = 0; a < 2; ++a) {
    arrays[a] = keep(anariNewArray1D(device, nullptr, nullptr, nullptr,
                                     ANARI_FLOAT32, counts[a]));
  }
  ANARISurface surfaces[2] = {keep(anariNewSurface(device)),
                              keep(anariNewSurface(device))};
  ANARIArray1D list = keep(
      anariNewArray1D(device, surfaces, nullptr, nullptr, ANARI_SURFACE, 2));
  ANARIFrame frame = newFrame();
  anariSetParameter(device, frame, "small", ANARI_ARRAY1D, &arrays[0]);
  anariSetParameter(device, frame, "large", ANARI_ARRAY1D, &arrays[1]);
  anariSetParameter(device, frame, "surfaces", ANARI_ARRAY1D, &list);
  anariCommitParameters(device, frame);

  std::atomic<bool> rendering{true};
  std::atomic<bool> started{false};
  std::thread filler([&] {
    for (int k = 0; rendering.load(); ++k) {
      started = true;
      for (int a = 0; a < 2; ++a) {
        auto *values = static_cast<float *>(anariMapArray(device, arrays[a]));
        for (uint64_t i = 0; writeMappedData && i < counts[a]; ++i)
          values[i] = float(k);
        anariUnmapArray(device, arrays[a]);
      }
      // The two surfaces in turn, or one of them twice.
      auto *handles = static_cast<ANARISurface *>(anariMapArray(device, list));
      if (writeMappedData) {
        handles[0] = surfaces[k % 2];
        handles[1] = surfaces[(k / 2) % 2];
      }
      anariUnmapArray(device, list);
    }
  });

  // How each array shows in a capture: items 0 for a blob.
  struct Shown
  {
    const char *name;
    size_t items;
    bool objects;
  };
  const Shown arraysShown[] = {
      {"large", 0, false}, {"small", 8, false}, {"surfaces", 2, true}};
  while (!started.load())
    std::this_thread::yield();
  for (int render = 0; render < 60 && !HasFatalFailure(); ++render) {
    anariRenderFrame(device, frame);
    const std::string text = captureOf(device, frame);
    SCOPED_TRACE("render " + std::to_string(render) + "\n" + text);
    const std::map<std::string, Block> blocks = parseBlocks(text);
    const Block &frameBlock = blocks.at("frame@0");
    for (const Shown &shown : arraysShown) {
      const std::string id = valueOf(frameBlock, shown.name, "ANARI_ARRAY1D");
      const Block &array = blocks.at(id);
      if (text.find(id + ": array is still mapped") != std::string::npos)
        continue;
      if (shown.items == 0) {
        EXPECT_EQ(array.entries.at("min"), array.entries.at("max")) << id;
        continue;
      }
      ASSERT_EQ(array.items.size(), shown.items) << id;
      if (shown.objects) {
        for (const std::string &item : array.items)
          EXPECT_EQ(blocks.count(item), 1u) << id << " names " << item;
      } else {
        EXPECT_EQ(array.items,
                  std::vector<std::string>(array.items.size(), array.items[0]))
            << id;
      }
    }
  }
  rendering = false;
  filler.join();
}

// Writing into an array the application keeps mapped while frames render is
// the application's fault; the capture may show any mix of old and new
// elements, but the device goes on, and a blob it keeps matches its name.
TEST_F(ConcurrentSharedObjects, WritingIntoAMappedArrayCannotUpsetTheDevice)
{
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the application's writes race the capture by design";
#endif
  constexpr uint64_t count = 1 << 18;
  ANARIArray1D array = keep(
      anariNewArray1D(device, nullptr, nullptr, nullptr, ANARI_FLOAT32, count));
  auto *values = static_cast<float *>(anariMapArray(device, array));
  ASSERT_NE(values, nullptr);
  ANARIFrame frame = newFrame();
  anariSetParameter(device, frame, "values", ANARI_ARRAY1D, &array);
  anariCommitParameters(device, frame);

  std::atomic<bool> rendering{true};
  std::atomic<bool> started{false};
  std::thread writer([&] {
    for (float k = 0; rendering.load(); k += 1.0f) {
      started = true;
      for (uint64_t i = 0; i < count; ++i)
        reinterpret_cast<std::atomic<float> *>(values)[i].store(
            k, std::memory_order_relaxed);
    }
  });
  while (!started.load())
    std::this_thread::yield();
  for (int render = 0; render < 30; ++render) {
    anariRenderFrame(device, frame);
    const std::string text = captureOf(device, frame);
    EXPECT_NE(text.find("array1d@0: array is still mapped at render time"),
              std::string::npos);
    for (const std::string &name : blobNames(frame)) {
      uint64_t size = 0;
      anariGetProperty(device, frame,
                       ("capture.blob." + name + ".size").c_str(), ANARI_UINT64,
                       &size, sizeof(size), ANARI_NO_WAIT);
      ASSERT_EQ(size, count * sizeof(float));
      std::vector<uint8_t> bytes(size);
      anariGetProperty(device, frame, ("capture.blob." + name).c_str(),
                       ANARI_STRING, bytes.data(), size, ANARI_NO_WAIT);
      EXPECT_EQ(
          capture_text::blobName(ANARI_FLOAT32, &count, 1, bytes.data(), size),
          name);
    }
  }
  rendering = false;
  writer.join();
  anariUnmapArray(device, array);
  for (const StatusMessage &m : errors())
    ADD_FAILURE() << m.text;
}

} // namespace
} // namespace capture_testing
