#include "CaptureWriter.h"

#include "ArrayContents.h"
#include "BlobSummary.h"
#include "ParameterName.h"
#include "core/CommittedParams.h"
#include "definitions/Definitions.h"
#include "valuetext/ValueText.h"

#include <anari/frontend/type_utility.h>
#include <helium/BaseObject.h>
#include <helium/array/Array.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace capture_device {

namespace {

helium::BaseObject *objectOf(const helium::AnariAny &value)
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

// Room for the text of an ordinary object (a surface, a material or a small
// array takes about a hundred bytes), so that a large capture's text is
// seldom moved to a buffer twice its size while both are held.
constexpr size_t expectedBytesPerObject = 128;

} // namespace

void WriterScratch::clear()
{
  nodes.clear();
  sortedParams.clear();
  targets.clear();
  nodeOf.clear();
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

  text += "anari-capture 2\n\n";

  text += "device {\n  extensions ANARI_STRING_LIST ";
  writeStringList(settings.extensions);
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

  for (const Node &node : work.nodes) {
    text += '\n';
    writeObject(node);
  }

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
  if (type >= ANARI_LIBRARY && type <= ANARI_WORLD)
    return objectTypeCounters[type - ANARI_LIBRARY]++;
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
    if (node.type >= ANARI_ARRAY && node.type <= ANARI_ARRAY3D)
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

void CaptureWriter::appendId(const Node &node)
{
  text += objectTypeName(node.type);
  text += '@';
  appendDecimal(text, node.ordinal);
}

// The text walks the references in the order the collection did; the
// fallback only keeps a broken invariant from reading past the targets.
void CaptureWriter::appendTarget(const Node &node, uint32_t &taken)
{
  if (taken >= node.targetCount) {
    text += "null";
    return;
  }
  appendId(work.nodes[work.targets[node.firstTarget + taken++]]);
}

std::string CaptureWriter::idText(const Node &node) const
{
  std::string id = objectTypeName(node.type);
  id += '@';
  appendDecimal(id, node.ordinal);
  return id;
}

void CaptureWriter::writeObject(const Node &node)
{
  if (node.array != nullptr) {
    writeArray(node);
    return;
  }

  appendId(node);
  if (const CommittedParams *committed = node.committed) {
    if (!committed->subtype.empty()) {
      text += ' ';
      text += quoteString(committed->subtype);
    }
    checkParameters(node);
  }
  text += " {\n";
  uint32_t targetsTaken = 0;
  for (uint32_t i = 0; i < node.paramCount; ++i) {
    const Param *p = work.sortedParams[node.firstParam + i];
    text += "  ";
    if (isOrdinaryParameterName(p->first))
      text += p->first;
    else
      text += parameterNameText(p->first);
    text += ' ';
    text += typeName(p->second.type());
    text += ' ';
    writeParameterValue(node, p->second, targetsTaken);
  }
  text += "}\n";
}

void CaptureWriter::checkParameters(const Node &node)
{
  // The warnings depend only on the kind of object: its type, subtype and
  // the names and types of its parameters.
  constexpr size_t maxCleanKinds = 4096;
  // Texts go in with their lengths, so that no two kinds share a key.
  std::string &key = work.kindKey;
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
  if (work.cleanKinds.count(key) != 0)
    return;
  std::vector<std::string> found = checkObject(
      idText(node), node.type, node.committed->subtype, node.committed->params);
  if (found.empty() && work.cleanKinds.size() < maxCleanKinds)
    work.cleanKinds.insert(key);
  for (std::string &w : found)
    warnings.push_back(std::move(w));
}

// Appends the value text and the line feed that ends the entry line.
void CaptureWriter::writeParameterValue(const Node &node,
                                        const helium::AnariAny &value,
                                        uint32_t &targetsTaken)
{
  const ANARIDataType type = value.type();
  if (type == ANARI_STRING_LIST) {
    writeStringList(value.getStringList());
    return;
  }
  if (type == ANARI_DATA_TYPE) {
    int32_t stored = 0;
    std::memcpy(&stored, value.data(), sizeof(stored));
    text += typeName(ANARIDataType(stored));
  } else if (type == ANARI_STRING) {
    text += quoteString(value.getString());
  } else if (type == ANARI_VOID_POINTER ||
             (type >= ANARI_FUNCTION_POINTER &&
              type <= ANARI_FRAME_COMPLETION_CALLBACK)) {
    text += "<opaque>";
  } else if (isObjectType(type)) {
    if (objectOf(value) != nullptr)
      appendTarget(node, targetsTaken);
    else
      text += "null";
  } else {
    appendElementText(text, layoutOfType(type), value.data());
  }
  text += '\n';
}

void CaptureWriter::writeArray(const Node &node)
{
  const helium::Array &array = *node.array;
  const ArrayContents contents = readArrayContents(array);
  const ANARIDataType type = contents.elementType;

  if (array.isMapped())
    warnings.push_back(idText(node) + ": array is still mapped at render time");
  if (contents.elementsLost)
    warnings.push_back(idText(node) + ": the elements of the active range are "
                                      "no longer available");

  appendId(node);
  text += " {\n  elementType ";
  text += typeName(type);
  text += "\n  dimensions (";
  for (uint32_t i = 0; i < contents.dimensions; ++i) {
    if (i > 0)
      text += ", ";
    appendDecimal(text, contents.sizes[i]);
  }
  text += ")\n";

  const uint64_t count = contents.count();
  const Layout layout = layoutOfType(type);
  const uint64_t elementSize = anariSizeOf(type);

  if (isObjectType(type)) {
    text += "  data [\n";
    if (contents.unfollowedObjects) {
      for (uint64_t i = 0; i < count; ++i)
        text += "    <opaque>\n";
    }
    uint32_t targetsTaken = 0;
    for (const helium::BaseObject *h : contents.handles) {
      text += "    ";
      if (h)
        appendTarget(node, targetsTaken);
      else
        text += "null";
      text += '\n';
    }
    text += "  ]\n";
  } else if (count > settings.inlineArrayLimit && contents.data != nullptr) {
    text += "  count ";
    appendDecimal(text, count);
    text += '\n';
    writeBlob(array, contents);
  } else {
    // Without readable memory the list stays empty rather than guessing.
    text += "  data [\n";
    if (contents.data != nullptr) {
      for (uint64_t i = 0; i < count; ++i) {
        text += "    ";
        appendElementText(text, layout, contents.data + i * elementSize);
        text += '\n';
      }
    }
    text += "  ]\n";
  }
  text += "}\n";
}

// The "min", "max" and "blob" lines of a large array. An array unchanged
// since the last render is not read again: its name and extremes come from
// the cache. A mapped array may be changing, so it is always read.
void CaptureWriter::writeBlob(const helium::Array &array,
                              const ArrayContents &contents)
{
  BlobSummary current;
  current.dataModified = array.isMapped() ? 0 : array.lastDataModified();
  current.elementType = contents.elementType;
  std::copy(contents.sizes, contents.sizes + 3, current.sizes);
  current.dimensions = contents.dimensions;
  current.data = contents.data;

  const BlobSummary *summary = cache ? cache->find(&array, current) : nullptr;
  if (summary == nullptr) {
    std::vector<uint8_t> copy;
    summarizeBlob(current, contents.count(),
                  settings.copyBlobs ? &copy : nullptr);
    if (settings.copyBlobs)
      copies.try_emplace(current.name, std::move(copy));
    summary = &current;
  }
  text += summary->extremesText;
  text += "  blob ";
  text += summary->name;
  text += '\n';
  const uint64_t bytes = contents.count() * anariSizeOf(contents.elementType);
  blobs.try_emplace(summary->name, BlobBytes{contents.data, bytes});
  if (cache && summary == &current)
    cache->keep(&array, std::move(current));
}

void CaptureWriter::writeStringList(const std::vector<std::string> &items)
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

} // namespace capture_device
