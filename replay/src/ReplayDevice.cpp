/*
 * Replays a plan on an ANARI device: it loads the library, creates the objects in plan order,
 * renders the frame and saves its color channel when a path is given. Except for references marked
 * late, the plan puts an object after those it refers to, so create() finds their handles in
 * m_handles, which is indexed like the plan's objects. Late references are set by closeCycles()
 * once the creation loop is done, and taken back before the handles are released. Device messages
 * reach the ReplayLog through onStatus(), and an error among them makes run() return 2 even if its
 * own steps succeeded.
 */
#include "capture_replay/Replay.h"

#include "ValueDecoding.h"
#include "capture_text/CreateObject.h"
#include "capture_text/TypeList.h"

#include <capture_png/ColorPng.h>

#include <cstring>
#include <deque>
#include <vector>

namespace capture_replay {

namespace {

void onStatus(const void *userData, ANARIDevice, ANARIObject, ANARIDataType,
              ANARIStatusSeverity severity, ANARIStatusCode,
              const char *message)
{
  // The library hands back the pointer given to anariLoadLibrary as const; it was a mutable log,
  // so the cast only restores that.
  auto *log = static_cast<ReplayLog *>(const_cast<void *>(userData));
  log->deviceMessage(severity, message);
}

// The handle of a known kind; the C++ handle types derive from ANARIObject.
template <typename Handle> Handle as(ANARIObject o)
{
  return static_cast<Handle>(o);
}

std::string describe(const PlanObject &o)
{
  std::string text = o.id;
  if (o.hasSubtype)
    text += " \"" + o.subtype + "\"";
  return text;
}

// Owns the library, the device and one handle per created object. The plan, options and log are
// held by reference and must outlive it, since arrays may use the plan's bytes as their memory.
class Replayer
{
public:
  Replayer(const Plan &plan, const ReplayOptions &options, ReplayLog &log)
      : m_plan(plan), m_options(options), m_log(log)
  {
  }

  // Teardown also runs after a failed start, so each stage is checked. Cycles are opened first,
  // then handles go in reverse order of creation, then the device, and the library last because
  // the device's code lives in it.
  ~Replayer()
  {
    if (m_device) {
      openCycles();
      for (auto h = m_handles.rbegin(); h != m_handles.rend(); ++h) {
        if (*h)
          anariRelease(m_device, *h);
      }
      anariRelease(m_device, m_device);
    }
    if (m_library)
      anariUnloadLibrary(m_library);
    // The arrays' application memory (m_objectArrays and the plan's bytes)
    // outlives the device, which may read it until it is released.
  }

  // Returns 0 on success and 2 on any failure, including errors that the device only reported
  // through the log.
  int run()
  {
    for (const Skipped &s : m_plan.skipped)
      m_log.skipped(s.kind, s.where);
    if (!openDevice() || !applySettings())
      return 2;
    // Filled with null up front, so that the destructor can walk the whole list when creation
    // stops halfway.
    m_handles.assign(m_plan.objects.size(), nullptr);
    for (size_t i = 0; i < m_plan.objects.size(); ++i) {
      if (!create(i))
        return 2;
    }
    closeCycles();
    if (m_plan.frame == kNoObject || !m_handles[m_plan.frame]) {
      m_log.error("the capture's frame was not created");
      return 2;
    }
    render();
    if (!m_options.pngPath.empty() && !writePng())
      return 2;
    return m_log.anyError() ? 2 : 0;
  }

private:
  bool openDevice()
  {
    m_library = anariLoadLibrary(m_options.library.c_str(), onStatus, &m_log);
    if (!m_library) {
      m_log.error("cannot load the ANARI library '" + m_options.library + "'");
      return false;
    }
    m_device = anariNewDevice(m_library, m_options.deviceSubtype.c_str());
    if (!m_device) {
      m_log.error("the ANARI library '" + m_options.library +
                  "' gave no device of subtype '" + m_options.deviceSubtype +
                  "'");
      return false;
    }
    return true;
  }

  // A parameter the device does not declare for this type has no description, so the query gives
  // null.
  bool deviceKnows(const char *name, ANARIDataType type)
  {
    return anariGetParameterInfo(m_device, ANARI_DEVICE,
                                 m_options.deviceSubtype.c_str(), name, type,
                                 "description", ANARI_STRING) != nullptr;
  }

  // The recorded extension list and the inline array limit the arrays show,
  // for a device that takes them. Both are settings of the capture device; a
  // rendering device that does not declare them has nothing to take, so
  // leaving them out is no loss to report.
  bool applySettings()
  {
    bool changed = false;
    if (m_plan.inlineArrayLimit &&
        deviceKnows("inlineArrayLimit", ANARI_UINT32)) {
      anariSetParameter(m_device, m_device, "inlineArrayLimit", ANARI_UINT32,
                        &*m_plan.inlineArrayLimit);
      changed = true;
    }
    if (m_plan.hasExtensions && deviceKnows("extensions", ANARI_STRING_LIST)) {
      std::vector<const char *> names;
      for (const std::string &e : m_plan.extensions)
        names.push_back(e.c_str());
      // ANARI string lists end with a null pointer instead of carrying a length.
      names.push_back(nullptr);
      anariSetParameter(m_device, m_device, "extensions", ANARI_STRING_LIST,
                        names.data());
      changed = true;
    }
    if (changed)
      anariCommitParameters(m_device, m_device);
    return true;
  }

  ANARIObject newObject(const PlanObject &o)
  {
    return capture_text::createObject(m_device, o.type, o.subtype.c_str());
  }

  // Gives null for kNoObject and for an object that was skipped or is not created yet.
  ANARIObject handleOf(size_t index) const
  {
    return index == kNoObject ? nullptr : m_handles[index];
  }

  // The null deleter leaves application memory in the caller's ownership. With null memory the
  // device allocates its own.
  ANARIArray newArray(const ArrayData &a, const void *memory)
  {
    switch (a.dimensions) {
    case 1:
      return anariNewArray1D(m_device, memory, nullptr, nullptr, a.elementType,
                             a.sizes[0]);
    case 2:
      return anariNewArray2D(m_device, memory, nullptr, nullptr, a.elementType,
                             a.sizes[0], a.sizes[1]);
    default:
      return anariNewArray3D(m_device, memory, nullptr, nullptr, a.elementType,
                             a.sizes[0], a.sizes[1], a.sizes[2]);
    }
  }

  // An array gets its content in one of two ways: as shared application memory, or, with
  // managedArrays, copied into memory the device allocated. Elements that are objects are first
  // translated from plan indices to handles, in a list kept by m_objectArrays because a shared
  // array goes on using it.
  ANARIArray createArray(const ArrayData &a)
  {
    const void *source = a.data();
    size_t bytes = a.bytes();
    if (isObjectTypeCode(a.elementType)) {
      std::vector<ANARIObject> &handles = m_objectArrays.emplace_back();
      handles.reserve(a.elements.size());
      for (size_t e : a.elements)
        handles.push_back(handleOf(e)); // late elements are still null
      source = handles.data();
      bytes = handles.size() * sizeof(ANARIObject);
    }
    // An empty array has nothing to share or copy, so it takes the direct way with null memory in
    // both modes.
    if (!m_options.managedArrays || a.count == 0)
      return newArray(a, a.count == 0 ? nullptr : source);
    ANARIArray array = newArray(a, nullptr);
    if (array) {
      if (void *memory = anariMapArray(m_device, array))
        std::memcpy(memory, source, bytes);
      anariUnmapArray(m_device, array);
    }
    return array;
  }

  // What the memory argument points at depends on the form: raw bytes for plain values, the
  // characters themselves for a string, an array of pointers ended by null for a list, and the
  // address of the handle for an object.
  void setParameter(ANARIObject target, const Parameter &p)
  {
    const Value &v = p.value;
    const char *name = p.name.c_str();
    switch (v.form) {
    case ValueForm::Bytes:
      anariSetParameter(m_device, target, name, v.type, v.bytes.data());
      break;
    case ValueForm::String:
      anariSetParameter(m_device, target, name, ANARI_STRING, v.text.c_str());
      break;
    case ValueForm::StringList: {
      std::vector<const char *> items;
      for (const std::string &s : v.strings)
        items.push_back(s.c_str());
      items.push_back(nullptr);
      anariSetParameter(m_device, target, name, ANARI_STRING_LIST,
                        items.data());
      break;
    }
    case ValueForm::Object: {
      ANARIObject value = handleOf(v.object);
      anariSetParameter(m_device, target, name, v.type, &value);
      break;
    }
    }
  }

  // Creates one object and commits its parameters, except the late ones, whose targets have no
  // handle yet. Returns false only when the device gives no handle; a type without a creation
  // function counts as done.
  bool create(size_t index)
  {
    const PlanObject &o = m_plan.objects[index];
    if (!hasCreateFunction(o.type))
      return true; // told as skipped; references to it stay null
    ANARIObject handle =
        isArrayType(o.type) ? createArray(o.array) : newObject(o);
    if (!handle) {
      m_log.error("the device did not create " + describe(o));
      return false;
    }
    m_handles[index] = handle;
    if (isArrayType(o.type))
      return true;
    for (const Parameter &p : o.parameters) {
      if (!p.late)
        setParameter(handle, p);
    }
    anariCommitParameters(m_device, handle);
    return true;
  }

  // Sets the references that close cycles, now that both ends exist, or
  // takes them back (unset, or null in an object array). Returns the last
  // object committed again, or null.
  ANARIObject setCycleReferences(bool close)
  {
    // Objects without a handle are passed over, so this also works on a partly created plan.
    ANARIObject committed = nullptr;
    for (size_t i = 0; i < m_plan.objects.size(); ++i) {
      const PlanObject &o = m_plan.objects[i];
      ANARIObject handle = m_handles[i];
      if (!handle)
        continue;
      bool changed = false;
      for (const Parameter &p : o.parameters) {
        if (!p.late)
          continue;
        if (close)
          setParameter(handle, p);
        else
          anariUnsetParameter(m_device, handle, p.name.c_str());
        changed = true;
      }
      // A parameter change takes effect only with a commit, and one commit covers all the late
      // parameters of the object.
      if (changed) {
        anariCommitParameters(m_device, handle);
        committed = handle;
      }
      if (o.array.lateElements.empty())
        continue;
      // Array elements are not parameters, so they are changed in the mapped memory; the unmap
      // hands the new content to the device.
      auto *elements = static_cast<ANARIObject *>(
          anariMapArray(m_device, as<ANARIArray>(handle)));
      if (elements) {
        for (uint64_t e : o.array.lateElements)
          elements[e] = close ? handleOf(o.array.elements[e]) : nullptr;
      }
      anariUnmapArray(m_device, as<ANARIArray>(handle));
    }
    return committed;
  }

  void closeCycles() { setCycleReferences(true); }

  // Takes back the references that close cycles, so that releasing the
  // handles frees every object; the wait applies the commits before the
  // device goes.
  void openCycles()
  {
    // Waiting on a property of the last committed object makes the device work through its pending
    // commits; the value itself is not used.
    if (ANARIObject committed = setCycleReferences(false)) {
      int32_t valid = 0;
      anariGetProperty(m_device, committed, "valid", ANARI_BOOL, &valid,
                       sizeof(valid), ANARI_WAIT);
    }
  }

  void render()
  {
    // Arrays the capture found mapped are mapped again while the frame
    // renders, so that the target sees the same state.
    std::vector<ANARIArray> mapped;
    // The mappings are made before the first render and last until the final one is complete.
    for (size_t i = 0; i < m_plan.objects.size(); ++i) {
      if (m_plan.objects[i].array.mappedAtRender && m_handles[i]) {
        mapped.push_back(as<ANARIArray>(m_handles[i]));
        anariMapArray(m_device, mapped.back());
      }
    }
    ANARIFrame frame = as<ANARIFrame>(m_handles[m_plan.frame]);
    for (uint32_t r = 0; r < m_options.renders; ++r) {
      anariRenderFrame(m_device, frame);
      // Each frame is finished before the next starts, so renders do not overlap.
      anariFrameReady(m_device, frame, ANARI_WAIT);
    }
    for (ANARIArray a : mapped)
      anariUnmapArray(m_device, a);
  }

  bool writePng()
  {
    ANARIFrame frame = as<ANARIFrame>(m_handles[m_plan.frame]);
    uint32_t width = 0, height = 0;
    ANARIDataType type = ANARI_UNKNOWN;
    const void *pixels =
        anariMapFrame(m_device, frame, "channel.color", &width, &height, &type);
    std::string error;
    const bool ok = capture_png::writeColorPng(m_options.pngPath, pixels, width,
                                               height, type, error);
    // The pixels are valid only while the frame is mapped, so the file is written before this, and
    // the unmap happens whether or not writing succeeded.
    anariUnmapFrame(m_device, frame, "channel.color");
    if (!ok)
      m_log.error(error);
    return ok;
  }

  const Plan &m_plan;
  const ReplayOptions &m_options;
  ReplayLog &m_log;
  ANARILibrary m_library{nullptr};
  ANARIDevice m_device{nullptr};
  std::vector<ANARIObject> m_handles; // by plan index
  // The handle lists serve as application memory of object arrays. Growing a deque at its end does
  // not move the existing lists.
  std::deque<std::vector<ANARIObject>> m_objectArrays;
};

} // namespace

int replayPlan(const Plan &plan, const ReplayOptions &options, ReplayLog &log)
{
  Replayer replayer(plan, options, log);
  return replayer.run();
}

} // namespace capture_replay
