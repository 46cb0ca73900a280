#include "CaptureWriter.h"

#include "ArrayContents.h"
#include "BlobSummary.h"
#include "capture_text/FormatHeader.h"
#include "capture_text/ParameterName.h"
#include "capture_text/Warnings.h"
#include "core/CommittedParams.h"
#include "definitions/Definitions.h"
#include "frame/AtomicFile.h"
#include "valuetext/ValueText.h"

#include <anari/frontend/type_utility.h>
#include <helium/BaseObject.h>
#include <helium/array/Array.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

namespace capture_device {

namespace {

helium::BaseObject *objectOf(const CommittedValue &value)
{
  helium::BaseObject *o = nullptr;
  std::memcpy(&o, value.data(), sizeof(o));
  return o;
}

void appendDecimal(std::string &out, uint64_t n)
{
  char digits[24];
  const std::to_chars_result r =
      std::to_chars(digits, digits + sizeof(digits), n);
  out.append(digits, r.ptr);
}

void appendStringList(std::string &text, const std::vector<std::string> &items)
{
  if (items.empty()) {
    text += "[]\n";
    return;
  }
  text += "[\n";
  for (const std::string &item : items) {
    text += "    ";
    text += quoteString(item);
    text += '\n';
  }
  text += "  ]\n";
}

// Room for the text of an ordinary object (a surface, a material or a small
// array takes about a hundred bytes), so that a large capture's text is
// seldom moved to a buffer twice its size while both are held.
constexpr size_t expectedBytesPerObject = 128;

// Below this many objects per thread, a thread costs more than it saves.
constexpr size_t minNodesPerRun = 16384;
constexpr size_t maxRuns = 4;

} // namespace

void WriterScratch::clear()
{
  nodes.clear();
  sortedParams.clear();
  targets.clear();
  nodeOf.clear();
  blobLines.clear();
  text.clear();
}

CaptureWriter::CaptureWriter(const CaptureSettings &settings, BlobCache *cache,
                             WriterScratch *scratch)
    : settings(settings), cache(cache), work(scratch ? *scratch : ownScratch)
{
  work.clear();
  text = std::move(work.text);
}

CaptureResult CaptureWriter::writeCapture(helium::BaseObject *frame)
{
  collectObject(frame);
  text.reserve(std::max(text.capacity(),
                        1024 + work.nodes.size() * expectedBytesPerObject));

  text += capture_text::kCaptureMagic;
  text += std::to_string(capture_text::kCaptureVersion);
  text += "\n\n";

  text += "device {\n  extensions ANARI_STRING_LIST ";
  appendStringList(text, settings.extensions);
  text += "}\n\n";

  uint64_t total = 0;
  for (const auto &call : settings.calls)
    total += call.second;
  text += "calls {\n  total ";
  appendDecimal(text, total);
  text += '\n';
  for (const auto &[name, count] : settings.calls) {
    text += "  ";
    text += name;
    text += ' ';
    appendDecimal(text, count);
    text += '\n';
  }
  text += "}\n";

  writeBlocks();

  if (!warnings.empty()) {
    text += "\nwarnings {\n";
    for (const std::string &w : warnings) {
      text += "  ";
      text += quoteString(w);
      text += '\n';
    }
    text += "}\n";
  }
  if (cache)
    cache->endRender();

  CaptureResult result;
  result.text = std::move(text);
  result.blobs = std::move(blobs);
  result.copies = std::move(copies);
  result.warnings = std::move(warnings);
  return result;
}

uint32_t CaptureWriter::nextOrdinal(ANARIDataType type)
{
  if (const capture_text::TypeRow *row = capture_text::typeRowOf(type))
    return rowTypeCounters[size_t(row - capture_text::typeRows)]++;
  return otherTypeCounters[type]++;
}

// An explicit stack instead of recursion, so that a long chain of objects
// cannot exhaust the thread's stack. Children are pushed in reverse so that
// they come off in the order a recursive walk would visit them. Each pushed
// child carries the slot of `targets` that learns its node, so the text needs
// no look-up of objects.
void CaptureWriter::collectObject(helium::BaseObject *root)
{
  constexpr uint32_t noSlot = UINT32_MAX;
  struct Pending
  {
    helium::BaseObject *object;
    uint32_t targetSlot;
  };
  std::vector<Pending> pending;
  if (root != nullptr)
    pending.push_back({root, noSlot});
  std::vector<helium::BaseObject *> next;
  // How many entries below the top of the stack the walk starts loading an
  // object and its slot: a graph of a million objects is mostly cache
  // misses, and the entries near the top come off within a few steps.
  constexpr size_t lookahead = 6;
  while (!pending.empty()) {
    const Pending p = pending.back();
    pending.pop_back();
    if (pending.size() > lookahead) {
      const helium::BaseObject *soon =
          pending[pending.size() - lookahead].object;
      work.nodeOf.prefetch(soon);
      __builtin_prefetch(soon);
    }
    bool inserted = false;
    const uint32_t index = work.nodeOf.insert(
        p.object, static_cast<uint32_t>(work.nodes.size()), inserted);
    if (p.targetSlot != noSlot)
      work.targets[p.targetSlot] = index;
    if (!inserted)
      continue;

    Node node;
    node.type = p.object->type();
    node.ordinal = nextOrdinal(node.type);
    // One cast per object: only objects of an array type can be arrays.
    if (capture_text::isArrayTypeCode(node.type))
      node.array = dynamic_cast<const helium::Array *>(p.object);
    if (node.array == nullptr)
      node.committed = dynamic_cast<const CommittedParams *>(p.object);
    node.firstParam = static_cast<uint32_t>(work.sortedParams.size());
    if (node.committed != nullptr) {
      for (const Param &param : node.committed->params)
        work.sortedParams.push_back(&param);
      std::sort(
          work.sortedParams.begin() + node.firstParam, work.sortedParams.end(),
          [](const Param *a, const Param *b) { return a->first < b->first; });
    }
    node.paramCount =
        static_cast<uint32_t>(work.sortedParams.size()) - node.firstParam;

    if (node.array != nullptr)
      prepareBlob(node);

    next.clear();
    referencedObjects(node, next);
    node.firstTarget = static_cast<uint32_t>(work.targets.size());
    node.targetCount = static_cast<uint32_t>(next.size());
    work.targets.resize(work.targets.size() + next.size(), 0);
    work.nodes.push_back(node);
    for (size_t i = next.size(); i-- > 0;)
      pending.push_back({next[i], node.firstTarget + static_cast<uint32_t>(i)});
  }
}

void CaptureWriter::referencedObjects(
    const Node &node, std::vector<helium::BaseObject *> &next) const
{
  for (uint32_t i = 0; i < node.paramCount; ++i) {
    const Param *p = work.sortedParams[node.firstParam + i];
    if (isObjectType(p->second.type())) {
      if (helium::BaseObject *target = objectOf(p->second))
        next.push_back(target);
    }
  }
  if (node.array != nullptr && isObjectType(node.array->elementType())) {
    for (helium::BaseObject *h : readArrayContents(*node.array).handles) {
      if (h != nullptr)
        next.push_back(h);
    }
  }
}

// The object blocks, in node order. A large graph is split into runs of
// nodes written on several threads, each into its own text and warnings,
// joined in order afterwards: every block depends only on the numbered
// nodes, which the walk has finished.
void CaptureWriter::writeBlocks()
{
  const size_t count = work.nodes.size();
  auto writeRun = [this](BlockOut &out, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      out.text += '\n';
      writeObject(out, work.nodes[i]);
    }
  };

  const unsigned available = std::max(1u, std::thread::hardware_concurrency());
  const size_t runs =
      count < minNodesPerRun * 2
          ? 1
          : std::min<size_t>({maxRuns, available, count / minNodesPerRun});
  std::vector<BlockOut> outs(runs);
  outs[0].text = std::move(text);
  std::vector<std::thread> threads;
  std::vector<std::exception_ptr> failures(runs);
  auto runOf = [&](size_t r) {
    try {
      const size_t begin = count * r / runs;
      const size_t end = count * (r + 1) / runs;
      if (r > 0)
        outs[r].text.reserve((end - begin) * expectedBytesPerObject);
      writeRun(outs[r], begin, end);
    } catch (...) {
      failures[r] = std::current_exception();
    }
  };
  for (size_t r = 1; r < runs; ++r) {
    try {
      threads.emplace_back(runOf, r);
    } catch (const std::system_error &) {
      runOf(r); // no thread to be had: this one does it
    }
  }
  runOf(0);
  for (std::thread &t : threads)
    t.join();
  for (const std::exception_ptr &failure : failures) {
    if (failure)
      std::rethrow_exception(failure);
  }

  text = std::move(outs[0].text);
  for (size_t r = 0; r < runs; ++r) {
    if (r > 0) {
      text += outs[r].text;
      std::string().swap(outs[r].text);
    }
    for (std::string &w : outs[r].warnings)
      warnings.push_back(std::move(w));
    work.cleanKinds.insert(outs[r].cleanKinds.begin(),
                           outs[r].cleanKinds.end());
  }
}

void CaptureWriter::appendId(BlockOut &out, const Node &node) const
{
  capture_text::appendObjectId(out.text, objectTypeName(node.type),
                               node.ordinal);
}

// The text walks the references in the order the collection did; the
// fallback only keeps a broken invariant from reading past the targets.
void CaptureWriter::appendTarget(BlockOut &out, const Node &node,
                                 uint32_t &taken) const
{
  if (taken >= node.targetCount) {
    out.text += "null";
    return;
  }
  appendId(out, work.nodes[work.targets[node.firstTarget + taken++]]);
}

std::string CaptureWriter::idText(const Node &node) const
{
  std::string id;
  capture_text::appendObjectId(id, objectTypeName(node.type), node.ordinal);
  return id;
}

void CaptureWriter::writeObject(BlockOut &out, const Node &node) const
{
  if (node.array != nullptr) {
    writeArray(out, node);
    return;
  }

  appendId(out, node);
  if (const CommittedParams *committed = node.committed) {
    if (!committed->subtype.empty()) {
      out.text += ' ';
      out.text += quoteString(committed->subtype);
    }
    checkParameters(out, node);
  }
  out.text += " {\n";
  uint32_t targetsTaken = 0;
  for (uint32_t i = 0; i < node.paramCount; ++i) {
    const Param *p = work.sortedParams[node.firstParam + i];
    out.text += "  ";
    if (capture_text::isOrdinaryParameterName(p->first))
      out.text += p->first;
    else
      out.text += capture_text::parameterNameText(p->first);
    out.text += ' ';
    out.text += typeName(p->second.type());
    out.text += ' ';
    writeParameterValue(out, node, p->second, targetsTaken);
  }
  out.text += "}\n";
}

void CaptureWriter::checkParameters(BlockOut &out, const Node &node) const
{
  // The warnings depend only on the kind of object: its type, subtype and
  // the names and types of its parameters.
  constexpr size_t maxCleanKinds = 4096;
  // Texts go in with their lengths, so that no two kinds share a key.
  std::string &key = out.kindKey;
  key.clear();
  auto addText = [&key](const std::string &t) {
    appendDecimal(key, t.size());
    key += ':';
    key += t;
  };
  appendDecimal(key, uint64_t(node.type));
  addText(node.committed->subtype);
  for (uint32_t i = 0; i < node.paramCount; ++i) {
    const Param *p = work.sortedParams[node.firstParam + i];
    addText(p->first);
    appendDecimal(key, uint64_t(p->second.type()));
    key += ';';
  }
  // The kinds known clean before this render are shared by every block;
  // those found now are the block's own until the blocks are joined.
  if (work.cleanKinds.count(key) != 0 || out.cleanKinds.count(key) != 0)
    return;
  std::vector<std::string> found = checkObject(
      idText(node), node.type, node.committed->subtype, node.committed->params);
  if (found.empty() &&
      work.cleanKinds.size() + out.cleanKinds.size() < maxCleanKinds)
    out.cleanKinds.insert(key);
  for (std::string &w : found)
    out.warnings.push_back(std::move(w));
}

// Appends the value text and the line feed that ends the entry line.
void CaptureWriter::writeParameterValue(BlockOut &out, const Node &node,
                                        const CommittedValue &value,
                                        uint32_t &targetsTaken) const
{
  const ANARIDataType type = value.type();
  if (type == ANARI_STRING_LIST) {
    appendStringList(out.text, value.getStringList());
    return;
  }
  if (type == ANARI_DATA_TYPE) {
    int32_t stored = 0;
    std::memcpy(&stored, value.data(), sizeof(stored));
    out.text += typeName(ANARIDataType(stored));
  } else if (type == ANARI_STRING) {
    out.text += quoteString(value.getString());
  } else if (capture_text::isPointerOrHandleCode(type)) {
    out.text += "<opaque>";
  } else if (isObjectType(type)) {
    if (objectOf(value) != nullptr)
      appendTarget(out, node, targetsTaken);
    else
      out.text += "null";
  } else {
    appendElementText(out.text, layoutOfType(type), value.data());
  }
  out.text += '\n';
}

void CaptureWriter::writeArray(BlockOut &out, const Node &node) const
{
  const helium::Array &array = *node.array;
  const ArrayContents contents = readArrayContents(array);
  const ANARIDataType type = contents.elementType;

  if (array.isMapped())
    out.warnings.push_back(capture_text::mappedArrayWarning(idText(node)));
  if (contents.elementsLost)
    out.warnings.push_back(capture_text::lostElementsWarning(idText(node)));

  appendId(out, node);
  out.text += " {\n  elementType ";
  out.text += typeName(type);
  out.text += "\n  dimensions (";
  for (uint32_t i = 0; i < contents.dimensions; ++i) {
    if (i > 0)
      out.text += ", ";
    appendDecimal(out.text, contents.sizes[i]);
  }
  out.text += ")\n";

  const uint64_t count = contents.count();
  const Layout layout = layoutOfType(type);
  const uint64_t elementSize = anariSizeOf(type);

  if (isObjectType(type)) {
    out.text += "  data [\n";
    if (contents.unfollowedObjects) {
      for (uint64_t i = 0; i < count; ++i)
        out.text += "    <opaque>\n";
    }
    uint32_t targetsTaken = 0;
    for (const helium::BaseObject *h : contents.handles) {
      out.text += "    ";
      if (h)
        appendTarget(out, node, targetsTaken);
      else
        out.text += "null";
      out.text += '\n';
    }
    out.text += "  ]\n";
  } else if (count > settings.inlineArrayLimit && contents.data != nullptr) {
    out.text += "  count ";
    appendDecimal(out.text, count);
    out.text += '\n';
    if (node.blobLines < work.blobLines.size())
      out.text += work.blobLines[node.blobLines];
  } else {
    // Without readable memory the list stays empty rather than guessing.
    out.text += "  data [\n";
    if (contents.data != nullptr) {
      for (uint64_t i = 0; i < count; ++i) {
        out.text += "    ";
        appendElementText(out.text, layout, contents.data + i * elementSize);
        out.text += '\n';
      }
    }
    out.text += "  ]\n";
  }
  out.text += "}\n";
}

// The "min", "max" and "blob" lines of a large array, made while the walk
// meets it. An array unchanged since the last render is not read again: its
// name and extremes come from the cache. A mapped array may be changing, so
// it is always read.
void CaptureWriter::prepareBlob(Node &node)
{
  const helium::Array &array = *node.array;
  const ArrayContents contents = readArrayContents(array);
  if (isObjectType(contents.elementType) ||
      contents.count() <= settings.inlineArrayLimit || contents.data == nullptr)
    return;

  BlobSummary current;
  current.dataModified = array.isMapped() ? 0 : array.lastDataModified();
  current.elementType = contents.elementType;
  std::copy(contents.sizes, contents.sizes + 3, current.sizes);
  current.dimensions = contents.dimensions;
  current.data = contents.data;

  const uint64_t bytes = contents.count() * anariSizeOf(contents.elementType);
  const uint8_t *blobData = contents.data;
  const BlobSummary *summary = cache ? cache->find(&array, current) : nullptr;
  std::shared_ptr<DraftFile> file;
  if (summary == nullptr && !settings.blobDirectory.empty())
    file = std::make_shared<DraftFile>(settings.blobDirectory);
  if (summary == nullptr && array.isMapped()) {
    // The application may be writing into a mapped array meanwhile (its
    // fault): one copy is taken first, and the name, the extremes and the
    // blob's bytes all come from it, so that the blob matches its name.
    std::vector<uint8_t> copy(contents.data, contents.data + bytes);
    current.data = copy.data();
    summarizeBlob(current, contents.count(), nullptr, file.get());
    current.data = contents.data;
    const auto kept = copies.try_emplace(current.name, std::move(copy)).first;
    blobData = kept->second.data();
    summary = &current;
  } else if (summary == nullptr) {
    std::vector<uint8_t> copy;
    summarizeBlob(current, contents.count(),
                  settings.copyBlobs ? &copy : nullptr, file.get());
    if (settings.copyBlobs)
      copies.try_emplace(current.name, std::move(copy));
    summary = &current;
  }
  node.blobLines = static_cast<uint32_t>(work.blobLines.size());
  std::string lines = summary->extremesText;
  lines += "  blob ";
  lines += summary->name;
  lines += '\n';
  work.blobLines.push_back(std::move(lines));
  blobs.try_emplace(summary->name, BlobBytes{blobData, bytes, std::move(file)});
  if (cache && summary == &current)
    cache->keep(&array, std::move(current));
}

} // namespace capture_device
