#include "velcomp/CaptureModel.h"

#include "ParserText.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace anari::velcomp::detail {

namespace {

// trim on a view, so that lines are cut up without copies.
std::string_view trimView(std::string_view text)
{
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
    ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' ||
                         text[end - 1] == '\r'))
    --end;
  return text.substr(begin, end - begin);
}

} // namespace

std::string trim(const std::string &text)
{
  return std::string(trimView(text));
}

std::string fail(size_t lineNumber, const std::string &message)
{
  return "line " + std::to_string(lineNumber) + ": " + message;
}

namespace {

constexpr int kMinVersion = 1;
constexpr int kMaxVersion = 2;
const char *const kNotACapture =
    "not a capture: the first line is not 'anari-capture <version>'";

// The lines of a text as views into it: split at every line feed, a final
// empty piece dropped once.
std::vector<std::string_view> splitLines(const std::string &text)
{
  std::vector<std::string_view> lines;
  const std::string_view all(text);
  size_t begin = 0;
  for (;;) {
    const size_t feed = all.find('\n', begin);
    if (feed == std::string_view::npos) {
      lines.push_back(all.substr(begin));
      break;
    }
    lines.push_back(all.substr(begin, feed - begin));
    begin = feed + 1;
  }
  if (!lines.empty() && lines.back().empty())
    lines.pop_back();
  return lines;
}

class Parser
{
public:
  Parser(const std::string &text, Model &model, std::string &error)
      : m_lines(splitLines(text)), m_model(model), m_error(error)
  {
  }

  bool run()
  {
    if (m_lines.empty())
      return failWith(kNotACapture);
    const std::string_view header = line(0);
    constexpr std::string_view kMagic = "anari-capture ";
    if (header.substr(0, kMagic.size()) != kMagic)
      return failWith(kNotACapture);
    const std::string versionText(header.substr(kMagic.size()));
    const int version = std::atoi(versionText.c_str());
    if (version < kMinVersion || version > kMaxVersion) {
      return failWith("unsupported capture format version " + versionText +
                      " (this reader supports versions " +
                      std::to_string(kMinVersion) + " to " +
                      std::to_string(kMaxVersion) + ")");
    }

    size_t cursor = 1;
    while (cursor < m_lines.size()) {
      const std::string_view text = line(cursor);
      if (text.empty()) {
        ++cursor;
        continue;
      }
      if (text.size() < 3 || text.substr(text.size() - 2) != " {")
        return failWith(fail(cursor + 1, "expected a block, '<id> {'"));
      if (!readBlock(text, cursor))
        return false;
    }
    if (m_model.frameId.empty())
      return failWith("the capture has no frame");
    return true;
  }

private:
  // Line i (0-based), trimmed.
  std::string_view line(size_t i) const { return trimView(m_lines[i]); }

  bool failWith(const std::string &message)
  {
    m_error = message;
    return false;
  }

  // Reads the block whose header is at cursor; leaves cursor after its "}".
  bool readBlock(std::string_view headerText, size_t &cursor)
  {
    const size_t headerLine = cursor + 1;
    const std::string_view header = headerText.substr(0, headerText.size() - 2);
    Block block;
    const size_t blank = header.find(' ');
    block.id = std::string(header.substr(0, blank));
    if (blank != std::string_view::npos) {
      block.hasSubtype = true;
      block.subtype = std::string(trimView(header.substr(blank + 1)));
    }
    block.type = block.id.substr(0, block.id.find('@'));

    const bool isWarnings = block.id == "warnings";
    const bool untypedEntries = block.isArray() || block.id == "calls";
    ++cursor;
    for (;;) {
      if (cursor >= m_lines.size()) {
        return failWith(
            fail(headerLine, "the block '" + block.id + "' is not closed"));
      }
      const std::string_view text = line(cursor);
      ++cursor;
      if (text.empty())
        continue;
      if (text == "}")
        break;
      if (isWarnings) {
        Entry entry;
        entry.value = std::string(text);
        block.entries.push_back(std::move(entry));
        continue;
      }

      const size_t entryLine = cursor; // 1-based number of the line just read
      const size_t nameEnd = text.find(' ');
      if (nameEnd == std::string_view::npos)
        return failWith(fail(entryLine, "expected '<name> <value>'"));
      Entry entry;
      entry.name = std::string(text.substr(0, nameEnd));
      const std::string_view rest = text.substr(nameEnd + 1);
      if (untypedEntries) {
        entry.value = std::string(rest);
      } else {
        const size_t typeEnd = rest.find(' ');
        if (typeEnd == std::string_view::npos)
          return failWith(fail(entryLine, "expected '<name> <type> <value>'"));
        entry.type = std::string(rest.substr(0, typeEnd));
        entry.value = std::string(trimView(rest.substr(typeEnd + 1)));
      }

      if (entry.value == "[") {
        entry.isList = true;
        for (;;) {
          if (cursor >= m_lines.size()) {
            return failWith(fail(entryLine, "the list is not closed with ']'"));
          }
          const std::string_view item = line(cursor);
          ++cursor;
          if (item == "]")
            break;
          entry.items.emplace_back(item);
        }
      } else if (entry.value == "[]") {
        entry.isList = true;
      }
      block.entries.push_back(std::move(entry));
    }
    return place(std::move(block), headerLine);
  }

  bool place(Block block, size_t headerLine)
  {
    if (block.id == "calls") {
      m_model.calls = std::move(block);
      m_model.hasCalls = true;
      return true;
    }
    if (block.id == "warnings") {
      m_model.warnings = std::move(block);
      return true;
    }
    if (block.id == "device") {
      m_model.device = std::move(block);
      return true;
    }
    if (block.type == "frame" && m_model.frameId.empty())
      m_model.frameId = block.id;
    if (block.id.find('@') == std::string::npos) {
      return failWith(
          fail(headerLine, "'" + block.id + "' is not an ID, 'type@n'"));
    }
    auto [at, inserted] = m_model.objects.try_emplace(block.id);
    if (!inserted)
      return failWith(
          fail(headerLine, "the ID '" + block.id + "' is used twice"));
    at->second = std::move(block);
    return true;
  }

  std::vector<std::string_view> m_lines;
  Model &m_model;
  std::string &m_error;
};

} // namespace

bool parseCapture(const std::string &text, Model &model, std::string &error)
{
  try {
    return Parser(text, model, error).run();
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {
  }
  error = "not enough memory to read the capture";
  return false;
}

} // namespace anari::velcomp::detail
