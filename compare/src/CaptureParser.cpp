#include "velcomp/CaptureModel.h"

#include "ParserText.h"

#include <cstdint>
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

// The first byte equal to c in [p, end), or end. Lines are short, so a
// word at a time in place of a library call per line.
inline const char *findByte(const char *p, const char *end, char c)
{
#if defined(__GNUC__) && defined(__BYTE_ORDER__) &&                            \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  const uint64_t pattern = kOnes * uint8_t(c);
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    const uint64_t x = word ^ pattern;
    // The lowest flagged byte is the first zero byte of x, exactly.
    const uint64_t zeros = (x - kOnes) & ~x & kHighs;
    if (zeros)
      return p + (__builtin_ctzll(zeros) >> 3);
    p += 8;
  }
  while (p < end && *p != c)
    ++p;
  return p;
#else
  const void *found = std::memchr(p, c, size_t(end - p));
  return found ? static_cast<const char *>(found) : end;
#endif
}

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
    const char *begin = m_next;
    const char *stop = findByte(begin, m_end, '\n');
    m_next = stop == m_end ? m_end : stop + 1;
    ++m_number;
    // Trimmed in place: indentation is blanks, and most lines end in a
    // plain character.
    while (begin < stop && (*begin == ' ' || *begin == '\t'))
      ++begin;
    while (stop > begin &&
           (stop[-1] == ' ' || stop[-1] == '\t' || stop[-1] == '\r'))
      --stop;
    line = std::string_view(begin, size_t(stop - begin));
    return true;
  }

  // The 1-based number of the line last returned.
  size_t number() const { return m_number; }

private:
  const char *m_next;
  const char *m_end;
  size_t m_number{0};
};

// The text up to the first blank, and the position of that blank (npos
// when there is none).
inline size_t firstBlank(std::string_view text)
{
  const char *end = text.data() + text.size();
  const char *blank = findByte(text.data(), end, ' ');
  return blank == end ? std::string_view::npos : size_t(blank - text.data());
}

bool isExactly(std::string_view text, char c)
{
  return text.size() == 1 && text[0] == c;
}

template <size_t N> bool equals(std::string_view text, const char (&literal)[N])
{
  return text.size() == N - 1 && std::memcmp(text.data(), literal, N - 1) == 0;
}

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

// What the parser does with the entries of a block, by its ID and type.
enum class BlockKind
{
  Object,   // entries are name, type and value
  Array,    // entries are name and value
  Calls,    // entries are name and value
  Warnings, // every line is one value
  Device,   // entries are name, type and value
};

class Parser
{
public:
  Parser(std::string_view text, Model &model, std::string &error)
      : m_lines(text), m_model(model), m_error(error), m_entries(model.arena),
        m_items(model.itemArena)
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

    std::string_view text;
    while (m_lines.next(text)) {
      if (text.empty())
        continue;
      if (text.size() < 3 || text[text.size() - 2] != ' ' || text.back() != '{')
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

  static BlockKind kindOf(const Block &block)
  {
    if (block.isArray())
      return BlockKind::Array;
    if (equals(block.id, "calls"))
      return BlockKind::Calls;
    if (equals(block.id, "warnings"))
      return BlockKind::Warnings;
    if (equals(block.id, "device"))
      return BlockKind::Device;
    return BlockKind::Object;
  }

  // Reads the block whose header was the last line read, up to its "}".
  bool readBlock(std::string_view headerText)
  {
    const size_t headerLine = m_lines.number();
    const std::string_view header = headerText.substr(0, headerText.size() - 2);
    Block block;
    const size_t blank = firstBlank(header);
    block.id = header.substr(0, blank);
    if (blank != std::string_view::npos) {
      block.hasSubtype = true;
      block.subtype = trimView(header.substr(blank + 1));
    }
    block.type = block.id.substr(0, block.id.find('@'));

    const BlockKind kind = kindOf(block);
    const bool untypedEntries =
        kind == BlockKind::Array || kind == BlockKind::Calls;
    size_t dataLine = 0; // the line of the array's first data entry
    m_entries.start();
    for (;;) {
      std::string_view text;
      if (!m_lines.next(text)) {
        return failWith(fail(headerLine, "the block '" + std::string(block.id) +
                                             "' is not closed"));
      }
      if (text.empty())
        continue;
      if (isExactly(text, '}'))
        break;
      if (kind == BlockKind::Warnings) {
        m_entries.add().value = text;
        continue;
      }

      const size_t entryLine = m_lines.number();
      const size_t nameEnd = firstBlank(text);
      if (nameEnd == std::string_view::npos)
        return failWith(fail(entryLine, "expected '<name> <value>'"));
      Entry &entry = m_entries.add();
      entry.name = text.substr(0, nameEnd);
      const std::string_view rest = text.substr(nameEnd + 1);
      if (untypedEntries) {
        entry.value = rest;
      } else {
        const size_t typeEnd = firstBlank(rest);
        if (typeEnd == std::string_view::npos)
          return failWith(fail(entryLine, "expected '<name> <type> <value>'"));
        entry.type = rest.substr(0, typeEnd);
        // The line is trimmed, so only the front of the value can be.
        std::string_view value = rest.substr(typeEnd + 1);
        size_t skip = 0;
        while (skip < value.size() &&
               (value[skip] == ' ' || value[skip] == '\t'))
          ++skip;
        entry.value = value.substr(skip);
      }

      if (isExactly(entry.value, '[')) {
        entry.isList = true;
        if (!readItems(entry, entryLine))
          return false;
      } else if (equals(entry.value, "[]")) {
        entry.isList = true;
      } else if (isBrokenTuple(entry.value)) {
        return failWith(fail(entryLine, brokenTuple(entry.value)));
      }
      if (dataLine == 0 && equals(entry.name, "data"))
        dataLine = entryLine;
    }
    block.entries = m_entries.finish();
    if (kind == BlockKind::Array && !checkDataLength(block, dataLine))
      return false;
    return place(std::move(block), kind, headerLine);
  }

  // The items of a list whose "[" was the last line read, up to its "]".
  bool readItems(Entry &entry, size_t entryLine)
  {
    m_items.start();
    for (;;) {
      std::string_view item;
      if (!m_lines.next(item))
        return failWith(fail(entryLine, "the list is not closed with ']'"));
      if (isExactly(item, ']'))
        break;
      if (isBrokenTuple(item))
        return failWith(fail(m_lines.number(), brokenTuple(item)));
      m_items.add() = item;
    }
    entry.items = m_items.finish();
    return true;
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

  bool place(Block block, BlockKind kind, size_t headerLine)
  {
    switch (kind) {
    case BlockKind::Calls:
      m_model.calls = std::move(block);
      m_model.hasCalls = true;
      return true;
    case BlockKind::Warnings:
      m_model.warnings = std::move(block);
      return true;
    case BlockKind::Device:
      m_model.device = std::move(block);
      return true;
    case BlockKind::Object:
    case BlockKind::Array:
      break;
    }
    if (m_model.frameId.empty() && equals(block.type, "frame"))
      m_model.frameId = block.id;
    const std::string_view id = block.id;
    if (block.type.size() == id.size()) {
      return failWith(
          fail(headerLine, "'" + std::string(id) + "' is not an ID, 'type@n'"));
    }
    if (!m_model.objects.insert(std::move(block))) {
      return failWith(
          fail(headerLine, "the ID '" + std::string(id) + "' is used twice"));
    }
    return true;
  }

  Lines m_lines;
  Model &m_model;
  std::string &m_error;
  // The entries of the block being read and the items of the list being
  // read, written in place into the model's arenas.
  ModelArena::Run<Entry> m_entries;
  ModelArena::Run<Text> m_items;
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
