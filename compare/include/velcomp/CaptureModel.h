#pragma once

// The in-memory model of one capture file and the helpers that interpret its
// value texts. The reader is shallow: values stay text, and the comparison
// engine decodes them with layoutOf, isObjectType, splitTuple and formatFloat.

#include "capture_text/FloatText.h"
#include "capture_text/Layout.h"

#include <map>
#include <string>
#include <vector>

namespace anari::velcomp::detail {

// The layout record and the float text are shared with the capture device, so
// that a value shown in a difference reads exactly as in the capture file.
using capture_text::formatFloat;
using capture_text::Layout;

// One entry line of a block, or one bracketed list spanning several lines.
struct Entry
{
  std::string name;  // empty in the "warnings" block
  std::string type;  // empty in array blocks, "calls" and "warnings"
  std::string value; // "[" or "[]" for a list
  bool isList{false};
  std::vector<std::string> items; // the trimmed lines of a list
};

// One block, from its header line to its closing "}".
struct Block
{
  std::string id;   // "geometry@3", "device", "calls", "warnings", ...
  std::string type; // id up to its first '@'
  bool hasSubtype{false};
  std::string subtype;        // as written, double quotes included
  std::vector<Entry> entries; // in file order

  // True when type begins with "array".
  bool isArray() const;
  // The first entry with exactly this name, or null.
  const Entry *find(const std::string &name) const;
};

// One parsed capture.
struct Model
{
  std::map<std::string, Block> objects; // object blocks by ID
  std::string frameId; // first block of type "frame" in file order
  Block device;
  Block warnings;
  bool hasCalls{false}; // format version 1 captures have no "calls" block
  Block calls;
};

// Parses a whole capture file. On failure returns false, leaves one message
// in error and the model partly filled; on success error is untouched.
bool parseCapture(const std::string &text, Model &model, std::string &error);

// The element layout of an ANARI type name; Other for anything that is not a
// numeric element type.
Layout layoutOf(const std::string &typeName);

// True for the type names of ANARI objects ("ANARI_GEOMETRY", ...).
bool isObjectType(const std::string &typeName);

// Drops one enclosing pair of parentheses and splits at every comma, trimming
// each part. Always yields at least one part.
std::vector<std::string> splitTuple(const std::string &text);

} // namespace anari::velcomp::detail
