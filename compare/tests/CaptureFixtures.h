#pragma once

// Small helpers that build captures as text and run comparisons on them.

#include "velcomp/Compare.h"

#include <string>
#include <vector>

namespace velcomp_test {

using anari::velcomp::Capture;
using anari::velcomp::DiffOptions;
using anari::velcomp::DiffResult;
using anari::velcomp::Outcome;

// A format version 2 capture made of the given blocks.
inline std::string captureText(const std::string &blocks)
{
  return "anari-capture 2\n" + blocks;
}

inline Capture inMemory(const std::string &blocks)
{
  Capture capture;
  capture.text = captureText(blocks);
  return capture;
}

inline DiffResult diffTexts(const std::string &expectedBlocks,
                            const std::string &actualBlocks,
                            const DiffOptions &options = {})
{
  return anari::velcomp::diffCaptures(inMemory(expectedBlocks),
                                      inMemory(actualBlocks), options);
}

// The kept differences as report lines.
inline std::vector<std::string> messages(const DiffResult &result)
{
  std::vector<std::string> lines;
  for (const auto &difference : result.differences)
    lines.push_back(difference.message());
  return lines;
}

// A frame whose world holds the given surface IDs in its surface array; the
// surfaces and what they refer to are added by the caller.
inline std::string worldWithSurfaces(const std::vector<std::string> &surfaces)
{
  std::string text = "frame@0 {\n  world ANARI_WORLD world@0\n}\n"
                     "world@0 {\n  surface ANARI_ARRAY1D array1d@0\n}\n"
                     "array1d@0 {\n  elementType ANARI_SURFACE\n"
                     "  dimensions (" +
                     std::to_string(surfaces.size()) + ")\n  data [\n";
  for (const auto &id : surfaces)
    text += "    " + id + "\n";
  return text + "  ]\n}\n";
}

} // namespace velcomp_test
