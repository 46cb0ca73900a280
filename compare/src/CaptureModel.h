#pragma once

// The in-memory model of one capture file and the helpers that interpret its
// value texts. The reader is shallow: values stay text, and the comparison
// engine decodes them with layoutOf, isObjectType, splitTuple and formatFloat.

#include "ModelList.h"
#include "capture_text/FloatText.h"
#include "capture_text/Layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace anari::velcomp::detail {

// The layout record and the float text are shared with the capture device, so
// that a value shown in a difference reads exactly as in the capture file.
using capture_text::formatFloat;
using capture_text::Layout;

// The texts of the model are views of the capture text it was parsed from
// (see parseCapture), so the model is cheap to build and to drop. A Text is
// such a view that also turns into a std::string where one is asked for.
class Text : public std::string_view
{
public:
  using std::string_view::basic_string_view;
  constexpr Text(std::string_view view) noexcept : std::string_view(view) {}
  Text(const std::string &text) noexcept : std::string_view(text) {}
  operator std::string() const { return std::string(data(), size()); }
};

inline std::string operator+(std::string text, Text tail)
{
  return text.append(tail.data(), tail.size());
}
inline std::string operator+(Text head, const std::string &text)
{
  return std::string(head).append(text);
}
inline std::string operator+(const char *head, Text tail)
{
  return std::string(head).append(tail.data(), tail.size());
}
inline std::string operator+(Text head, const char *tail)
{
  return std::string(head).append(tail);
}
inline std::string operator+(Text head, Text tail)
{
  return std::string(head).append(tail.data(), tail.size());
}

// One entry line of a block, or one bracketed list spanning several lines.
struct Entry
{
  Text name;  // empty in the "warnings" block
  Text type;  // empty in array blocks, "calls" and "warnings"
  Text value; // "[" or "[]" for a list
  bool isList{false};
  ModelList<Text> items; // the trimmed lines of a list
};

// One block, from its header line to its closing "}".
struct Block
{
  Text id;      // "geometry@3", "device", "calls", "warnings", ...
  Text type;    // id up to its first '@'
  Text subtype; // as written, double quotes included
  bool hasSubtype{false};
  ModelList<Entry> entries; // in file order

  // True when type begins with "array".
  bool isArray() const
  {
    return type.size() >= 5 && std::memcmp(type.data(), "array", 5) == 0;
  }
  // The first entry with exactly this name, or null.
  const Entry *find(std::string_view name) const
  {
    // The first byte settles most names before the length-wise compare.
    for (const Entry &entry : entries) {
      if (entry.name.size() == name.size() &&
          (name.empty() ||
           (entry.name[0] == name[0] &&
            std::memcmp(entry.name.data(), name.data(), name.size()) == 0)))
        return &entry;
    }
    return nullptr;
  }
};

// The object blocks of a capture by ID. Blocks are numbered in file order
// (find and indexOf take one probe of a hash table); iteration gives them in
// byte order of their IDs, as (ID, block) pairs.
class ObjectMap
{
public:
  static constexpr size_t npos = size_t(-1);
  using value_type = std::pair<Text, const Block &>;

  class const_iterator
  {
  public:
    value_type operator*() const;
    const_iterator &operator++()
    {
      ++m_rank;
      return *this;
    }
    bool operator==(const const_iterator &other) const
    {
      return m_rank == other.m_rank;
    }
    bool operator!=(const const_iterator &other) const
    {
      return m_rank != other.m_rank;
    }

  private:
    friend class ObjectMap;
    const_iterator(const ObjectMap *map, size_t rank) : m_map(map), m_rank(rank)
    {
    }
    const ObjectMap *m_map;
    size_t m_rank;
  };

  ObjectMap();
  ObjectMap(ObjectMap &&) noexcept;
  ObjectMap &operator=(ObjectMap &&) noexcept;
  ~ObjectMap();

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  // The number of the block with this ID in file order, or npos.
  size_t indexOf(std::string_view id) const;
  const Block &byIndex(size_t index) const
  {
    return m_chunks[index >> kChunkBits].get()[index & (kChunk - 1)];
  }
  // Throws std::out_of_range when there is no such block.
  const Block &at(std::string_view id) const;
  // The block, or an empty one when there is no such block.
  const Block &operator[](std::string_view id) const;
  size_t count(std::string_view id) const
  {
    return indexOf(id) == npos ? 0 : 1;
  }
  const_iterator find(std::string_view id) const;
  const_iterator begin() const;
  const_iterator end() const { return const_iterator(this, size()); }

  // Adds a block under its ID; false (and nothing added) when the ID is
  // already there.
  bool insert(Block block);
  // Room for this many blocks without growing.
  void reserve(size_t blocks);

private:
  struct Order; // the byte order of the IDs, made at the first iteration
  const Order &order() const;
  void rehash(size_t slots);
  size_t hashedIndexOf(std::string_view id) const;
  Block &slot(size_t index)
  {
    return m_chunks[index >> kChunkBits].get()[index & (kChunk - 1)];
  }

  // Blocks live in chunks that never move, so the map grows without
  // copying what it holds and without knowing the count in advance.
  static constexpr size_t kChunkBits = 12;
  static constexpr size_t kChunk = size_t(1) << kChunkBits;
  struct FreeChunk
  {
    void operator()(Block *chunk) const;
  };
  std::vector<std::unique_ptr<Block, FreeChunk>> m_chunks;
  size_t m_size{0};

  // IDs as the device writes them, type@n with n counted from 0 per type,
  // are found by type and number; any other ID in a hash table.
  struct Numbered
  {
    uint64_t head, tail; // the type's first and last 8 bytes, see typeKey
    std::string_view type;
    std::vector<uint32_t> indexes; // block number + 1, 0 for none
  };
  std::vector<Numbered> m_numbered;
  const Numbered *numberedTable(std::string_view type) const;
  std::vector<uint64_t> m_slots; // 0 for a free slot
  size_t m_hashed{0};
  mutable std::unique_ptr<Order> m_order;
};

// Where the parser puts entries and list items: large chunks that are
// freed together with the model, never one by one.
class ModelArena
{
public:
  template <typename T> T *allocate(size_t n)
  {
    static_assert(alignof(T) <= alignof(std::max_align_t), "alignment");
    return static_cast<T *>(raw(n * sizeof(T), alignof(T)));
  }

  // Elements added one at a time, in place at the end of the arena, while
  // their number is not known yet; when they outgrow the room left they
  // move once to a larger chunk. One run at a time, and no allocate while
  // it is open.
  template <typename T> class Run
  {
  public:
    explicit Run(ModelArena &arena) : m_arena(arena) {}
    void start()
    {
      static_assert(alignof(T) <= alignof(std::max_align_t), "alignment");
      size_t bytes;
      m_begin = static_cast<T *>(m_arena.tail(alignof(T), bytes));
      m_room = bytes / sizeof(T);
      m_size = 0;
    }
    T &add()
    {
      if (m_size == m_room)
        moveOn();
      return *new (m_begin + m_size++) T();
    }
    size_t size() const { return m_size; }
    // The elements added since start; they stay where they are.
    ModelList<T> finish()
    {
      m_arena.take(m_size * sizeof(T));
      using Header = typename ModelList<T>::Header;
      return ModelList<T>::view(m_begin, m_size,
                                [this] { return m_arena.allocate<Header>(1); });
    }

  private:
    void moveOn()
    {
      const size_t room = m_size < 16 ? 32 : 2 * m_size;
      if (room > size_t(-1) / 2 / sizeof(T))
        throw std::length_error("a list too long for the memory");
      T *fresh = static_cast<T *>(m_arena.fresh(room * sizeof(T)));
      for (size_t i = 0; i < m_size; ++i)
        new (fresh + i) T(std::move(m_begin[i]));
      m_begin = fresh;
      m_room = room;
    }

    ModelArena &m_arena;
    T *m_begin{nullptr};
    size_t m_room{0};
    size_t m_size{0};
  };

  // Takes over what another arena holds, which stays where it is.
  void adopt(ModelArena &&other);

private:
  void *raw(size_t bytes, size_t alignment);
  // The free end of the current chunk, aligned, and how many bytes it has.
  void *tail(size_t alignment, size_t &bytes);
  // A new current chunk of at least this many bytes; its start.
  void *fresh(size_t bytes);
  // Marks this many bytes at the free end as used.
  void take(size_t bytes)
  {
    m_next += bytes;
    m_left -= bytes;
  }
  std::vector<std::unique_ptr<unsigned char[]>> m_chunks;
  unsigned char *m_next{nullptr};
  size_t m_left{0};
};

// One parsed capture.
struct Model
{
  ObjectMap objects; // object blocks by ID
  Text frameId;      // first block of type "frame" in file order
  Block device;
  Block warnings;
  bool hasCalls{false}; // format version 1 captures have no "calls" block
  Block calls;

  // What the entries and the list items above live in.
  ModelArena arena;
  ModelArena itemArena;
  std::shared_ptr<const std::string> ownText; // the text, when handed over
};

// Parses a whole capture file. On failure returns false, leaves one message
// in error and the model partly filled; on success error is untouched.
// The model's texts are views of `text`, which must outlive the model; a
// text handed over as a temporary is kept by the model itself.
bool parseCapture(const std::string &text, Model &model, std::string &error);
bool parseCapture(std::string &&text, Model &model, std::string &error);

// The element layout of an ANARI type name; Other for anything that is not a
// numeric element type.
Layout layoutOf(std::string_view typeName);

// True for the type names of ANARI objects ("ANARI_GEOMETRY", ...).
bool isObjectType(std::string_view typeName);

// The number of elements that a "dimensions" value calls for: the product
// of its items, each read as an unsigned decimal number (text that is no
// number reads as 0). None when the product does not fit in 64 bits.
std::optional<uint64_t> elementCountOf(std::string_view dimensions);

// Drops one enclosing pair of parentheses and splits at every comma, trimming
// each part. Always yields at least one part.
std::vector<std::string> splitTuple(std::string_view text);
// The same, as views of the text, appended to parts after clearing it.
void splitTuple(std::string_view text, std::vector<std::string_view> &parts);

} // namespace anari::velcomp::detail
