/*
 * Hands out read-only views of a parsed capture. parse() fills the model that the reader owns;
 * device(), objects(), find() and the other accessors wrap its blocks, and blocks in turn wrap
 * their entries. These wrappers refer to data inside the model instead of owning it, so they are
 * usable only while the reader keeps that model.
 */
#include "CaptureReader.h"

#include "CaptureModel.h"

namespace anari::velcomp::reader {

std::string_view CaptureEntry::name() const
{
  return m_entry->name;
}

std::string_view CaptureEntry::type() const
{
  return m_entry->type;
}

std::string_view CaptureEntry::value() const
{
  return m_entry->value;
}

bool CaptureEntry::isList() const
{
  return m_entry->isList;
}

size_t CaptureEntry::itemCount() const
{
  return m_entry->items.size();
}

// The index is not checked here, so i must be below itemCount().
std::string_view CaptureEntry::item(size_t i) const
{
  return m_entry->items[i];
}

std::string_view CaptureBlock::id() const
{
  return m_block->id;
}

std::string_view CaptureBlock::type() const
{
  return m_block->type;
}

std::string_view CaptureBlock::subtype() const
{
  return m_block->subtype;
}

bool CaptureBlock::hasSubtype() const
{
  return m_block->hasSubtype;
}

bool CaptureBlock::isArray() const
{
  return m_block->isArray();
}

size_t CaptureBlock::entryCount() const
{
  return m_block->entries.size();
}

CaptureEntry CaptureBlock::entry(size_t i) const
{
  return CaptureEntry(m_block->entries[i]);
}

std::optional<CaptureEntry> CaptureBlock::find(std::string_view name) const
{
  const detail::Entry *entry = m_block->find(name);
  if (!entry)
    return std::nullopt;
  return CaptureEntry(*entry);
}

// Starts with an empty model, so the accessors have something to read before the first parse().
CaptureReader::CaptureReader() : m_model(std::make_unique<detail::Model>()) {}
// A moved-from reader has no model left; parse() or an assignment gives it one again before its
// accessors may be used.
CaptureReader::CaptureReader(CaptureReader &&) noexcept = default;
CaptureReader &CaptureReader::operator=(CaptureReader &&) noexcept = default;
CaptureReader::~CaptureReader() = default;

bool CaptureReader::parse(const std::string &text, std::string &error)
{
  // The old model goes even when the new text fails to parse, so blocks and entries taken earlier
  // must not be used after this call.
  m_model = std::make_unique<detail::Model>();
  return detail::parseCapture(text, *m_model, error);
}

std::string_view CaptureReader::frameId() const
{
  return m_model->frameId;
}

CaptureBlock CaptureReader::device() const
{
  return CaptureBlock(m_model->device);
}

CaptureBlock CaptureReader::warnings() const
{
  return CaptureBlock(m_model->warnings);
}

bool CaptureReader::hasCalls() const
{
  return m_model->hasCalls;
}

// Returns a block also when hasCalls() is false; ask that first to tell missing counts from an
// empty block.
CaptureBlock CaptureReader::calls() const
{
  return CaptureBlock(m_model->calls);
}

std::vector<CaptureBlock> CaptureReader::objects() const
{
  std::vector<CaptureBlock> blocks;
  blocks.reserve(m_model->objects.size());
  for (const auto &[id, block] : m_model->objects)
    blocks.push_back(CaptureBlock(block));
  return blocks;
}

std::optional<CaptureBlock> CaptureReader::find(std::string_view id) const
{
  const size_t index = m_model->objects.indexOf(id);
  if (index == detail::ObjectMap::npos)
    return std::nullopt;
  return CaptureBlock(m_model->objects.byIndex(index));
}

std::vector<std::string> splitTuple(std::string_view text)
{
  return detail::splitTuple(text);
}

capture_text::Layout layoutOf(std::string_view typeName)
{
  return detail::layoutOf(typeName);
}

} // namespace anari::velcomp::reader
