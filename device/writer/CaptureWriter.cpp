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

// Room for the text of an ordinary object, so that the text grows a few
// times per capture rather than at every block.
constexpr size_t expectedBytesPerObject = 96;

} // namespace

CaptureWriter::CaptureWriter(const CaptureSettings &settings, BlobCache *cache)
    : settings(settings), cache(cache)
{
}

CaptureResult CaptureWriter::writeCapture(helium::BaseObject *frame)
{
  collectObject(frame);
  text.reserve(1024 + nodes.size() * expectedBytesPerObject);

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

  for (const Node &node : nodes) {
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
// they come off in the order a recursive walk would visit them.
void CaptureWriter::collectObject(helium::BaseObject *root)
{
  std::vector<helium::BaseObject *> pending{root};
  std::vector<helium::BaseObject *> next;
  while (!pending.empty()) {
    helium::BaseObject *o = pending.back();
    pending.pop_back();
    if (o == nullptr)
      continue;
    const auto [at, inserted] =
        nodeOf.emplace(o, static_cast<uint32_t>(nodes.size()));
    if (!inserted)
      continue;
    (void)at;

    Node node;
    node.object = o;
    node.type = o->type();
    node.ordinal = nextOrdinal(node.type);
    node.array = dynamic_cast<const helium::Array *>(o);
    if (node.array == nullptr)
      node.committed = dynamic_cast<const CommittedParams *>(o);
    if (node.committed != nullptr) {
      node.params.reserve(node.committed->params.size());
      for (const Param &p : node.committed->params)
        node.params.push_back(&p);
      std::sort(
          node.params.begin(), node.params.end(),
          [](const Param *a, const Param *b) { return a->first < b->first; });
    }
    nodes.push_back(std::move(node));

    next.clear();
    referencedObjects(nodes.back(), next);
    pending.insert(pending.end(), next.rbegin(), next.rend());
  }
}

void CaptureWriter::referencedObjects(
    const Node &node, std::vector<helium::BaseObject *> &next) const
{
  for (const Param *p : node.params) {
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

// Every object the text names was collected under the same conditions; the
// fallback only keeps a broken invariant from reading past the nodes.
void CaptureWriter::appendIdOf(const helium::BaseObject *o)
{
  const auto found = nodeOf.find(o);
  if (found == nodeOf.end())
    text += "null";
  else
    appendId(nodes[found->second]);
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
    std::vector<std::string> found = checkObject(
        idText(node), node.type, committed->subtype, committed->params);
    for (std::string &w : found)
      warnings.push_back(std::move(w));
  }
  text += " {\n";
  for (const Param *p : node.params) {
    text += "  ";
    text += parameterNameText(p->first);
    text += ' ';
    text += typeName(p->second.type());
    text += ' ';
    writeParameterValue(p->second);
  }
  text += "}\n";
}

// Appends the value text and the line feed that ends the entry line.
void CaptureWriter::writeParameterValue(const helium::AnariAny &value)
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
    const helium::BaseObject *target = objectOf(value);
    if (target)
      appendIdOf(target);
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
    for (const helium::BaseObject *h : contents.handles) {
      text += "    ";
      if (h)
        appendIdOf(h);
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
    summarizeBlob(current, contents.count());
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
