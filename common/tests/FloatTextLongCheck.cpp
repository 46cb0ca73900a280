// The long check of formatFloat: random bit patterns of each precision, and
// doubles asked at single precision, against the plain printf search, byte
// for byte. Too long for every test run; run it after changing the float
// text:
//   capture_text_long_check [patterns per kind, default 10000000]
// Exits 1 and prints the first mismatches when the texts differ.

#include "PlainFloatText.h"
#include "capture_text/FloatText.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Kind
{
  const char *name;
  bool isDouble;
  bool fromFloatBits;
};

const Kind kinds[] = {
    {"double", true, false},
    {"single", false, true},
    {"double asked at single precision", false, false},
};

} // namespace

int main(int argc, char **argv)
{
  const uint64_t patterns =
      argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000ull;
  const unsigned threadCount = 8;
  std::atomic<uint64_t> mismatches{0};
  std::mutex printing;
  for (const Kind &kind : kinds) {
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) {
      threads.emplace_back([&, t] {
        std::mt19937_64 rng(0x5eed0000u + t * 7919u + kind.isDouble * 31u +
                            kind.fromFloatBits * 17u);
        const uint64_t share =
            patterns / threadCount + (t < patterns % threadCount ? 1 : 0);
        for (uint64_t i = 0; i < share; ++i) {
          const uint64_t bits = rng();
          double value;
          if (kind.fromFloatBits) {
            const uint32_t b = static_cast<uint32_t>(bits);
            float f;
            std::memcpy(&f, &b, sizeof(f));
            value = f;
          } else {
            std::memcpy(&value, &bits, sizeof(value));
          }
          const std::string fast =
              capture_text::formatFloat(value, kind.isDouble);
          const std::string plain =
              capture_text_testing::plainFormatFloat(value, kind.isDouble);
          if (fast != plain && mismatches.fetch_add(1) < 20) {
            std::lock_guard<std::mutex> lock(printing);
            std::printf("%s: bits %016llx gives %s, the plain rule %s\n",
                        kind.name, static_cast<unsigned long long>(bits),
                        fast.c_str(), plain.c_str());
          }
        }
      });
    }
    for (std::thread &t : threads)
      t.join();
    std::printf("%s: %llu random patterns checked\n", kind.name,
                static_cast<unsigned long long>(patterns));
  }
  std::printf("%llu mismatches\n",
              static_cast<unsigned long long>(mismatches.load()));
  return mismatches.load() == 0 ? 0 : 1;
}
