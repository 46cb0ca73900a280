#include "velcomp/CaptureModel.h"

#include "ParserText.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace anari::velcomp::detail {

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

// The lines of a text, one at a time, as views into it: split at every line
// feed, the empty piece after a final line feed left out.
class Lines
{
public:
  explicit Lines(std::string_view text)
      : m_next(text.data()), m_end(text.data() + text.size())
  {
  }

  // The next line, trimmed; false when there is none.
  bool next(std::string_view &line)
  {
    if (m_next == m_end)
      return false;
    const void *feed = std::memchr(m_next, '\n', size_t(m_end - m_next));
    const char *stop = feed ? static_cast<const char *>(feed) : m_end;
    line = trimView(std::string_view(m_next, size_t(stop - m_next)));
    m_next = feed ? stop + 1 : m_end;
    ++m_number;
    return true;
  }

  // The 1-based number of the line last returned.
  size_t number() const { return m_number; }

private:
  const char *m_next;
  const char *m_end;
  size_t m_number{0};
};

// A value that opens a tuple must close it, and only a tuple closes one;
// quoted texts are strings and free to hold either.
bool isBrokenTuple(std::string_view value)
{
  if (value.empty() || value.front() == '"')
    return false;
  return (value.front() == '(') != (value.back() == ')');
}

std::string brokenTuple(std::string_view value)
{
  return "'" + std::string(value) + "' is not a tuple, '(a, b, ...)'";
}

size_t countLines(std::string_view text)
{
  size_t lines = 1;
  for (const char *p = text.data(), *end = p + text.size();;) {
    const void *feed = std::memchr(p, '\n', size_t(end - p));
    if (!feed)
      return lines;
    ++lines;
    p = static_cast<const char *>(feed) + 1;
  }
}

class Parser
{
public:
  Parser(std::string_view text, Model &model, std::string &error)
      : m_text(text), m_lines(text), m_model(model), m_error(error)
  {
  }

  bool run()
  {
    std::string_view header;
    if (!m_lines.next(header))
      return failWith(kNotACapture);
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
    // Every block takes a header and a closing line; the room reserved
    // beyond what is used is never touched.
    m_model.objects.reserve(countLines(m_text) / 2 + 1);

    std::string_view text;
    while (m_lines.next(text)) {
      if (text.empty())
        continue;
      if (text.size() < 3 || text.substr(text.size() - 2) != " {")
        return failWith(fail(m_lines.number(), "expected a block, '<id> {'"));
      if (!readBlock(text))
        return false;
    }
    if (m_model.frameId.empty())
      return failWith("the capture has no frame");
    return true;
  }

private:
  bool failWith(const std::string &message)
  {
    m_error = message;
    return false;
  }

  // A copy of the collected entries in the model's arena.
  ModelList<Entry> keepEntries()
  {
    Entry *kept = m_model.arena.allocate<Entry>(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
      new (kept + i) Entry(std::move(m_entries[i]));
    const ModelList<Entry> list =
        ModelList<Entry>::view(kept, m_entries.size());
    m_entries.clear();
    return list;
  }

  ModelList<Text> keepItems()
  {
    Text *kept = m_model.arena.allocate<Text>(m_items.size());
    for (size_t i = 0; i < m_items.size(); ++i)
      new (kept + i) Text(m_items[i]);
    const ModelList<Text> list = ModelList<Text>::view(kept, m_items.size());
    m_items.clear();
    return list;
  }

  // Reads the block whose header was the last line read, up to its "}".
  bool readBlock(std::string_view headerText)
  {
    const size_t headerLine = m_lines.number();
    const std::string_view header = headerText.substr(0, headerText.size() - 2);
    Block block;
    const size_t blank = header.find(' ');
    block.id = header.substr(0, blank);
    if (blank != std::string_view::npos) {
      block.hasSubtype = true;
      block.subtype = trimView(header.substr(blank + 1));
    }
    block.type = block.id.substr(0, block.id.find('@'));

    const bool isWarnings = block.id == "warnings";
    const bool untypedEntries = block.isArray() || block.id == "calls";
    size_t dataLine = 0; // the line of the array's first data entry
    m_entries.clear();
    for (;;) {
      std::string_view text;
      if (!m_lines.next(text)) {
        return failWith(fail(headerLine, "the block '" + std::string(block.id) +
                                             "' is not closed"));
      }
      if (text.empty())
        continue;
      if (text == "}")
        break;
      if (isWarnings) {
        Entry entry;
        entry.value = text;
        m_entries.push_back(std::move(entry));
        continue;
      }

      const size_t entryLine = m_lines.number();
      const size_t nameEnd = text.find(' ');
      if (nameEnd == std::string_view::npos)
        return failWith(fail(entryLine, "expected '<name> <value>'"));
      Entry entry;
      entry.name = text.substr(0, nameEnd);
      const std::string_view rest = text.substr(nameEnd + 1);
      if (untypedEntries) {
        entry.value = rest;
      } else {
        const size_t typeEnd = rest.find(' ');
        if (typeEnd == std::string_view::npos)
          return failWith(fail(entryLine, "expected '<name> <type> <value>'"));
        entry.type = rest.substr(0, typeEnd);
        entry.value = trimView(rest.substr(typeEnd + 1));
      }

      if (entry.value == "[") {
        entry.isList = true;
        m_items.clear();
        for (;;) {
          std::string_view item;
          if (!m_lines.next(item))
            return failWith(fail(entryLine, "the list is not closed with ']'"));
          if (item == "]")
            break;
          if (isBrokenTuple(item))
            return failWith(fail(m_lines.number(), brokenTuple(item)));
          m_items.push_back(item);
        }
        entry.items = keepItems();
      } else if (entry.value == "[]") {
        entry.isList = true;
      } else if (isBrokenTuple(entry.value)) {
        return failWith(fail(entryLine, brokenTuple(entry.value)));
      }
      if (entry.name == "data" && dataLine == 0)
        dataLine = entryLine;
      m_entries.push_back(std::move(entry));
    }
    block.entries = keepEntries();
    if (block.isArray() && !checkDataLength(block, dataLine))
      return false;
    return place(std::move(block), headerLine);
  }

  // An inline data list holds exactly the elements its dimensions call for.
  bool checkDataLength(const Block &block, size_t dataLine)
  {
    const Entry *data = block.find("data");
    const Entry *dimensions = block.find("dimensions");
    if (!data || !data->isList || !dimensions)
      return true;
    const std::optional<uint64_t> count = elementCountOf(dimensions->value);
    const uint64_t items = data->items.size();
    if (count && *count == items)
      return true;
    const std::string called =
        count ? "not the " + std::to_string(*count) + " its dimensions call for"
              : "far fewer than its dimensions call for";
    return failWith(fail(dataLine, "the data list has " +
                                       std::to_string(items) + " items, " +
                                       called));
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
    const std::string_view id = block.id;
    if (id.find('@') == std::string_view::npos) {
      return failWith(
          fail(headerLine, "'" + std::string(id) + "' is not an ID, 'type@n'"));
    }
    if (!m_model.objects.insert(std::move(block))) {
      return failWith(
          fail(headerLine, "the ID '" + std::string(id) + "' is used twice"));
    }
    return true;
  }

  std::string_view m_text;
  Lines m_lines;
  Model &m_model;
  std::string &m_error;
  // The entries and list items of the block being read, reused for every
  // block so that they grow only to the largest block.
  std::vector<Entry> m_entries;
  std::vector<Text> m_items;
};

} // namespace

namespace {

bool parseWithin(const std::string &text, Model &model, std::string &error)
{
  try {
    return Parser(text, model, error).run();
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {
  }
  error = "not enough memory to read the capture";
  return false;
}

} // namespace

bool parseCapture(const std::string &text, Model &model, std::string &error)
{
  return parseWithin(text, model, error);
}

bool parseCapture(std::string &&text, Model &model, std::string &error)
{
  std::shared_ptr<const std::string> kept;
  try {
    kept = std::make_shared<const std::string>(std::move(text));
  } catch (const std::bad_alloc &) {
    error = "not enough memory to read the capture";
    return false;
  }
  model.ownText = kept;
  return parseWithin(*kept, model, error);
}

} // namespace anari::velcomp::detail
