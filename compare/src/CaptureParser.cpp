#include "CaptureModel.h"

#include "ParserPieces.h"
#include "ParserText.h"

#include "capture_text/BlobName.h"
#include "capture_text/FormatHeader.h"
#include "capture_text/PrintableText.h"
#include "capture_text/ValueCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

constexpr int kMinVersion = capture_text::kOldestCaptureVersion;
constexpr int kMaxVersion = capture_text::kCaptureVersion;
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

// Capture text quoted in a message, its control bytes escaped.
std::string quoted(std::string_view text)
{
  return "'" + capture_text::printableText(text) + "'";
}

std::string brokenTuple(std::string_view value)
{
  return quoted(value) + " is not a tuple, '(a, b, ...)'";
}

std::string notAValue(std::string_view value, std::string_view type)
{
  return quoted(value) + " is not a value of type " +
         capture_text::printableText(type);
}

// The fields of an array block, each at most once.
enum ArrayField : unsigned
{
  kElementType,
  kDimensions,
  kData,
  kCount,
  kMin,
  kMax,
  kBlob,
  kArrayFields
};
constexpr std::string_view kArrayFieldNames[kArrayFields] = {
    "elementType", "dimensions", "data", "count", "min", "max", "blob"};

int arrayFieldOf(std::string_view name)
{
  for (unsigned i = 0; i < kArrayFields; ++i) {
    if (name == kArrayFieldNames[i])
      return int(i);
  }
  return -1;
}

// "(a)", "(a, b)" or "(a, b, c)" of unsigned sizes; count is their product,
// UINT64_MAX when that does not fit in 64 bits.
bool readDimensions(std::string_view text, uint64_t &count)
{
  if (text.size() < 3 || text.front() != '(' || text.back() != ')')
    return false;
  const uint64_t n = 1 + uint64_t(std::count(text.begin(), text.end(), ','));
  if (n > 3)
    return false;
  const std::string_view parts =
      n == 1 ? text.substr(1, text.size() - 2) : text;
  count = 1;
  bool overflow = false;
  const bool ok =
      capture_text::forEachPart(parts, n, [&](uint64_t, std::string_view part) {
        uint64_t size;
        if (!capture_text::readUIntText(part, 8, size))
          return false;
        if (size != 0 && count > UINT64_MAX / size)
          overflow = true;
        count *= size;
        return true;
      });
  if (overflow)
    count = UINT64_MAX;
  return ok;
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

// A block read by a parser of one piece of the text, for the model.
struct ReadBlock
{
  Block block;
  BlockKind kind;
};

class Parser
{
public:
  Parser(std::string_view text, Model &model, std::string &error)
      : Parser(text, model, error, model.arena, model.itemArena)
  {
  }
  // A parser of one piece of the text after its header line, whose blocks
  // go into `read` in place of the model.
  Parser(std::string_view piece, Model &model, std::string &error,
         ModelArena &entries, ModelArena &items,
         std::vector<ReadBlock> *read = nullptr)
      : m_lines(piece), m_model(model), m_error(error), m_entries(entries),
        m_items(items), m_read(read)
  {
  }

  // Reads the whole text; with `firstPiece`, the text is the first piece of
  // a capture, whose frame may come later.
  bool run(bool firstPiece = false)
  {
    if (!readHeader() || !readBlocks())
      return false;
    if (!firstPiece && m_model.frameId.empty())
      return failWith("the capture has no frame");
    return true;
  }

  // The blocks of a piece that starts and ends between two blocks; false
  // also when it does not.
  bool runPiece() { return readBlocks(); }

  // Puts a block that a piece's parser read into the model, as reading it
  // here would have; false where that would have failed.
  bool take(ReadBlock &&read)
  {
    return place(std::move(read.block), read.kind, 0);
  }

private:
  bool readHeader()
  {
    std::string_view header;
    if (!m_lines.next(header))
      return failWith(kNotACapture);
    constexpr std::string_view kMagic = capture_text::kCaptureMagic;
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
    return true;
  }

  bool readBlocks()
  {
    std::string_view text;
    while (m_lines.next(text)) {
      if (text.empty())
        continue;
      if (text.size() < 3 || text[text.size() - 2] != ' ' || text.back() != '{')
        return failWith(fail(m_lines.number(), "expected a block, '<id> {'"));
      if (!readBlock(text))
        return false;
    }
    return true;
  }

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
    block.type = capture_text::idPrefixOfId(block.id);

    const BlockKind kind = kindOf(block);
    const bool untypedEntries =
        kind == BlockKind::Array || kind == BlockKind::Calls;
    std::fill(std::begin(m_arrayLines), std::end(m_arrayLines), 0);
    m_entries.start();
    for (;;) {
      std::string_view text;
      if (!m_lines.next(text)) {
        return failWith(fail(headerLine, "the block " + quoted(block.id) +
                                             " is not closed"));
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
      if (!noteName(block, kind, entry.name, entryLine, m_entries.size() - 1))
        return false;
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
      if (!checkEntry(kind, entry, entryLine))
        return false;
    }
    block.entries = m_entries.finish();
    if (!checkNames(block, kind, headerLine))
      return false;
    if (kind == BlockKind::Array && !checkArray(block, headerLine))
      return false;
    return place(std::move(block), kind, headerLine);
  }

  // Names must be unique in a block. The device writes them in ascending
  // order, which needs no more than the previous name to check; any other
  // order is checked at the block's end.
  bool noteName(const Block &block, BlockKind kind, std::string_view name,
                size_t line, size_t index)
  {
    if (kind == BlockKind::Array) {
      const int field = arrayFieldOf(name);
      if (field < 0) {
        return failWith(
            fail(line, quoted(name) + " is not a field of an array block"));
      }
      if (m_arrayLines[field] != 0)
        return failWith(twice(block, name, line));
      m_arrayLines[field] = line;
      m_arrayIndex[field] = index;
      return true;
    }
    if (!m_unsorted && index > 0 && !ascending(m_previousName, name))
      m_unsorted = true;
    m_previousName = name;
    return true;
  }

  // Byte order; most names part at their first byte.
  static bool ascending(std::string_view x, std::string_view y)
  {
    if (!x.empty() && !y.empty() && x[0] != y[0])
      return uint8_t(x[0]) < uint8_t(y[0]);
    return x < y;
  }

  std::string twice(const Block &block, std::string_view name, size_t line)
  {
    return fail(line, "the name " + quoted(name) + " is given twice in " +
                          quoted(block.id));
  }

  bool checkNames(const Block &block, BlockKind kind, size_t headerLine)
  {
    if (kind == BlockKind::Array || !m_unsorted)
      return true;
    m_unsorted = false;
    // Names out of order: rare enough to sort them. The first entry in file
    // order that repeats an earlier name is the error.
    std::vector<const Entry *> byName;
    byName.reserve(block.entries.size());
    for (const Entry &entry : block.entries)
      byName.push_back(&entry);
    std::stable_sort(
        byName.begin(), byName.end(),
        [](const Entry *x, const Entry *y) { return x->name < y->name; });
    const Entry *first = nullptr;
    for (size_t i = 1; i < byName.size(); ++i) {
      if (byName[i]->name == byName[i - 1]->name &&
          (!first || byName[i] < first))
        first = byName[i];
    }
    if (!first)
      return true;
    // Its line: the line feeds between the block's header and the entry.
    const size_t line =
        headerLine +
        size_t(std::count(block.id.data(), first->name.data(), '\n'));
    return failWith(twice(block, first->name, line));
  }

  // The value of an entry line read against its type.
  bool checkEntry(BlockKind kind, const Entry &entry, size_t line)
  {
    using capture_text::ValueForm;
    switch (kind) {
    case BlockKind::Object:
    case BlockKind::Device: {
      // References are most entries of a capture; isObjectType knows their
      // type names without a lookup.
      if (isObjectType(entry.type)) {
        if (entry.isList || !capture_text::isReferenceText(entry.value))
          return failWith(fail(line, notAValue(entry.value, entry.type)));
        return true;
      }
      const capture_text::TypeInfo *type = capture_text::typeNamed(entry.type);
      if (!type)
        return failWith(fail(line, quoted(entry.type) + " is not a type name"));
      const ValueForm form = capture_text::parameterForm(*type);
      if (form == ValueForm::StringList) {
        if (!entry.isList)
          return failWith(fail(line, notAValue(entry.value, entry.type)));
        for (size_t i = 0; i < entry.items.size(); ++i) {
          if (!capture_text::readQuoted(entry.items[i], nullptr))
            return failWith(
                fail(line + 1 + i, notAValue(entry.items[i], "ANARI_STRING")));
        }
        return true;
      }
      if (entry.isList || !capture_text::isValueText(form, *type, entry.value))
        return failWith(fail(line, notAValue(entry.value, entry.type)));
      return true;
    }
    case BlockKind::Calls: {
      uint64_t count;
      if (entry.isList || !capture_text::readUIntText(entry.value, 8, count))
        return failWith(fail(line, quoted(entry.value) + " is not a count"));
      return true;
    }
    case BlockKind::Array:
    case BlockKind::Warnings:
      return true;
    }
    return true;
  }

  bool failAt(ArrayField field, const std::string &message)
  {
    return failWith(fail(m_arrayLines[field], message));
  }

  // The fields of an array block against one another: the element type
  // and the dimensions, then either a data list of such elements or the
  // count and blob (with its extremes) of a value array.
  bool checkArray(const Block &block, size_t headerLine)
  {
    const auto lacks = [&](const char *what) {
      return failWith(fail(headerLine, "the array block " + quoted(block.id) +
                                           " has no " + what));
    };
    const auto field = [&](ArrayField f) {
      return m_arrayLines[f] ? &block.entries[m_arrayIndex[f]] : nullptr;
    };
    const Entry *type = field(kElementType);
    const Entry *dimensions = field(kDimensions);
    const Entry *data = field(kData);
    const Entry *count = field(kCount);
    const Entry *blob = field(kBlob);
    const Entry *extremes[2] = {field(kMin), field(kMax)};
    if (!type)
      return lacks("elementType");
    if (!dimensions)
      return lacks("dimensions");
    const capture_text::TypeInfo *info =
        type->isList ? nullptr : capture_text::typeNamed(type->value);
    if (!info)
      return failAt(kElementType, quoted(type->value) + " is not a type name");
    uint64_t elements = 0;
    if (dimensions->isList || !readDimensions(dimensions->value, elements)) {
      return failAt(kDimensions, quoted(dimensions->value) +
                                     " is not 1 to 3 sizes, '(a, b, c)'");
    }
    if (data) {
      if (count || blob || extremes[0] || extremes[1]) {
        const ArrayField other = count         ? kCount
                                 : blob        ? kBlob
                                 : extremes[0] ? kMin
                                               : kMax;
        return failAt(other, "an array block with a data list has no " +
                                 std::string(kArrayFieldNames[other]));
      }
      if (!data->isList)
        return failAt(kData, quoted(data->value) + " is not a data list, '['");
      return checkDataLength(*data, *dimensions, m_arrayLines[kData]) &&
             checkItems(*data, *info, m_arrayLines[kData]);
    }
    if (!blob)
      return lacks("data list and no blob");
    if (elements == UINT64_MAX) {
      return failAt(kDimensions, quoted(dimensions->value) +
                                     " calls for more elements than 64 bits "
                                     "count");
    }
    if (capture_text::isObjectTypeCode(info->code)) {
      return failAt(kBlob, "an object array is never stored as a blob, "
                           "its elements are listed");
    }
    if (!count)
      return lacks("count");
    uint64_t n;
    if (count->isList || !capture_text::readUIntText(count->value, 8, n))
      return failAt(kCount, quoted(count->value) + " is not a count");
    if (n != elements) {
      return failAt(kCount, "the count " + std::to_string(n) + " is not the " +
                                std::to_string(elements) +
                                " its dimensions call for");
    }
    for (int i = 0; i < 2; ++i) {
      const Entry *e = extremes[i];
      if (e && (e->isList ||
                capture_text::elementForm(*info) !=
                    capture_text::ValueForm::Element ||
                !capture_text::isElementText(info->layout, e->value)))
        return failAt(i == 0 ? kMin : kMax, notAValue(e->value, info->name));
    }
    if (blob->isList || !capture_text::isBlobName(std::string(blob->value))) {
      return failAt(
          kBlob, quoted(blob->value) +
                     " is not a blob name, 16 lower-case hexadecimal digits");
    }
    return true;
  }

  // Every element of a data list read against the element type.
  bool checkItems(const Entry &data, const capture_text::TypeInfo &type,
                  size_t dataLine)
  {
    using capture_text::ValueForm;
    const ValueForm form = capture_text::elementForm(type);
    const capture_text::Layout &layout = type.layout;
    for (size_t i = 0; i < data.items.size(); ++i) {
      const std::string_view item = data.items[i];
      bool ok;
      if (form == ValueForm::Element)
        ok = capture_text::isElementText(layout, item);
      else if (form == ValueForm::Reference)
        ok = capture_text::isReferenceText(item) || item == "<opaque>";
      else
        ok = item == "<opaque>";
      if (!ok)
        return failWith(fail(dataLine + 1 + i, notAValue(item, type.name)));
    }
    return true;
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
  bool checkDataLength(const Entry &data, const Entry &dimensions,
                       size_t dataLine)
  {
    const std::optional<uint64_t> count = elementCountOf(dimensions.value);
    const uint64_t items = data.items.size();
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
    if (m_read) {
      m_read->push_back({std::move(block), kind});
      return true;
    }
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
      return failWith(fail(headerLine, quoted(id) + " is not an ID, 'type@n'"));
    }
    if (!m_model.objects.insert(std::move(block))) {
      return failWith(
          fail(headerLine, "the ID " + quoted(id) + " is used twice"));
    }
    return true;
  }

  Lines m_lines;
  // The last name of the block being read, and whether its names have come
  // in ascending order so far.
  std::string_view m_previousName;
  bool m_unsorted{false};
  // The line of each field of the array block being read, 0 for none, and
  // its place among the block's entries.
  size_t m_arrayLines[kArrayFields]{};
  size_t m_arrayIndex[kArrayFields]{};
  Model &m_model;
  std::string &m_error;
  // The entries of the block being read and the items of the list being
  // read, written in place into the model's arenas.
  ModelArena::Run<Entry> m_entries;
  ModelArena::Run<Text> m_items;
  std::vector<ReadBlock> *m_read{nullptr};
};

} // namespace

namespace {

// Where the pieces of a text start, and its end: after the header line's
// piece, each just past a line "}" at or after an even share of the text.
// Such a place may still lie inside a block (a "}" in a list); the piece
// before it then fails.
std::vector<size_t> pieceStarts(std::string_view text, size_t pieces)
{
  std::vector<size_t> starts{0};
  for (size_t k = 1; k < pieces; ++k) {
    const size_t from = std::max(starts.back(), text.size() / pieces * k);
    const size_t close = text.find("\n}\n", from);
    if (close == std::string_view::npos || close + 3 >= text.size())
      break;
    starts.push_back(close + 3);
  }
  starts.push_back(text.size());
  return starts;
}

// One piece after the first, read on a thread of its own.
struct Piece
{
  std::string_view text;
  ModelArena entries, items;
  std::vector<ReadBlock> read;
  std::string error;
  bool ok{false};

  void parse(Model &model)
  {
    try {
      ok = Parser(text, model, error, entries, items, &read).runPiece();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
  }
};

// Reads the pieces at once and puts their blocks into the model in file
// order; false where reading the text in one piece would have to tell.
bool readPieces(const std::string &text, const std::vector<size_t> &starts,
                Model &model)
{
  std::vector<Piece> rest(starts.size() - 2);
  for (size_t k = 0; k < rest.size(); ++k)
    rest[k].text = std::string_view(text).substr(starts[k + 1],
                                                 starts[k + 2] - starts[k + 1]);
  std::vector<std::thread> workers;
  workers.reserve(rest.size());
  const auto joinAll = [&] {
    for (std::thread &worker : workers)
      worker.join();
  };
  bool ok = false;
  try {
    for (Piece &piece : rest) {
      try {
        workers.emplace_back([&piece, &model] { piece.parse(model); });
      } catch (const std::system_error &) {
        piece.parse(model); // no thread to be had: read it here
      }
    }
    std::string error;
    ok = Parser(std::string_view(text).substr(0, starts[1]), model, error)
             .run(true);
  } catch (...) {
    joinAll();
    throw;
  }
  joinAll();

  std::string error;
  Parser whole(std::string_view(), model, error);
  for (Piece &piece : rest) {
    ok = ok && piece.ok;
    for (ReadBlock &read : piece.read)
      ok = ok && whole.take(std::move(read));
    std::vector<ReadBlock>().swap(piece.read);
    model.arena.adopt(std::move(piece.entries));
    model.itemArena.adopt(std::move(piece.items));
  }
  return ok && !model.frameId.empty();
}

bool parseWithin(const std::string &text, Model &model, std::string &error,
                 size_t pieces)
{
  try {
    if (pieces > 1) {
      // Memory that runs out in pieces may still do for one piece.
      bool read = false;
      try {
        const std::vector<size_t> starts = pieceStarts(text, pieces);
        read = starts.size() > 2 && readPieces(text, starts, model);
      } catch (const std::bad_alloc &) {
      } catch (const std::length_error &) {
      }
      if (read)
        return true;
      // Read again in one piece, for its model or its message.
      std::shared_ptr<const std::string> kept = std::move(model.ownText);
      model = Model();
      model.ownText = std::move(kept);
    }
    return Parser(text, model, error).run();
  } catch (const std::bad_alloc &) {
  } catch (const std::length_error &) {
  }
  error = "not enough memory to read the capture";
  return false;
}

bool parseWithin(const std::string &text, Model &model, std::string &error)
{
  return parseWithin(text, model, error, parserPiecesFor(text.size()));
}

} // namespace

size_t parserPiecesFor(size_t textBytes)
{
  // A piece is worth its thread from a few megabytes on.
  constexpr size_t kPieceBytes = size_t(2) << 20;
  constexpr size_t kMostPieces = 8;
  const size_t threads = std::max(1u, std::thread::hardware_concurrency());
  return std::max<size_t>(
      1, std::min({kMostPieces, threads, textBytes / kPieceBytes}));
}

bool parseCaptureInPieces(const std::string &text, Model &model,
                          std::string &error, size_t pieces)
{
  return parseWithin(text, model, error, pieces);
}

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
