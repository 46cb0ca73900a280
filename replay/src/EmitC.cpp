/*
 * Turns a replay plan into a C program that builds the plan's objects through the ANARI API and
 * renders one frame, and writes the blob files that program loads. Blobs go out first and the
 * source last. The source text grows in the order C needs: helpers, handles, build functions,
 * cycle functions, release functions, then main, which calls them. Objects are created in plan
 * order and released in reverse. References marked late are left out while building and set
 * afterwards, when both ends exist, then taken back before the release.
 */
#include "capture_replay/EmitC.h"

#include "BlobFile.h"
#include "CSource.h"
#include "OutputFile.h"
#include "ValueDecoding.h"
#include "capture_text/TypeTable.h"
#include "capture_text/ValueCodec.h"

#include "CaptureReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace capture_replay {

namespace {

using capture_text::Layout;

// How objects of one type appear in the emitted C. A null creator means there is no create
// function; code that writes a handle's name has to test for it, since declare makes no variable
// for such an object.
struct HandleKind
{
  const char *prefix;  // of variable names
  const char *cType;   // handle type
  const char *creator; // anariNew... function
  bool hasSubtype;
};

// The handle type of a create function's result: anariNewCamera gives an
// ANARICamera.
std::string handleTypeOf(const char *creator)
{
  // The first eight characters are dropped without being compared, so each create function's name
  // has to begin with anariNew; a shorter name would make substr throw.
  constexpr std::string_view kNew = "anariNew";
  return "ANARI" + std::string(std::string_view(creator).substr(kNew.size()));
}

HandleKind handleKind(ANARIDataType type)
{
  const capture_text::TypeInfo *info = capture_text::typeOfCode(uint32_t(type));
  if (!info || !info->createFunction)
    return {capture_text::idPrefixOf(uint32_t(type)), "ANARIObject", nullptr,
            false};
  // Built once, at the first call, and kept for the rest of the run, because HandleKind holds bare
  // pointers into these strings. The lookup with at() throws if a type names a create function
  // that no row of typeRows has.
  static const auto handleTypes = [] {
    std::map<std::string_view, std::string> made;
    for (const capture_text::TypeRow &row : capture_text::typeRows) {
      if (row.createFunction)
        made.emplace(row.createFunction, handleTypeOf(row.createFunction));
    }
    return made;
  }();
  return {info->idPrefix, handleTypes.at(info->createFunction).c_str(),
          info->createFunction, capture_text::createTakesSubtype(type)};
}

// "geometry_3" for geometry@3; objects without a usable ordinal are named by
// their place in the plan, which no ordinal can take ("object_n7").
std::string variableName(const PlanObject &o, size_t index)
{
  const HandleKind kind = handleKind(o.type);
  const std::string ordinal(capture_text::ordinalOfId(o.id));
  // The ordinal becomes part of a C identifier, so it must be digits only, and at most 20 of them.
  // An object at place 7 whose id gives no such ordinal gets the suffix n7 instead.
  const bool usable =
      kind.creator != nullptr && !ordinal.empty() && ordinal.size() <= 20 &&
      ordinal.find_first_not_of("0123456789") == std::string::npos;
  return std::string(kind.prefix) + "_" +
         (usable ? ordinal : "n" + std::to_string(index));
}

Layout layoutOfCode(ANARIDataType type)
{
  const capture_text::TypeInfo *info = capture_text::typeOfCode(uint32_t(type));
  return info ? info->layout : Layout{};
}

// Objects per build function: small functions keep the compiler fast on
// scenes of many objects.
constexpr size_t kObjectsPerFunction = 256;

// Writes the whole program into m_out. It keeps a reference to the plan, which must outlive it,
// and source() is meant to be called once, since a second call would append to the first text.
class Emitter
{
public:
  Emitter(const Plan &plan) : m_plan(plan)
  {
    // All names are made before any text is written, because a late reference can point to an
    // object further on in the plan. m_names therefore has the same indices as plan.objects.
    for (size_t i = 0; i < plan.objects.size(); ++i)
      m_names.push_back(variableName(plan.objects[i], i));
  }

  std::string source()
  {
    header();
    for (size_t i = 0; i < m_plan.objects.size(); ++i)
      declare(i);
    const size_t n = m_plan.objects.size();
    size_t builders = 0;
    // With 600 objects this gives build0 for 0 to 255, build1 for 256 to 511 and build2 for 512 to
    // 599. A plan without objects gets no build function.
    for (size_t first = 0; first < n; first += kObjectsPerFunction) {
      m_out << "\n/* The objects " << first << " to "
            << std::min(n, first + kObjectsPerFunction) - 1
            << " in creation order. */\n"
            << "static void build" << builders++ << "(void)\n{";
      for (size_t i = first; i < std::min(n, first + kObjectsPerFunction); ++i)
        createObject(i);
      m_out << "}\n";
    }
    // The definitions must stand before main, and the result keeps main from calling functions
    // that were not written.
    const bool cycles = cycleFunctions();
    size_t releasers = 0;
    // Groups are cut from the end, so release0 takes the last objects: with 600 objects it covers
    // 599 to 344, release1 343 to 88 and release2 87 to 0. Calling them in rising number then
    // releases in exact reverse order of creation.
    for (size_t last = n; last > 0;) {
      const size_t first =
          last > kObjectsPerFunction ? last - kObjectsPerFunction : 0;
      m_out << "\nstatic void release" << releasers++ << "(void)\n{\n";
      // The test comes before the decrement, so the body sees last - 1 down to first, and the
      // unsigned index does not wrap inside it when first is 0.
      for (size_t i = last; i-- > first;)
        release(i);
      m_out << "}\n";
      last = first;
    }
    m_out << "\nint main(int argc, char **argv)\n{\n";
    openDevice();
    for (size_t k = 0; k < builders; ++k)
      m_out << "  build" << k << "();\n";
    // Late references have to be set before the frame is rendered and stay until it is finished.
    // They are taken back while the handles are still held, as the calls in openCycles use them.
    if (cycles)
      m_out << "  closeCycles();\n";
    render();
    if (cycles)
      m_out << "  openCycles();\n";
    for (size_t k = 0; k < releasers; ++k)
      m_out << "  release" << k << "();\n";
    // The device goes after its objects and the library after its device. The exit code is 1 when
    // onStatus counted an error, while a library, device or blob that cannot be loaded ends the
    // program with 2.
    m_out << "  anariRelease(device, device);\n"
             "  anariUnloadLibrary(library);\n"
             "  return errors > 0 ? 1 : 0;\n"
             "}\n";
    return m_out.str();
  }

private:
  // A type without a name is written as its number, which C accepts wherever an ANARIDataType is
  // expected.
  std::string typeName(ANARIDataType type) const
  {
    const char *name = typeNameOf(type);
    return name ? name : std::to_string(type);
  }

  // Decides whether loadBlob is written, since an unused static function would draw a compiler
  // warning.
  bool hasBlobs() const
  {
    for (const PlanObject &o : m_plan.objects) {
      if (!o.array.blobName.empty())
        return true;
    }
    return false;
  }

  std::string reference(size_t index) const
  {
    return index == kNoObject ? std::string("NULL") : m_names[index];
  }

  void header()
  {
    // The capture's name goes through commentText so that it cannot end the comment it stands in.
    // In the emitted onStatus, graver severities have lower numbers, so the test with <= counts
    // fatal errors as well.
    m_out << "/* Builds the scene of the capture "
          << commentText(m_plan.captureName)
          << " through the ANARI C API\n"
             " * and renders its frame once. Written by capture-replay.\n"
             " *\n"
             " *   scene [<library> [<blob directory>]]\n"
             " *\n"
             " * The library defaults to \"environment\", the blob directory "
             "to \"blobs\".\n"
             " */\n\n"
             "#include <anari/anari.h>\n\n"
             "#include <math.h>\n"
             "#include <stdint.h>\n"
             "#include <stdio.h>\n"
             "#include <stdlib.h>\n\n"
             "static int errors = 0;\n"
             "static ANARIDevice device;\n"
             "static const char *blobDir = \"blobs\";\n\n"
             "static void onStatus(const void *userData, ANARIDevice device,\n"
             "                     ANARIObject source, ANARIDataType "
             "sourceType,\n"
             "                     ANARIStatusSeverity severity, "
             "ANARIStatusCode code,\n"
             "                     const char *message)\n"
             "{\n"
             "  (void)userData;\n"
             "  (void)device;\n"
             "  (void)source;\n"
             "  (void)sourceType;\n"
             "  (void)code;\n"
             "  if (severity <= ANARI_SEVERITY_ERROR) {\n"
             "    ++errors;\n"
             "    fprintf(stderr, \"error: %s\\n\", message);\n"
             "  } else if (severity == ANARI_SEVERITY_WARNING) {\n"
             "    fprintf(stderr, \"warning: %s\\n\", message);\n"
             "  }\n"
             "}\n\n";
    if (!hasBlobs())
      return;
    // The emitted loader asks malloc for at least one byte, because malloc(0) may return NULL and
    // would pass for a failure. The fgetc after the full read must meet the end of the file, which
    // refuses a file that is too long.
    m_out << "/* The bytes of a blob file, which must hold exactly `size` "
             "bytes. */\n"
             "static void *loadBlob(const char *name, size_t size)\n"
             "{\n"
             "  char path[4096];\n"
             "  void *bytes = malloc(size > 0 ? size : 1);\n"
             "  FILE *file;\n"
             "  int ok;\n"
             "  snprintf(path, sizeof(path), \"%s/%s.bin\", blobDir, name);\n"
             "  file = fopen(path, \"rb\");\n"
             "  ok = bytes != NULL && file != NULL &&\n"
             "       fread(bytes, 1, size, file) == size && fgetc(file) == "
             "EOF;\n"
             "  if (file != NULL)\n"
             "    fclose(file);\n"
             "  if (!ok) {\n"
             "    fprintf(stderr, \"cannot read the blob file '%s'\\n\", "
             "path);\n"
             "    exit(2);\n"
             "  }\n"
             "  return bytes;\n"
             "}\n\n";
  }

  // The handle of one object, and the elements of an array: inline ones as
  // a static array of their C type, object arrays as handles.
  void declare(size_t index)
  {
    const PlanObject &o = m_plan.objects[index];
    const HandleKind kind = handleKind(o.type);
    if (kind.creator == nullptr)
      return;
    m_out << "static " << kind.cType << " " << m_names[index] << ";\n";
    if (!o.array.blobName.empty())
      m_out << "static void *" << m_names[index] << "_blob;\n";
    // Static storage starts out zeroed, so elements that createArray does not assign stay NULL.
    if (isObjectTypeCode(o.array.elementType) && o.array.count > 0)
      m_out << "static ANARIObject " << m_names[index] << "_data["
            << o.array.count << "];\n";
    // Only inline values continue from here. Blobs are loaded when the program runs, object
    // elements are assigned in createArray, and an empty array needs no data, as C has no arrays
    // of length zero. The count test also guards the division below.
    if (!isArrayType(o.type) || isObjectTypeCode(o.array.elementType) ||
        !o.array.blobName.empty() || o.array.count == 0)
      return;
    const ArrayData &a = o.array;
    const Layout layout = layoutOfCode(a.elementType);
    const char *cType = componentCType(layout);
    const uint64_t elementSize = a.bytes() / a.count;
    m_out << "/* " << commentText(o.id) << ": " << a.count << " x "
          << typeName(a.elementType) << " */\n";
    // Typed output needs a layout that covers the whole element: three FLOAT32_VEC3 take 36 bytes,
    // so 12 each, which equals 3 components of 4 bytes, and nine floats are written. If there is
    // no C type or the sizes differ, the array is written as plain bytes instead.
    if (cType == nullptr ||
        layout.components * layout.componentBytes != elementSize) {
      m_out << "static const uint8_t " << m_names[index] << "_data["
            << a.bytes() << "] = {";
      for (uint64_t i = 0; i < a.bytes(); ++i)
        m_out << (i % 16 == 0 ? "\n   " : "") << " " << unsigned(a.data()[i])
              << ",";
      m_out << "\n};\n\n";
      return;
    }
    m_out << "static const " << cType << " " << m_names[index] << "_data["
          << a.count * layout.components << "] = {\n";
    for (uint64_t e = 0; e < a.count; ++e) {
      m_out << "   ";
      for (uint64_t k = 0; k < layout.components; ++k)
        m_out << " " << componentLiteral(layout, a.data() + e * elementSize, k)
              << ",";
      m_out << "\n";
    }
    m_out << "};\n\n";
  }

  void openDevice()
  {
    // blobDir is set here, before main calls the build functions, because those load the blobs.
    m_out << "  const char *libraryName = argc > 1 ? argv[1] : "
             "\"environment\";\n"
             "  ANARILibrary library = anariLoadLibrary(libraryName, "
             "onStatus, NULL);\n"
             "  if (argc > 2)\n"
             "    blobDir = argv[2];\n"
             "  if (library == NULL) {\n"
             "    fprintf(stderr, \"cannot load the ANARI library '%s'\\n\", "
             "libraryName);\n"
             "    return 2;\n"
             "  }\n"
             "  device = anariNewDevice(library, \"default\");\n"
             "  if (device == NULL) {\n"
             "    fprintf(stderr, \"'%s' gave no default device\\n\", "
             "libraryName);\n"
             "    anariUnloadLibrary(library);\n"
             "    return 2;\n"
             "  }\n";
    // The emitted code first asks the device whether it knows the parameter, so the program also
    // runs on a library that does not have it.
    if (m_plan.inlineArrayLimit) {
      m_out << "  /* The inline array limit the capture's arrays show. */\n"
               "  if (anariGetParameterInfo(device, ANARI_DEVICE, "
               "\"default\", \"inlineArrayLimit\",\n"
               "                            ANARI_UINT32, \"description\", "
               "ANARI_STRING)) {\n"
               "    const uint32_t limit = "
            << *m_plan.inlineArrayLimit
            << "u;\n"
               "    anariSetParameter(device, device, \"inlineArrayLimit\", "
               "ANARI_UINT32, &limit);\n"
               "  }\n";
    }
    if (m_plan.hasExtensions) {
      m_out << "  /* The device's extension list. */\n"
               "  if (anariGetParameterInfo(device, ANARI_DEVICE, "
               "\"default\", \"extensions\",\n"
               "                            ANARI_STRING_LIST, "
               "\"description\", ANARI_STRING)) {\n"
               "    const char *extensions[] = {\n";
      // The closing NULL ends the list for ANARI. It also keeps the initializer valid when the
      // list is empty, a case hasExtensions tells apart from having no list.
      for (const std::string &e : m_plan.extensions)
        m_out << "        " << cStringLiteral(e) << ",\n";
      m_out << "        NULL};\n"
               "    anariSetParameter(device, device, \"extensions\", "
               "ANARI_STRING_LIST, extensions);\n"
               "  }\n";
    }
    // Parameters take effect at the commit, so this has to come before the first object is
    // created.
    m_out << "  anariCommitParameters(device, device);\n";
  }

  // Writes the statements that set one parameter. They go to out rather than straight to m_out
  // because cycleReferences collects its text separately. ANARI takes a string or a string list as
  // the pointer itself, but handles and plain values by their address, hence the different last
  // arguments.
  void setParameter(std::ostream &out, const std::string &target,
                    const Parameter &p, const std::string &indent)
  {
    const Value &v = p.value;
    const std::string name = cStringLiteral(p.name);
    const std::string type = typeName(v.type);
    switch (v.form) {
    case ValueForm::String:
      out << indent << "anariSetParameter(device, " << target << ", " << name
          << ", ANARI_STRING,\n"
          << indent << "                  " << cStringLiteral(v.text) << ");\n";
      return;
    case ValueForm::StringList:
      // The braces give each parameter its own scope, so the name value can be used again for the
      // next one in the same function.
      out << indent << "{\n" << indent << "  const char *value[] = {";
      for (const std::string &s : v.strings)
        out << cStringLiteral(s) << ", ";
      out << "NULL};\n"
          << indent << "  anariSetParameter(device, " << target << ", " << name
          << ", ANARI_STRING_LIST, value);\n"
          << indent << "}\n";
      return;
    case ValueForm::Object:
      // A reference to nothing, or to an object the program does not create, is still set, to a
      // null handle of the recorded type, rather than left out.
      if (v.object == kNoObject ||
          handleKind(m_plan.objects[v.object].type).creator == nullptr) {
        out << indent << "{\n"
            << indent << "  ANARIObject none = NULL;\n"
            << indent << "  anariSetParameter(device, " << target << ", "
            << name << ", " << type << ", &none);\n"
            << indent << "}\n";
      } else {
        out << indent << "anariSetParameter(device, " << target << ", " << name
            << ", " << type << ", &" << m_names[v.object] << ");\n";
      }
      return;
    case ValueForm::Bytes:
      break;
    }
    out << indent << "{\n";
    // A data type is written by its name instead of its number. The bytes must hold at least the
    // four of the code.
    if (v.type == ANARI_DATA_TYPE) {
      int32_t code = 0;
      std::memcpy(&code, v.bytes.data(), sizeof(code));
      out << indent << "  const ANARIDataType value = " << typeName(code)
          << ";\n"
          << indent << "  anariSetParameter(device, " << target << ", " << name
          << ", ANARI_DATA_TYPE, &value);\n";
    } else {
      // Relies on the type having a component C type and on v.bytes holding a whole value, as
      // there is no fallback to plain bytes here. A FLOAT32_VEC3 becomes a static const float
      // value[3].
      const Layout layout = layoutOfCode(v.type);
      out << indent << "  static const " << componentCType(layout) << " value["
          << layout.components << "] = {";
      for (uint64_t k = 0; k < layout.components; ++k)
        out << (k ? ", " : "") << componentLiteral(layout, v.bytes.data(), k);
      out << "};\n"
          << indent << "  anariSetParameter(device, " << target << ", " << name
          << ", " << type << ", value);\n";
    }
    out << indent << "}\n";
  }

  // Picks the memory the array is created from: handles gathered into _data, a loaded blob, the
  // inline _data, or NULL for an empty array.
  void createArray(size_t index)
  {
    const PlanObject &o = m_plan.objects[index];
    const ArrayData &a = o.array;
    const HandleKind kind = handleKind(o.type);
    const std::string &var = m_names[index];
    std::string memory = "NULL";
    if (isObjectTypeCode(a.elementType) && a.count > 0) {
      for (uint64_t e = 0; e < a.count; ++e) {
        const size_t target = a.elements[e];
        // The emitted assignment copies the handle's value at that moment, so the target must have
        // been created already. An element whose target comes later has to be listed in
        // lateElements; it stays NULL until closeCycles fills it in.
        const bool late = m_lateElements.count({index, e}) != 0;
        if (!late && target != kNoObject &&
            handleKind(m_plan.objects[target].type).creator != nullptr)
          m_out << "  " << var << "_data[" << e << "] = " << m_names[target]
                << ";\n";
      }
      memory = var + "_data";
    } else if (!a.blobName.empty()) {
      m_out << "  " << var << "_blob = loadBlob(" << cStringLiteral(a.blobName)
            << ", " << a.bytes() << ");\n";
      memory = var + "_blob";
    } else if (a.count > 0) {
      memory = var + "_data";
    }
    // The two NULLs are the deleter and its user data: the memory remains the program's own, and
    // release frees a blob itself. One size follows per dimension, so a 4 by 2 array ends in ",
    // 4u, 2u".
    m_out << "  " << var << " = " << kind.creator << "(device, " << memory
          << ", NULL, NULL, " << typeName(a.elementType);
    for (uint32_t d = 0; d < a.dimensions; ++d)
      m_out << ", " << a.sizes[d] << "u";
    m_out << ");\n";
  }

  void createObject(size_t index)
  {
    const PlanObject &o = m_plan.objects[index];
    const HandleKind kind = handleKind(o.type);
    const std::string &var = m_names[index];
    // Recorded before createArray runs, which looks each element up in this set.
    for (uint64_t e : o.array.lateElements)
      m_lateElements.insert({index, e});
    m_out << "\n  /* " << commentText(o.id);
    if (o.hasSubtype)
      m_out << " " << commentText(o.subtype);
    m_out << " */\n";
    if (kind.creator == nullptr) {
      m_out << "  /* not created: the capture gives no type that has a "
               "creation function */\n";
      return;
    }
    // Arrays return before the parameter loop and the commit, since their content is given in the
    // create call.
    if (isArrayType(o.type)) {
      createArray(index);
      return;
    }
    m_out << "  " << var << " = " << kind.creator << "(device";
    if (kind.hasSubtype)
      m_out << ", " << cStringLiteral(o.subtype);
    m_out << ");\n";
    // Late parameters are skipped because their target may not exist yet, and cycleReferences sets
    // them.
    for (const Parameter &p : o.parameters) {
      if (!p.late)
        setParameter(m_out, var, p, "  ");
    }
    m_out << "  anariCommitParameters(device, " << var << ");\n";
  }

  // Statements that set the references closing cycles, or take them back
  // (unset, or null in an object array); empty when the scene has none.
  // `committed` is the last object committed again.
  std::string cycleReferences(bool close, std::string &committed)
  {
    std::ostringstream out;
    // Closing and opening walk the same objects and the same late entries, so whatever one pass
    // sets the other takes back. If element 1 of an array is late and refers to group_5, closing
    // writes elements[1] = group_5 and opening writes elements[1] = NULL.
    for (size_t i = 0; i < m_plan.objects.size(); ++i) {
      const PlanObject &o = m_plan.objects[i];
      if (handleKind(o.type).creator == nullptr)
        continue;
      bool changed = false;
      for (const Parameter &p : o.parameters) {
        if (!p.late)
          continue;
        if (close)
          setParameter(out, m_names[i], p, "  ");
        else
          out << "  anariUnsetParameter(device, " << m_names[i] << ", "
              << cStringLiteral(p.name) << ");\n";
        changed = true;
      }
      // One commit serves all late parameters of the object. Its name is kept so that openCycles
      // knows which object to wait on.
      if (changed) {
        out << "  anariCommitParameters(device, " << m_names[i] << ");\n";
        committed = m_names[i];
      }
      if (o.array.lateElements.empty())
        continue;
      // The array exists already, so its elements are changed by mapping it and take effect with
      // the unmap. The braces let the name elements be used again for the next array.
      out << "  {\n"
          << "    ANARIObject *elements = (ANARIObject *)anariMapArray("
             "device, "
          << m_names[i] << ");\n";
      for (uint64_t e : o.array.lateElements) {
        // The target serves directly as an index, so lateElements may only list elements that
        // refer to an object, not kNoObject.
        const size_t target = o.array.elements[e];
        const bool creatable =
            handleKind(m_plan.objects[target].type).creator != nullptr;
        out << "    elements[" << e << "] = "
            << (close && creatable ? m_names[target] : std::string("NULL"))
            << ";\n";
      }
      out << "    anariUnmapArray(device, " << m_names[i] << ");\n  }\n";
    }
    return out.str();
  }

  // The functions closeCycles and openCycles, which main calls after the
  // build and before the release; false when the scene has no cycle.
  bool cycleFunctions()
  {
    std::string committed;
    const std::string close = cycleReferences(true, committed);
    // Empty text means that no object has a late reference, so neither function is written.
    if (close.empty())
      return false;
    m_out << "\n/* References that close a cycle, set once both ends exist. "
             "*/\nstatic void closeCycles(void)\n{\n"
          << close << "}\n";
    // The name left by the closing pass is dropped, as the wait concerns the commits of the
    // opening pass.
    committed.clear();
    const std::string open = cycleReferences(false, committed);
    m_out << "\n/* Takes back the references that close cycles, so that "
             "releasing frees every\n * object; the wait applies the "
             "commits first. */\n"
             "static void openCycles(void)\n{\n"
          << open;
    // The name is empty when the cycles run through array elements alone; nothing was committed
    // then, and no wait is written.
    if (!committed.empty())
      m_out << "  {\n    int32_t valid = 0;\n"
            << "    anariGetProperty(device, " << committed
            << ", \"valid\", ANARI_BOOL, &valid, sizeof(valid),\n"
               "                     ANARI_WAIT);\n  }\n";
    m_out << "}\n";
    return true;
  }

  void render()
  {
    // Without a frame in the plan this is the text NULL.
    const std::string frame = reference(m_plan.frame);
    m_out << "\n";
    for (size_t i = 0; i < m_plan.objects.size(); ++i) {
      if (m_plan.objects[i].array.mappedAtRender)
        m_out << "  anariMapArray(device, " << m_names[i]
              << "); /* mapped at render time in the capture */\n";
    }
    // anariRenderFrame only starts the frame, and the wait in anariFrameReady lasts until it is
    // done. The arrays are unmapped after that, so they stay mapped during the whole rendering.
    m_out << "  anariRenderFrame(device, " << frame << ");\n"
          << "  anariFrameReady(device, " << frame << ", ANARI_WAIT);\n";
    for (size_t i = 0; i < m_plan.objects.size(); ++i) {
      if (m_plan.objects[i].array.mappedAtRender)
        m_out << "  anariUnmapArray(device, " << m_names[i] << ");\n";
    }
    m_out << "\n";
  }

  void release(size_t index)
  {
    const PlanObject &o = m_plan.objects[index];
    if (handleKind(o.type).creator == nullptr)
      return;
    m_out << "  anariRelease(device, " << m_names[index] << ");\n";
    // The array was created without a deleter and may use these bytes directly, so they are freed
    // only after its handle is released.
    if (!o.array.blobName.empty())
      m_out << "  free(" << m_names[index] << "_blob);\n";
  }

  const Plan &m_plan;
  // Variable names, one per plan object at the same index.
  std::vector<std::string> m_names;
  // Pairs of an array's index in the plan and an element's position, for elements left NULL at
  // creation. createObject fills it and createArray reads it.
  std::set<std::pair<size_t, uint64_t>> m_lateElements;
  std::ostringstream m_out;
};

// Copies the blob file the array was checked against a block at a time,
// checking it again on the way: a file changed since is not kept.
bool copyBlob(const ArrayData &a, const OutputDirectory &blobDir,
              std::string &error)
{
  OutputFile file;
  if (!file.create(blobDir, a.blobName + ".bin", error))
    return false;
  const BlobBlockSink write = [&](const uint8_t *bytes, size_t size,
                                  std::string &writeError) {
    return file.write(bytes, size, writeError);
  };
  // The commit is reached only if the whole stream matched; a failed read, write or check skips
  // it.
  return streamVerifiedBlob(a.blobPath, a, a.blobBytes, write, error) &&
         file.commit(error);
}

} // namespace

bool emitCProgram(const Plan &plan, const std::string &outDir,
                  std::string &error)
{
  OutputDirectory dir;
  if (!dir.open(outDir, error))
    return false;
  OutputDirectory blobDir;
  // Arrays can share a blob, so the names already handled are remembered and each file is written
  // once.
  std::set<std::string> written;
  for (const PlanObject &o : plan.objects) {
    const ArrayData &a = o.array;
    if (a.blobName.empty() || !written.insert(a.blobName).second)
      continue;
    // The set has exactly one name only at the first blob, as repeated names were skipped above,
    // so the directory is opened once, and not at all for a plan without blobs. Below, a blob held
    // in memory is written from there, and any other is copied from its file.
    if (written.size() == 1 && !blobDir.openSubdirectory(dir, "blobs", error))
      return false;
    // The name was checked to be a blob name, so the file stays in blobs.
    if (!(a.blob ? writeOutputFile(blobDir, a.blobName + ".bin", a.data(),
                                   a.bytes(), error)
                 : copyBlob(a, blobDir, error)))
      return false;
  }
  // Reached only when all blobs were written, so a failure among them returns before the source
  // file is touched.
  const std::string source = Emitter(plan).source();
  return writeOutputFile(dir, kEmittedSourceName, source.data(), source.size(),
                         error);
}

} // namespace capture_replay
