// The one place that reads the comparison library's capture model: blocks
// and entries become plan objects with values in memory.

#include "capture_replay/ReplayPlan.h"

#include "BlobFile.h"
#include "ValueDecoding.h"
#include "capture_text/BlobName.h"
#include "capture_text/InlineLimit.h"
#include "capture_text/ValueCodec.h"
#include "capture_text/Warnings.h"

#include "CaptureReader.h"
#include "velcomp/Capture.h"

#include <anari/frontend/type_utility.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace capture_replay {

namespace {

using Block = anari::velcomp::reader::CaptureBlock;
using Entry = anari::velcomp::reader::CaptureEntry;
using anari::velcomp::reader::CaptureReader;

// The ANARI type of an object block, by the prefix of its ID; ANARI_OBJECT
// for a prefix no object type has.
ANARIDataType objectTypeOfBlock(std::string_view type)
{
  const capture_text::TypeInfo *info = capture_text::objectTypeOfIdPrefix(type);
  return info ? ANARIDataType(info->code) : ANARI_OBJECT;
}

// Values that are addresses in the recording process, told apart from the
// other opaque values in what the replay reports.
bool isPointerType(ANARIDataType type)
{
  const capture_text::TypeRole role = capture_text::roleOfCode(uint32_t(type));
  return role == capture_text::TypeRole::Pointer ||
         role == capture_text::TypeRole::Function;
}

// Turns the blocks of a parsed capture into a Plan. It works on m_objects in the model's order,
// where references are block indices, and only orderForCreation() at the end moves the objects
// into the plan and renumbers the references. Constructs the replay cannot reproduce are noted as
// skipped; malformed ones stop the build with an error.
class PlanBuilder
{
public:
  PlanBuilder(const CaptureReader &model, std::string blobDir,
              BlobContents blobs, Plan &plan)
      : m_model(model), m_blobDir(std::move(blobDir)), m_blobContents(blobs),
        m_plan(plan)
  {
  }

  // The order of the steps matters. All IDs are indexed before decoding, since a block may refer
  // to a later one; the mapped arrays are known before decodeArray() asks for them; and the inline
  // limit is found before orderForCreation() moves the objects away.
  bool build(std::string &error)
  {
    for (const Block &block : m_model.objects()) {
      // The index equals the block's position in m_blocks and m_objects. If an ID came twice,
      // emplace would keep the first.
      m_index.emplace(block.id(), m_blocks.size());
      m_blocks.push_back(block);
    }
    m_objects.resize(m_blocks.size());
    markMappedArrays();
    for (size_t i = 0; i < m_blocks.size(); ++i) {
      if (!decodeBlock(m_blocks[i], m_objects[i], error))
        return false;
    }
    readExtensions();
    findInlineArrayLimit();
    orderForCreation(m_index.at(m_model.frameId()));
    return true;
  }

private:
  void skip(std::string kind, std::string where)
  {
    m_plan.skipped.push_back({std::move(kind), std::move(where)});
  }

  // The capture records arrays that were mapped at render time as warnings. Warnings that are not
  // quoted text, or do not parse, are passed over without an error.
  void markMappedArrays()
  {
    const Block warnings = m_model.warnings();
    for (size_t i = 0; i < warnings.entryCount(); ++i) {
      const std::optional<std::string> text =
          unquote(warnings.entry(i).value());
      if (!text)
        continue;
      const std::optional<capture_text::Warning> warning =
          capture_text::readWarning(*text);
      if (warning && warning->kind == capture_text::WarningKind::MappedArray)
        m_mapped.insert(std::string(warning->objectId));
    }
  }

  void readExtensions()
  {
    const std::optional<Entry> e = m_model.device().find("extensions");
    if (!e || !e->isList())
      return;
    // Set even when the list is empty, so that an empty list stays distinct from none recorded.
    m_plan.hasExtensions = true;
    for (size_t i = 0; i < e->itemCount(); ++i) {
      if (std::optional<std::string> name = unquote(e->item(i)))
        m_plan.extensions.push_back(std::move(*name));
      else
        skip("an extension name that is not a quoted string",
             "device.extensions");
    }
  }

  // Derives an inline array limit that would give the same split between inline data and blobs.
  // Object arrays are left out, as their elements are stored as references whatever their count.
  void findInlineArrayLimit()
  {
    constexpr uint64_t kDefaultLimit = capture_text::kDefaultInlineArrayLimit;
    uint64_t largestInline = 0;
    uint64_t smallestBlob = UINT64_MAX;
    for (const PlanObject &o : m_objects) {
      if (!isArrayType(o.type) || isObjectTypeCode(o.array.elementType))
        continue;
      if (o.array.blobName.empty())
        largestInline = std::max(largestInline, o.array.count);
      else
        smallestBlob = std::min(smallestBlob, o.array.count);
    }
    // A limit fits when the largest inline count is at most the limit and the smallest blob count
    // is above it. If the default fits, nothing is recorded and the device keeps its own setting.
    const bool defaultFits =
        largestInline <= kDefaultLimit && kDefaultLimit < smallestBlob;
    // With inline arrays of up to 8 elements and a smallest blob of 20, any limit from 8 to 19
    // fits and 8 is taken. If the two ranges overlap no single limit explains them, and none is
    // set.
    if (!defaultFits && largestInline < smallestBlob &&
        largestInline <= UINT32_MAX)
      m_plan.inlineArrayLimit = static_cast<uint32_t>(largestInline);
  }

  // The object a reference text names: kNoObject for "null", none for an ID
  // the capture does not define.
  std::optional<size_t> reference(std::string_view text) const
  {
    // The two empty-looking results differ: kNoObject is a valid null reference, while nullopt
    // makes the caller fail.
    if (text == "null")
      return kNoObject;
    const auto found = m_index.find(text);
    if (found == m_index.end())
      return std::nullopt;
    return found->second;
  }

  bool decodeBlock(const Block &block, PlanObject &object, std::string &error)
  {
    object.id = std::string(block.id());
    object.type = objectTypeOfBlock(block.type());
    // The object is still decoded and kept in the plan, so that indices stay aligned and
    // references to it resolve; the replay gives it no handle.
    if (!hasCreateFunction(object.type))
      skip("an object of a type without a creation function", object.id);
    // Array blocks keep their content in fixed entries such as "dimensions", which must not be
    // read as parameters.
    if (isArrayType(object.type))
      return decodeArray(block, object, error);
    if (block.hasSubtype()) {
      object.hasSubtype = true;
      const std::optional<std::string> subtype = unquote(block.subtype());
      object.subtype = subtype ? *subtype : std::string(block.subtype());
    }
    for (size_t i = 0; i < block.entryCount(); ++i) {
      if (!decodeParameter(object, block.entry(i), error))
        return false;
    }
    return true;
  }

  // Decodes one entry by its type and appends it to the object. Returning true without appending
  // means the parameter was skipped and will not be set; returning false ends the whole build.
  bool decodeParameter(PlanObject &object, const Entry &e, std::string &error)
  {
    const std::string where = object.id + "." + std::string(e.name());
    std::optional<std::string> name = parameterName(e.name());
    if (!name) {
      error = where + ": the parameter name is not a quoted string";
      return false;
    }
    const std::optional<ANARIDataType> type = typeCodeOf(e.type());
    if (!type || *type == ANARI_UNKNOWN) {
      skip("a parameter of an unknown type", where);
      return true;
    }
    Parameter p;
    p.name = std::move(*name);
    p.value.type = *type;
    const std::string_view value = e.value();
    // The order of these branches matters: strings, lists, references and pointers are recognized
    // by type before the value is compared with "<opaque>", so a string that happens to hold such
    // text is still read as a string.
    if (*type == ANARI_STRING) {
      std::optional<std::string> text = unquote(value);
      if (!text) {
        error = where + ": the value is not a quoted string";
        return false;
      }
      p.value.form = ValueForm::String;
      p.value.text = std::move(*text);
    } else if (*type == ANARI_STRING_LIST) {
      if (!e.isList()) {
        error = where + ": the value is not a list";
        return false;
      }
      p.value.form = ValueForm::StringList;
      for (size_t i = 0; i < e.itemCount(); ++i) {
        std::optional<std::string> text = unquote(e.item(i));
        if (!text) {
          error = where + ": a list item is not a quoted string";
          return false;
        }
        p.value.strings.push_back(std::move(*text));
      }
    } else if (isObjectTypeCode(*type)) {
      const std::optional<size_t> target = reference(value);
      if (!target) {
        error = where + ": the object '" + std::string(value) +
                "' is not in the capture";
        return false;
      }
      p.value.form = ValueForm::Object;
      // This is a block index for now; orderForCreation() changes it to a plan index.
      p.value.object = *target;
    } else if (isPointerType(*type)) {
      skip(*type == ANARI_VOID_POINTER ? "a pointer value"
                                       : "a callback or function pointer",
           where);
      return true;
    } else if (value == "<opaque>") {
      skip("an <opaque> value", where);
      return true;
    } else if (!hasElementText(*type)) {
      skip("a value of type " + std::string(e.type()), where);
      return true;
    } else if (!appendElementBytes(*type, value, p.value.bytes)) {
      error = where + ": '" + std::string(value) + "' is not a value of type " +
              std::string(e.type());
      return false;
    }
    object.parameters.push_back(std::move(p));
    return true;
  }

  // Fills array.sizes and array.count. array.dimensions must be set beforehand, as the tuple has
  // to have exactly that many parts.
  bool decodeDimensions(const Block &block, ArrayData &array,
                        std::string &error) const
  {
    const std::optional<Entry> e = block.find("dimensions");
    const std::string id(block.id());
    if (!e) {
      error = id + ": the array has no dimensions";
      return false;
    }
    const std::vector<std::string> parts =
        anari::velcomp::reader::splitTuple(e->value());
    if (parts.size() != array.dimensions) {
      error = id + ": the dimensions '" + std::string(e->value()) +
              "' do not fit a " + std::string(block.type());
      return false;
    }
    array.count = 1;
    for (uint32_t i = 0; i < array.dimensions; ++i) {
      const std::string &part = parts[i];
      const auto [end, ec] = std::from_chars(
          part.data(), part.data() + part.size(), array.sizes[i]);
      // from_chars stops at the first character that does not fit, so "12x" parses as 12;
      // comparing the end pointer rejects such leftovers.
      if (ec != std::errc() || end != part.data() + part.size() ||
          part.empty()) {
        error = id + ": the dimensions '" + std::string(e->value()) +
                "' are not sizes";
        return false;
      }
      // Dividing tests the product without computing it. With a count of 2^40 and a size of 2^24
      // the quotient is 2^40 - 1, which is less than the count, so the array is refused. The zero
      // test avoids dividing by zero.
      if (array.sizes[i] != 0 && array.count > UINT64_MAX / array.sizes[i]) {
        error = id + ": the dimensions '" + std::string(e->value()) +
                "' are too large";
        return false;
      }
      array.count *= array.sizes[i];
    }
    return true;
  }

  // Decodes type and sizes first, then takes the content from a blob if one is named and otherwise
  // from the inline data list. The plan ends up with exactly one of blob details, element
  // references or inline bytes.
  bool decodeArray(const Block &block, PlanObject &object, std::string &error)
  {
    ArrayData &array = object.array;
    array.dimensions = object.type == ANARI_ARRAY1D   ? 1
                       : object.type == ANARI_ARRAY2D ? 2
                                                      : 3;
    array.mappedAtRender = m_mapped.count(object.id) != 0;
    const std::optional<Entry> typeEntry = block.find("elementType");
    const std::optional<ANARIDataType> type =
        typeEntry ? typeCodeOf(typeEntry->value()) : std::nullopt;
    if (!type || *type == ANARI_UNKNOWN) {
      error = object.id + ": the array has no known element type";
      return false;
    }
    array.elementType = *type;
    if (!decodeDimensions(block, array, error))
      return false;
    const uint64_t elementSize = anariSizeOf(*type);
    // Keeps the byte count below from wrapping around to a small number that a short blob would
    // satisfy.
    if (elementSize != 0 && array.count > UINT64_MAX / elementSize) {
      error = object.id + ": the array is too large";
      return false;
    }
    const uint64_t needed = array.count * elementSize;

    if (const std::optional<Entry> blob = block.find("blob")) {
      array.blobName = std::string(blob->value());
      if (!capture_text::isBlobName(array.blobName)) {
        error = object.id + ": '" + array.blobName + "' is not a blob name";
        return false;
      }
      array.blobPath = blobFilePath(m_blobDir, array);
      array.blobBytes = needed;
      // In this mode the file is verified but its bytes are not kept, so array.blob stays null and
      // only the path and byte count are known.
      if (m_blobContents == BlobContents::CheckedOnly) {
        // The key is entered before the check. A failure ends the build, so a key found here
        // belongs to a check that passed.
        if (!m_checked.insert(blobKey(array)).second)
          return true;
        if (!streamVerifiedBlob(array.blobPath, array, needed, nullptr,
                                error)) {
          error = object.id + ": " + error;
          return false;
        }
        return true;
      }
      // Arrays that share a blob share its bytes; each is checked under
      // its own element type and sizes.
      const auto cached = m_blobs.find(array.blobName);
      // A blob found by name is reused only if it also has the right length and matches its name
      // under this array's type and sizes; otherwise the file is read and verified anew.
      if (cached != m_blobs.end() && cached->second->size() == needed &&
          blobMatchesName(array, *cached->second)) {
        array.blob = cached->second;
        return true;
      }
      array.blob = readVerifiedBlob(array.blobPath, array, needed, error);
      if (!array.blob) {
        error = object.id + ": " + error;
        return false;
      }
      // The shared pointer lets several arrays hold one copy; the plan keeps it alive after the
      // builder is gone.
      m_blobs[array.blobName] = array.blob;
      return true;
    }

    const std::optional<Entry> data = block.find("data");
    if (!data || !data->isList()) {
      error = object.id + ": the array has neither a data list nor a blob";
      return false;
    }
    // The parser holds a data list to its dimensions; this keeps the sizes
    // below from ever being taken from the dimensions alone.
    if (data->itemCount() != array.count) {
      error = object.id + ": the data list has " +
              std::to_string(data->itemCount()) + " elements, not " +
              std::to_string(array.count);
      return false;
    }
    if (isObjectTypeCode(*type)) {
      // Elements start as null references, so an opaque one that is skipped below keeps its place
      // as null and later indices do not shift.
      array.elements.assign(array.count, kNoObject);
      for (size_t i = 0; i < data->itemCount(); ++i) {
        const std::string_view item = data->item(i);
        if (std::string_view(item) == "<opaque>") {
          skip("an object array element the capture does not name",
               object.id + "[" + std::to_string(i) + "]");
          continue;
        }
        const std::optional<size_t> target = reference(item);
        if (!target) {
          error = object.id + "[" + std::to_string(i) + "]: the object '" +
                  std::string(item) + "' is not in the capture";
          return false;
        }
        array.elements[i] = *target;
      }
      return true;
    }
    array.inlineBytes.reserve(needed);
    // A type without a text form is treated as opaque from the start, so none of its items are
    // parsed.
    bool opaque = !hasElementText(*type);
    for (size_t i = 0; i < data->itemCount() && !opaque; ++i) {
      const std::string_view item = data->item(i);
      if (std::string_view(item) == "<opaque>") {
        opaque = true;
      } else if (!appendElementBytes(*type, item, array.inlineBytes)) {
        error = object.id + "[" + std::to_string(i) + "]: '" +
                std::string(item) + "' is not a value of type " +
                std::string(typeEntry->value());
        return false;
      }
    }
    if (opaque && data->itemCount() != 0)
      skip("<opaque> array elements", object.id);
    // Fills up what was not decoded. With four elements of 4 bytes and the third opaque, the first
    // 8 bytes are kept and the other 8 are zero, so the array still has its full size.
    array.inlineBytes.resize(needed, 0);
    return true;
  }

  // A blob under the element type and sizes it was checked with.
  static std::string blobKey(const ArrayData &array)
  {
    // The sizes are part of the key because they belong to the check: a 4 by 2 array and a row of
    // 8 have the same number of bytes but separate keys.
    std::string key = array.blobName + " " + std::to_string(array.elementType);
    for (uint32_t i = 0; i < array.dimensions; ++i)
      key += " " + std::to_string(array.sizes[i]);
    return key;
  }

  // Depth first from the frame, then from every other block: an object comes
  // after everything it refers to. A reference to an object whose walk has
  // not finished closes a cycle; it is made once every object exists.
  void orderForCreation(size_t frame)
  {
    // If A refers to B and B back to A, the walk from A opens both and finds A still open at B, so
    // B's reference is marked late. B finishes first and gets position 0, A gets position 1, and
    // the late reference then names position 1.
    const size_t n = m_objects.size();
    enum Mark : uint8_t
    {
      Unseen,
      Open,
      Done
    };
    std::vector<Mark> marks(n, Unseen);
    std::vector<size_t> order;
    order.reserve(n);
    struct Step
    {
      size_t object;
      size_t next; // parameters first, then array elements
    };
    // Holds the current path; the objects on it are the ones marked Open. An explicit stack lets
    // long chains grow on the heap instead of the call stack.
    std::vector<Step> stack;
    auto visit = [&](size_t root) {
      if (marks[root] != Unseen)
        return;
      marks[root] = Open;
      stack.push_back({root, 0});
      while (!stack.empty()) {
        Step &step = stack.back();
        PlanObject &o = m_objects[step.object];
        const size_t params = o.parameters.size();
        const size_t total = params + o.array.elements.size();
        // All references have been followed, so the object can be created now: its targets are
        // already in order, apart from the late ones.
        if (step.next == total) {
          marks[step.object] = Done;
          order.push_back(step.object);
          stack.pop_back();
          continue;
        }
        // Advanced before the target is pushed, so that the walk goes on with the next reference
        // when it comes back to this object.
        const size_t k = step.next++;
        size_t target = kNoObject;
        if (k < params) {
          if (o.parameters[k].value.form == ValueForm::Object)
            target = o.parameters[k].value.object;
        } else {
          target = o.array.elements[k - params];
        }
        if (target == kNoObject)
          continue;
        // An open target lies on the current path, the object itself included, and cannot come
        // first. A target already done needs nothing.
        if (marks[target] == Open) {
          if (k < params)
            o.parameters[k].late = true;
          else
            o.array.lateElements.push_back(k - params);
        } else if (marks[target] == Unseen) {
          marks[target] = Open;
          stack.push_back({target, 0}); // invalidates `step` and `o`
        }
      }
    };
    // Starting here places the frame right after the objects it reaches and before the unrelated
    // ones, which the loop then adds.
    visit(frame);
    for (size_t i = 0; i < n; ++i)
      visit(i);

    // The inverse of order: order maps a new place to an old index, position maps an old index to
    // its new place. Both cover every object once.
    std::vector<size_t> position(n);
    for (size_t i = 0; i < n; ++i)
      position[order[i]] = i;
    auto moved = [&](size_t old) {
      return old == kNoObject ? kNoObject : position[old];
    };
    m_plan.objects.clear();
    m_plan.objects.reserve(n);
    for (size_t old : order) {
      PlanObject &o = m_objects[old];
      // Late references are renumbered too, but lateElements is left alone: it holds places within
      // the array, not object indices.
      for (Parameter &p : o.parameters) {
        if (p.value.form == ValueForm::Object)
          p.value.object = moved(p.value.object);
      }
      for (size_t &e : o.array.elements)
        e = moved(e);
      m_plan.objects.push_back(std::move(o));
    }
    m_plan.frame = position[frame];
  }

  const CaptureReader &m_model;
  std::string m_blobDir;
  BlobContents m_blobContents;
  Plan &m_plan;
  std::vector<Block> m_blocks;
  // Views of the model's IDs, which live as long as the model.
  std::unordered_map<std::string_view, size_t> m_index;
  std::vector<PlanObject> m_objects;        // in the model's order
  std::unordered_set<std::string> m_mapped; // arrays mapped at render time
  // Blobs already read, by name; an entry is replaced when the same name is read again under
  // another type or size.
  std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> m_blobs;
  std::unordered_set<std::string> m_checked; // blobKey of the checked ones
};

} // namespace

// Both conditions are needed: an array type without a creation function is handled as an ordinary
// object that is skipped.
bool isArrayType(ANARIDataType type)
{
  return capture_text::isArrayTypeCode(uint32_t(type)) &&
         hasCreateFunction(type);
}

// Reads, parses and builds in turn, with the capture's path put before parse and build errors. The
// plan is untouched if reading or parsing fails, but a failed build can leave it partly filled, so
// it is usable only when this returns true.
bool loadPlan(const std::string &capturePath, Plan &plan, std::string &error,
              BlobContents blobs)
{
  anari::velcomp::Capture capture;
  if (!anari::velcomp::readCaptureFile(capturePath, capture, error))
    return false;
  CaptureReader model;
  std::string parseError;
  if (!model.parse(capture.text, parseError)) {
    error = "'" + capturePath + "': " + parseError;
    return false;
  }
  // Clears what an earlier load left, since the builder appends to the lists of skipped parts and
  // extensions.
  plan = Plan{};
  plan.captureName = std::filesystem::path(capturePath).filename().string();
  PlanBuilder builder(model, capture.blobDir, blobs, plan);
  std::string buildError;
  if (!builder.build(buildError)) {
    error = "'" + capturePath + "': " + buildError;
    return false;
  }
  return true;
}

} // namespace capture_replay
