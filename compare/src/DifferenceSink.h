#pragma once

// Where the engine puts the differences it finds. The real comparison
// records them in a DiffResult up to the report limit and counts the rest;
// a trial comparison of an unordered array only counts them, and apart
// those of structure, by which the closest of several partners is chosen.

#include "velcomp/DiffResult.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace anari::velcomp {

class DifferenceSink
{
public:
  virtual ~DifferenceSink() = default;

  // Whether this sink keeps texts, deviations and summaries at all; one
  // that does not only needs to know that something differs.
  bool records() const { return m_kept != nullptr; }
  // Counts a difference that will not be kept and says so; callers then
  // skip building its texts. False, with nothing counted, when the next add
  // or addNote keeps it.
  virtual bool countedOnly() = 0;
  virtual void add(const std::string &path, std::string_view expectedText,
                   std::string_view actualText) = 0;
  virtual void addNote(const std::string &path, const std::string &note) = 0;
  // Counts a difference without texts (an array element beyond those
  // listed).
  virtual void count() = 0;
  // Notes that n of the differences met are of structure: subtypes,
  // parameters present on one side, types, references, array shapes.
  virtual void countStructure(size_t n = 1) = 0;
  // The note that stands for the unlisted differing elements of an array,
  // each already counted.
  virtual void addSummary(const std::string &path, uint64_t unlisted) = 0;
  // Keeps the largest deviations of two differing float values, component
  // k of n, at the path where() gives.
  template <typename Where>
  void noteDeviation(double expected, double actual, size_t k, size_t n,
                     Where &&where);

protected:
  explicit DifferenceSink(DiffResult *kept) : m_kept(kept) {}

private:
  DiffResult *m_kept; // null when nothing is kept
};

// Records into a result: every difference counted in total, the first
// maxDifferences kept.
class RecordingSink final : public DifferenceSink
{
public:
  RecordingSink(DiffResult &result, size_t maxDifferences)
      : DifferenceSink(&result), m_result(result), m_max(maxDifferences)
  {
  }

  bool countedOnly() override;
  void add(const std::string &path, std::string_view expectedText,
           std::string_view actualText) override;
  void addNote(const std::string &path, const std::string &note) override;
  void count() override { ++m_result.total; }
  void countStructure(size_t = 1) override {}
  void addSummary(const std::string &path, uint64_t unlisted) override;

private:
  bool full() const { return m_result.differences.size() >= m_max; }
  DiffResult &m_result;
  size_t m_max;
};

// Counts only, as a trial does.
class CountingSink final : public DifferenceSink
{
public:
  CountingSink() : DifferenceSink(nullptr) {}
  bool countedOnly() override
  {
    ++m_differences;
    return true;
  }
  void add(const std::string &, std::string_view, std::string_view) override
  {
    ++m_differences;
  }
  void addNote(const std::string &, const std::string &) override
  {
    ++m_differences;
  }
  void count() override { ++m_differences; }
  void countStructure(size_t n = 1) override { m_structure += n; }
  void addSummary(const std::string &, uint64_t) override {}

  size_t differences() const { return m_differences; }
  size_t structure() const { return m_structure; }

private:
  size_t m_differences{0};
  size_t m_structure{0}; // the structural share of m_differences
};

template <typename Where>
void DifferenceSink::noteDeviation(double x, double y, size_t k, size_t n,
                                   Where &&where)
{
  if (!m_kept || !std::isfinite(x) || !std::isfinite(y) || x == y)
    return;
  const double absolute = std::fabs(x - y);
  const double relative = absolute / std::max(std::fabs(x), std::fabs(y));
  for (auto [deviation, value] :
       {std::pair(&m_kept->largestAbsolute, absolute),
        std::pair(&m_kept->largestRelative, relative)}) {
    if (deviation->components == 0 || value > deviation->value) {
      deviation->value = value;
      deviation->path = where();
      deviation->component = k;
      deviation->components = n;
    }
  }
}

} // namespace anari::velcomp
