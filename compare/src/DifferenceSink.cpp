/*
 * Keeps the total exact while bounding the list of kept differences: a difference is counted once,
 * by countedOnly when the list is full, otherwise by the add or addNote that follows.
 */
#include "DifferenceSink.h"

namespace anari::velcomp {

bool RecordingSink::countedOnly()
{
  if (!full())
    return false;
  ++m_result.total;
  return true;
}

void RecordingSink::add(const std::string &path, std::string_view expectedText,
                        std::string_view actualText)
{
  ++m_result.total;
  if (full())
    return;
  m_result.differences.push_back(
      Difference{path, std::string(expectedText), std::string(actualText), {}});
}

void RecordingSink::addNote(const std::string &path, const std::string &note)
{
  ++m_result.total;
  if (full())
    return;
  m_result.differences.push_back(Difference{path, {}, {}, note});
}

void RecordingSink::addSummary(const std::string &path, uint64_t unlisted)
{
  // Takes a place in the list like other entries but leaves total alone.
  if (full())
    return;
  m_result.differences.push_back(
      Difference{path,
                 {},
                 {},
                 std::to_string(unlisted) + " more elements differ",
                 unlisted});
}

} // namespace anari::velcomp
