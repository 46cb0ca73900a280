#pragma once

// What velcomp compares: two capture files, or every capture file of the
// same name in two directories.

#include "ImageCompare.h"

#include <velcomp/Compare.h>

#include <string>
#include <vector>

namespace anari::velcomp::cli {

struct CapturePair
{
  std::string name; // the capture's file name
  std::string expectedPath;
  std::string actualPath;
  bool inExpected{true}; // false: only the actual directory has it
  bool inActual{true};   // false: only the expected directory has it
};

// One compared pair and its result. A capture on one side only differs by
// one note at its name.
struct PairOutcome
{
  CapturePair pair;
  DiffResult result;
  ImageComparison image; // of the pictures beside the captures, with --images
};

// True when both paths name directories.
bool areDirectories(const std::string &expected, const std::string &actual);

// Why a directory and a path that is not one cannot be compared: "cannot
// compare a directory with a file" (or a file with a directory), or "cannot
// read" the other path when it names nothing. Empty when both or neither
// are directories.
std::string mixedPaths(const std::string &expected, const std::string &actual);

// Every "*.capture" file directly in either directory, by name in byte
// order. False with a message in error when a directory cannot be listed.
bool directoryPairs(const std::string &expectedDir,
                    const std::string &actualDir,
                    std::vector<CapturePair> &pairs, std::string &error);

// The file name part of a path.
std::string fileName(const std::string &path);

// Compares one pair; a pair with one side missing gives its note.
DiffResult comparePair(const CapturePair &pair, const DiffOptions &options);

// Compares one pair and, when asked to, the pictures beside its captures; a
// picture that cannot be read makes the pair an error.
PairOutcome compareOutcome(const CapturePair &pair, const DiffOptions &options,
                           const ImageOptions &images);

} // namespace anari::velcomp::cli
