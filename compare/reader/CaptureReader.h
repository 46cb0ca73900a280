#pragma once

// A read-only view of one parsed capture, for the programs of this project
// that read captures for other ends than comparing them (the replay, the
// report of velcomp): parse a capture text, find a block by its ID, walk
// the object blocks, their entries and the items of lists. Values stay
// text, as the capture writes them. The comparison library's model behind
// it is its own and is not installed; neither is this reader.

#include "capture_text/Layout.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace anari::velcomp {

namespace detail {
struct Block;
struct Entry;
struct Model;
} // namespace detail

namespace reader {

// One entry line of a block, or one bracketed list.
class CaptureEntry
{
public:
  std::string_view name() const;  // empty in the warnings block
  std::string_view type() const;  // empty in array blocks, calls, warnings
  std::string_view value() const; // "[" or "[]" for a list
  bool isList() const;
  size_t itemCount() const;
  std::string_view item(size_t i) const; // a trimmed line of the list

private:
  friend class CaptureBlock;
  explicit CaptureEntry(const detail::Entry &entry) : m_entry(&entry) {}
  const detail::Entry *m_entry;
};

// One block, from its header line to its closing "}".
class CaptureBlock
{
public:
  std::string_view id() const;      // "geometry@3", "device", ...
  std::string_view type() const;    // the ID up to its first '@'
  std::string_view subtype() const; // as written, double quotes included
  bool hasSubtype() const;
  bool isArray() const; // the type begins with "array"
  size_t entryCount() const;
  CaptureEntry entry(size_t i) const; // in file order
  // The first entry with exactly this name.
  std::optional<CaptureEntry> find(std::string_view name) const;

private:
  friend class CaptureReader;
  explicit CaptureBlock(const detail::Block &block) : m_block(&block) {}
  const detail::Block *m_block;
};

class CaptureReader
{
public:
  CaptureReader();
  CaptureReader(CaptureReader &&) noexcept;
  CaptureReader &operator=(CaptureReader &&) noexcept;
  ~CaptureReader();

  // Parses a whole capture text, which must outlive the reader. On failure
  // returns false with one message in error.
  bool parse(const std::string &text, std::string &error);

  std::string_view frameId() const; // the first frame block in file order
  CaptureBlock device() const;
  CaptureBlock warnings() const;
  bool hasCalls() const; // format version 1 captures have no calls block
  CaptureBlock calls() const;
  // The object blocks, in byte order of their IDs.
  std::vector<CaptureBlock> objects() const;
  std::optional<CaptureBlock> find(std::string_view id) const;

private:
  std::unique_ptr<detail::Model> m_model;
};

// Drops one enclosing pair of parentheses of a value text and splits it at
// every comma, trimming each part; at least one part.
std::vector<std::string> splitTuple(std::string_view text);

// The element layout of an ANARI type name; Other for anything that is not
// a numeric element type.
capture_text::Layout layoutOf(std::string_view typeName);

} // namespace reader
} // namespace anari::velcomp
