#pragma once

// Random pairs of small captures for the differential test: a scene, a copy
// of it with a few random changes, and random comparison options, written
// in the capture device's format.

#include "velcomp/Compare.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velcomp_reference {

// Kinds of cases the generator can be told to leave out, one per fault
// that velcomp had at some point.
enum Category : unsigned
{
  kMalformedValues = 1u << 0, // values that are no values of their type
  kDuplicateNames = 1u << 1,  // a name given twice in one block
  kBlobFiles = 1u << 2,       // blob files missing or of the wrong size
  kBlobInfinities = 1u << 3,  // infinities in float blobs
  kElementRules = 1u << 4,    // --ignore and --tol rules on array elements
  kBlockKinds = 1u << 5,      // objects of other kinds, incomplete arrays
  // Single-precision values whose distance lies so close to a tolerance
  // that their decimal texts, read at double precision, fall on the other
  // side of it.
  kSingleTexts = 1u << 6,
  // Objects shared between elements of unordered arrays, or reached both
  // from such an element and from elsewhere.
  kSharedUnordered = 1u << 7,
  kAllCategories = (1u << 8) - 1
};

// "all", "none", or names separated by commas ("malformed,kinds"); a name
// preceded by '-' is left out of all of them ("all,-blobs"). Throws
// std::invalid_argument for an unknown name.
unsigned categoriesFromText(const std::string &text);
std::string categoryNames(unsigned categories);

struct CaptureFiles
{
  std::string text;
  std::map<std::string, std::vector<uint8_t>> blobs; // name to content
};

struct RandomCase
{
  CaptureFiles expected;
  CaptureFiles actual;
  anari::velcomp::DiffOptions options;
  std::string changes;    // what was changed, one line each
  unsigned categories{0}; // the categories the case belongs to
};

RandomCase randomCase(uint64_t seed, unsigned categories);

// The options as velcomp's command line would give them.
std::string optionsText(const anari::velcomp::DiffOptions &options);

} // namespace velcomp_reference
