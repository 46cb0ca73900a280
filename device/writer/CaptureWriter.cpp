#include "CaptureWriter.h"

#include "ArrayContents.h"
#include "ComponentExtremes.h"
#include "ParameterName.h"
#include "capture_text/BlobName.h"
#include "core/CommittedParams.h"
#include "definitions/Definitions.h"
#include "valuetext/ValueText.h"

#include <anari/frontend/type_utility.h>
#include <helium/BaseObject.h>
#include <helium/array/Array.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace capture_device {

namespace {

const CommittedParams *committedParamsOf(const helium::BaseObject *o)
{
  return dynamic_cast<const CommittedParams *>(o);
}

const helium::Array *arrayOf(const helium::BaseObject *o)
{
  return dynamic_cast<const helium::Array *>(o);
}

helium::BaseObject *objectOf(const helium::AnariAny &value)
{
  helium::BaseObject *o = nullptr;
  std::memcpy(&o, value.data(), sizeof(o));
  return o;
}

void appendDecimal(std::string &out, uint64_t n)
{
  char digits[24];
  const int length = std::snprintf(digits, sizeof(digits), "%" PRIu64, n);
  out.append(digits, static_cast<size_t>(length));
}

} // namespace

CaptureWriter::CaptureWriter(const CaptureSettings &settings)
    : settings(settings)
{
}

CaptureResult CaptureWriter::writeCapture(helium::BaseObject *frame)
{
  collectObject(frame);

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

  for (helium::BaseObject *o : objects) {
    text += '\n';
    writeObject(o);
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

  CaptureResult result;
  result.text = std::move(text);
  result.blobs = std::move(blobs);
  result.warnings = std::move(warnings);
  return result;
}

// An explicit stack instead of recursion, so that a long chain of objects
// cannot exhaust the thread's stack. Children are pushed in reverse so that
// they come off in the order a recursive walk would visit them.
void CaptureWriter::collectObject(helium::BaseObject *root)
{
  std::vector<helium::BaseObject *> pending{root};
  while (!pending.empty()) {
    helium::BaseObject *o = pending.back();
    pending.pop_back();
    if (o == nullptr || ids.count(o) != 0)
      continue;
    const ANARIDataType type = o->type();
    uint32_t &ordinal = typeCounters[type];
    std::string id = objectTypeName(type);
    id += '@';
    id += std::to_string(ordinal++);
    ids.emplace(o, std::move(id));
    objects.push_back(o);

    const std::vector<helium::BaseObject *> next = referencedObjects(o);
    pending.insert(pending.end(), next.rbegin(), next.rend());
  }
}

std::vector<helium::BaseObject *>
CaptureWriter::referencedObjects(const helium::BaseObject *o) const
{
  std::vector<helium::BaseObject *> next;
  for (const Param *p : sortedParams(o)) {
    if (isObjectType(p->second.type())) {
      if (helium::BaseObject *target = objectOf(p->second))
        next.push_back(target);
    }
  }
  if (const helium::Array *array = arrayOf(o)) {
    if (isObjectType(array->elementType())) {
      for (helium::BaseObject *h : readArrayContents(*array).handles) {
        if (h != nullptr)
          next.push_back(h);
      }
    }
  }
  return next;
}

std::vector<const CaptureWriter::Param *>
CaptureWriter::sortedParams(const helium::BaseObject *o) const
{
  std::vector<const Param *> sorted;
  const CommittedParams *committed = committedParamsOf(o);
  if (committed == nullptr)
    return sorted;
  sorted.reserve(committed->params.size());
  for (const Param &p : committed->params)
    sorted.push_back(&p);
  std::sort(sorted.begin(), sorted.end(),
            [](const Param *a, const Param *b) { return a->first < b->first; });
  return sorted;
}

void CaptureWriter::writeObject(helium::BaseObject *o)
{
  const std::string &id = idOf(o);
  if (arrayOf(o) != nullptr) {
    writeArray(id, o);
    return;
  }

  text += id;
  if (const CommittedParams *committed = committedParamsOf(o)) {
    if (!committed->subtype.empty()) {
      text += ' ';
      text += quoteString(committed->subtype);
    }
    std::vector<std::string> found =
        checkObject(id, o->type(), committed->subtype, committed->params);
    for (std::string &w : found)
      warnings.push_back(std::move(w));
  }
  text += " {\n";
  for (const Param *p : sortedParams(o)) {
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
    text += target ? idOf(target) : std::string("null");
  } else {
    appendElementText(text, layoutOfType(type), value.data());
  }
  text += '\n';
}

void CaptureWriter::writeArray(const std::string &id,
                               const helium::BaseObject *o)
{
  const helium::Array &array = *arrayOf(o);
  const ArrayContents contents = readArrayContents(array);
  const ANARIDataType type = contents.elementType;

  if (array.isMapped())
    warnings.push_back(id + ": array is still mapped at render time");
  if (contents.elementsLost)
    warnings.push_back(id + ": the elements of the active range are no longer "
                            "available");

  text += id;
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
      text += h ? idOf(h) : std::string("null");
      text += '\n';
    }
    text += "  ]\n";
  } else if (count > settings.inlineArrayLimit && contents.data != nullptr) {
    text += "  count ";
    appendDecimal(text, count);
    text += '\n';
    if (layout.kind == Layout::Float || layout.kind == Layout::Int ||
        layout.kind == Layout::UInt) {
      const ComponentExtremes e =
          componentExtremes(layout, contents.data, count, elementSize);
      text += "  min ";
      text += tupleText(e.minimum.data(), e.minimum.size());
      text += "\n  max ";
      text += tupleText(e.maximum.data(), e.maximum.size());
      text += '\n';
    }
    const uint64_t bytes = count * elementSize;
    const std::string name = blobName(type, contents.sizes, contents.dimensions,
                                      contents.data, bytes);
    auto [blob, inserted] = blobs.try_emplace(name);
    if (inserted)
      blob->second.assign(contents.data, contents.data + bytes);
    text += "  blob ";
    text += name;
    text += '\n';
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

// Every object the text names was collected under the same conditions; the
// fallback only keeps a broken invariant from reading past the map.
const std::string &CaptureWriter::idOf(const helium::BaseObject *o) const
{
  static const std::string missing = "null";
  const auto found = ids.find(o);
  return found != ids.end() ? found->second : missing;
}

std::string CaptureWriter::blobName(int elementType, const uint64_t *sizes,
                                    uint32_t dimensions, const void *data,
                                    uint64_t bytes)
{
  return capture_text::blobName(static_cast<uint32_t>(elementType), sizes,
                                dimensions, data, bytes);
}

} // namespace capture_device
