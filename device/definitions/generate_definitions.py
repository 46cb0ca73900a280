#!/usr/bin/env python3
"""Writes DefinitionTables.cpp, the device's static definition tables.

usage: generate_definitions.py <ANARI definitions directory> <output.cpp>

Inputs: parameter_lists.txt (names, types and order of every parameter
list), DeclaredExtensions.cpp (extension names and their indexes), the
tables below (object entries, subtype lists, the device's own parameters)
and the ANARI definition files (JSON) for the details of the KHR-defined
parameters. Then format the output in place: clang-format -i <output.cpp>.
"""

import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

SUBTYPES = [
    ("ANARI_CAMERA", ["default", "omnidirectional", "orthographic",
                      "perspective"]),
    ("ANARI_GEOMETRY", ["cone", "curve", "cylinder", "isosurface", "quad",
                        "sphere", "triangle"]),
    ("ANARI_INSTANCE", ["transform", "motionScaleRotationTranslation",
                        "motionTransform"]),
    ("ANARI_LIGHT", ["directional", "hdri", "point", "quad", "ring", "spot"]),
    ("ANARI_MATERIAL", ["matte", "physicallyBased"]),
    ("ANARI_RENDERER", ["default"]),
    ("ANARI_SAMPLER", ["image1D", "image2D", "image3D", "primitive",
                       "transform"]),
    ("ANARI_SPATIAL_FIELD", ["structuredRegular", "nanovdb", "unstructured"]),
    ("ANARI_VOLUME", ["", "transferFunction1D"]),
]

# (type, subtype or None, description or None, source extension or None)
ENTRIES = [
    ("ANARI_DEVICE", None, "device object", None),
    ("ANARI_ARRAY1D", None, "one dimensional array object", None),
    ("ANARI_ARRAY2D", None, "two dimensional array object", None),
    ("ANARI_ARRAY3D", None, "three dimensional array object", None),
    ("ANARI_CAMERA", "default", None, "KHR_CAMERA_SHUTTER"),
    ("ANARI_CAMERA", "omnidirectional", "omnidirectional camera object",
     "KHR_CAMERA_OMNIDIRECTIONAL"),
    ("ANARI_CAMERA", "orthographic", "orthographic camera object",
     "KHR_CAMERA_ORTHOGRAPHIC"),
    ("ANARI_CAMERA", "perspective", "perspective camera object",
     "KHR_CAMERA_PERSPECTIVE"),
    ("ANARI_FRAME", None, "frame object", None),
    ("ANARI_GEOMETRY", "cone", "cone geometry object", "KHR_GEOMETRY_CONE"),
    ("ANARI_GEOMETRY", "curve", "curve geometry object", "KHR_GEOMETRY_CURVE"),
    ("ANARI_GEOMETRY", "cylinder", "cylinder geometry object",
     "KHR_GEOMETRY_CYLINDER"),
    ("ANARI_GEOMETRY", "isosurface", "isosurface geometry object",
     "KHR_GEOMETRY_ISOSURFACE"),
    ("ANARI_GEOMETRY", "quad", "quad geometry object", "KHR_GEOMETRY_QUAD"),
    ("ANARI_GEOMETRY", "sphere", "sphere geometry object",
     "KHR_GEOMETRY_SPHERE"),
    ("ANARI_GEOMETRY", "triangle", "triangle geometry object",
     "KHR_GEOMETRY_TRIANGLE"),
    ("ANARI_GROUP", None, "group object", None),
    ("ANARI_INSTANCE", "transform", "instance object",
     "KHR_INSTANCE_TRANSFORM"),
    ("ANARI_INSTANCE", "motionScaleRotationTranslation",
     "motion instance object with separate scale, rotation and translation",
     "KHR_INSTANCE_MOTION_SCALE_ROTATION_TRANSLATION"),
    ("ANARI_INSTANCE", "motionTransform", "motion transform instance object",
     "KHR_INSTANCE_MOTION_TRANSFORM"),
    ("ANARI_LIGHT", "directional", "directional light object",
     "KHR_LIGHT_DIRECTIONAL"),
    ("ANARI_LIGHT", "hdri", "hdri light object", "KHR_LIGHT_HDRI"),
    ("ANARI_LIGHT", "point", "point light object", "KHR_LIGHT_POINT"),
    ("ANARI_LIGHT", "quad", "quad light object", "KHR_LIGHT_QUAD"),
    ("ANARI_LIGHT", "ring", "ring light object", "KHR_LIGHT_RING"),
    ("ANARI_LIGHT", "spot", "spot light object", "KHR_LIGHT_SPOT"),
    ("ANARI_MATERIAL", "matte", "matte material object", "KHR_MATERIAL_MATTE"),
    ("ANARI_MATERIAL", "physicallyBased", "physically based material object",
     "KHR_MATERIAL_PHYSICALLY_BASED"),
    ("ANARI_RENDERER", "default", "default renderer", None),
    ("ANARI_SURFACE", None, "surface object", None),
    ("ANARI_SAMPLER", "image1D", "image1D object", "KHR_SAMPLER_IMAGE1D"),
    ("ANARI_SAMPLER", "image2D", "image2D object", "KHR_SAMPLER_IMAGE2D"),
    ("ANARI_SAMPLER", "image3D", "image3D object", "KHR_SAMPLER_IMAGE3D"),
    ("ANARI_SAMPLER", "primitive", "primitive sampler object",
     "KHR_SAMPLER_PRIMITIVE"),
    ("ANARI_SAMPLER", "transform", "transform sampler object",
     "KHR_SAMPLER_TRANSFORM"),
    ("ANARI_SPATIAL_FIELD", "structuredRegular",
     "structured regular spatial field object",
     "KHR_SPATIAL_FIELD_STRUCTURED_REGULAR"),
    ("ANARI_SPATIAL_FIELD", "nanovdb", "nanovdb spatial field object",
     "KHR_SPATIAL_FIELD_NANOVDB"),
    ("ANARI_SPATIAL_FIELD", "unstructured", "unstructured spatial field object",
     "KHR_SPATIAL_FIELD_UNSTRUCTURED"),
    ("ANARI_VOLUME", "transferFunction1D", "transferFunction1D volume object",
     "KHR_VOLUME_TRANSFER_FUNCTION1D"),
    ("ANARI_VOLUME", "", None, "KHR_FRAME_CHANNEL_OBJECT_ID"),
    ("ANARI_WORLD", None, "world object", None),
]

# Parameters the device defines itself, keyed by (type, subtype, name).
# Everything not given here is looked up in the definition files.
OWN_PARAMETERS = {
    ("ANARI_DEVICE", None, "captureDir"): {
        "description":
            "directory to write captures to; ANARI_CAPTURE_DIR if not set"},
    ("ANARI_DEVICE", None, "captureImages"): {
        "description": "write each capture's color channel beside it as PNG; "
                       "ANARI_CAPTURE_IMAGES=1 if not set",
        "default": False},
    ("ANARI_DEVICE", None, "captureOnChange"): {
        "description": "skip a capture equal, call counts aside, to the "
                       "frame's last one; ANARI_CAPTURE_ON_CHANGE=1 if not "
                       "set",
        "default": False},
    ("ANARI_DEVICE", None, "captureRenders"): {
        "description": "the renders of each frame to capture, such as "
                       "0,10-20,100-/50; ANARI_CAPTURE_RENDERS, else every "
                       "render, if not set"},
    ("ANARI_DEVICE", None, "extensions"): {
        "description": "the extensions to advertise; all of them if not set"},
    ("ANARI_DEVICE", None, "inlineArrayLimit"): {
        "description":
            "arrays with more elements than this are written as blobs",
        "default": 64},
    ("ANARI_DEVICE", None, "name"): {"description": "optional object name"},
    ("ANARI_DEVICE", None, "statusCallback"): {
        "description":
            "callback used to report information to the application"},
    ("ANARI_DEVICE", None, "statusCallbackUserData"): {
        "description": "optional pointer passed as the first argument of the "
                       "status callback"},
    ("ANARI_FRAME", None, "capture.mode"): {
        "description": "test pattern the color channel maps as",
        "default": "checkerboard", "values": ["checkerboard", "solid"]},
    ("ANARI_FRAME", None, "capture.cellSize"): {
        "description": "width and height of a checkerboard cell, in pixels",
        "default": 8},
    ("ANARI_FRAME", None, "capture.color0"): {
        "description":
            "color of the even cells, and of every pixel of a solid pattern",
        "default": [1, 1, 1]},
    ("ANARI_FRAME", None, "capture.color1"): {
        "description": "color of the odd cells", "default": [0, 0, 0]},
    ("ANARI_FRAME", None, "capture.alpha"): {
        "description": "alpha of every pixel", "default": 1},
    ("ANARI_FRAME", None, "capture.depthNear"): {
        "description": "depth at the left edge of the depth ramp",
        "default": 0},
    ("ANARI_FRAME", None, "capture.depthFar"): {
        "description": "depth at the right edge of the depth ramp",
        "default": 1},
    ("ANARI_FRAME", None, "capture.enabled"): {
        "description": "false: renders of this frame are not captured",
        "default": True},
}

NAME_DESCRIPTION = "optional object name"


def fail(message):
    sys.exit("generate_definitions.py: " + message)


def warn(message):
    print("generate_definitions.py: warning: " + message, file=sys.stderr)


def read_declared_extensions():
    with open(os.path.join(HERE, "DeclaredExtensions.cpp")) as f:
        names = re.findall(r'"(ANARI_[A-Za-z0-9_]+)"', f.read())
    if not names:
        fail("no extension names in DeclaredExtensions.cpp")
    return names


def read_parameter_lists():
    """[(type, subtype or None, [(name, type), ...])] in file order."""
    entries = []
    with open(os.path.join(HERE, "parameter_lists.txt")) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            if line.startswith("    "):
                if not entries:
                    fail("line %d: parameter before any entry" % number)
                name, types = line.strip().split(" ", 1)
                for t in types.split(" or "):
                    entries[-1][2].append((name, "ANARI_" + t))
                continue
            m = re.fullmatch(r'(ANARI_\w+)(?: "([^"]*)")?', line.strip())
            if not m:
                fail("line %d: bad entry line" % number)
            entries.append((m.group(1), m.group(2), []))
    return entries


class TypeInfo:
    """Storage of ANARI data types, from the C API definition."""

    C_TYPES = {"float": "float", "double": "double", "int8_t": "int8_t",
               "uint8_t": "uint8_t", "int16_t": "int16_t",
               "uint16_t": "uint16_t", "int32_t": "int32_t",
               "uint32_t": "uint32_t", "int64_t": "int64_t",
               "uint64_t": "uint64_t"}

    def __init__(self, directory):
        # Extensions may add data types (the frame completion callback).
        self.types = {}
        for name in sorted(os.listdir(directory)):
            if not name.endswith(".json"):
                continue
            with open(os.path.join(directory, name)) as f:
                for enum in json.load(f).get("enums", []):
                    if enum["name"] == "ANARIDataType":
                        for v in enum["values"]:
                            self.types[v["name"]] = v
        if "ANARI_FLOAT32" not in self.types:
            fail("no ANARIDataType values in the definition files")

    def check(self, name):
        if name not in self.types:
            fail("unknown data type " + name)

    def value_literal(self, type_name, value, where):
        """(C declaration head, initializer) of a value of the type."""
        info = self.types[type_name]
        if type_name == "ANARI_BOOL":
            if not isinstance(value, bool):
                fail("%s: boolean value expected" % where)
            return None, "true" if value else "false"
        if type_name == "ANARI_STRING":
            if not isinstance(value, str):
                fail("%s: string value expected" % where)
            return None, value
        if type_name == "ANARI_DATA_TYPE":
            self.check(value)
            return "ANARIDataType", [value]
        base = self.C_TYPES.get(info["baseType"])
        if base is None:
            fail("%s: no value of type %s" % (where, type_name))
        values = value if isinstance(value, list) else [value]
        if len(values) != info["elements"]:
            fail("%s: %d components for %s" % (where, len(values), type_name))
        return base, [number_literal(base, v, where) for v in values]


def number_literal(base, v, where):
    if base in ("float", "double"):
        if v == "INFINITY":
            return "std::numeric_limits<%s>::infinity()" % base
        if isinstance(v, bool) or not isinstance(v, (int, float)):
            fail("%s: number expected" % where)
        text = repr(float(v))
        if not math.isfinite(float(v)):
            fail("%s: non-finite number" % where)
        return text + ("f" if base == "float" else "")
    if isinstance(v, bool) or not isinstance(v, int):
        fail("%s: integer expected" % where)
    suffix = {"uint32_t": "u", "uint64_t": "ull", "int64_t": "ll"}.get(base, "")
    return str(v) + suffix


def load_fragments(directory, extensions):
    """Object fragments of the core file and of every declared extension,
    in declared order: [(extension index or None, object)]."""
    files = [("anari_core_objects_base_1_0.json", None)]
    files += [(name[len("ANARI_"):].lower() + ".json", i)
              for i, name in enumerate(extensions)]
    fragments = []
    for file_name, index in files:
        path = os.path.join(directory, file_name)
        if not os.path.exists(path):
            fail("missing definition file " + file_name)
        with open(path) as f:
            data = json.load(f)
        if index is not None and \
                "ANARI_" + data["info"]["name"] != extensions[index]:
            fail(file_name + " does not define " + extensions[index])
        for obj in data.get("objects", []):
            fragments.append((index, obj))
    return fragments


def candidate_fragments(fragments, object_type, subtype):
    """Fragments that describe the entry: the same type and, for types with
    subtypes, the same subtype or the empty one (parameters an extension
    adds to every subtype)."""
    out = []
    for index, obj in fragments:
        if obj["type"] != object_type:
            continue
        if subtype is not None and obj.get("name") not in (subtype, ""):
            continue
        out.append((index, obj))
    return out


def json_details(candidates, name, type_name, where):
    details = None
    for index, obj in candidates:
        for p in obj.get("parameters", []):
            if p["name"] != name:
                continue
            types = p.get("types")
            if details is None:
                if types is None or type_name not in types:
                    continue
                details = {"description": p.get("description"),
                           "required": "required" in p.get("tags", []),
                           "sourceExtension": index,
                           "use": p.get("use"),
                           "values": [], "elementType": []}
                # A fragment's default and range are values of its first
                # type.
                if types[0] == type_name:
                    for key in ("default", "minimum", "maximum"):
                        if key in p:
                            details[key] = p[key]
            elif types is not None and type_name not in types:
                continue
            for key in ("values", "elementType"):
                for v in p.get(key, []):
                    if v not in details[key]:
                        details[key].append(v)
    if details is None:
        fail(where + ": not in the definition files")
    return details


def own_details(own, object_type):
    details = {"description": own.get("description"), "required": False,
               "sourceExtension": None, "use": None,
               "values": list(own.get("values", [])), "elementType": []}
    if "default" in own:
        details["default"] = own["default"]
    return details


def c_string(text):
    return json.dumps(text)  # the definition texts are plain ASCII


def identifier(*parts):
    return "_".join(re.sub(r"[^A-Za-z0-9]", "_", p) for p in parts if p)


class Writer:
    def __init__(self, types):
        self.types = types
        self.statics = []
        self.list_names = {}
        self.names = set()

    def static(self, name, text):
        if name in self.names:
            fail("duplicate identifier " + name)
        self.names.add(name)
        self.statics.append(text)
        return name

    def type_list(self, values):
        key = ("types",) + tuple(values)
        if key not in self.list_names:
            for v in values:
                self.types.check(v)
            name = self.static("typeList%d" % len(self.list_names),
                               "const ANARIDataType typeList%d[] = {%s, "
                               "ANARI_UNKNOWN};" % (len(self.list_names),
                                                    ", ".join(values)))
            self.list_names[key] = name
        return self.list_names[key]

    def string_list(self, values):
        key = ("strings",) + tuple(values)
        if key not in self.list_names:
            name = "stringList%d" % len(self.list_names)
            self.static(name, "const char *const %s[] = {%s, nullptr};"
                        % (name, ", ".join(c_string(v) for v in values)))
            self.list_names[key] = name
        return self.list_names[key]

    def value(self, base_name, type_name, value, where):
        head, init = self.types.value_literal(type_name, value, where)
        if type_name == "ANARI_STRING":
            return c_string(init)
        if type_name == "ANARI_BOOL":
            # Four bytes of storage, so that readers that take a boolean
            # answer as a 32-bit integer stay inside the object.
            return self.static(base_name, "alignas(int32_t) const bool %s"
                               "[sizeof(int32_t)] = {%s};" % (base_name, init))
        return self.static(base_name, "const %s %s[] = {%s};"
                           % (head, base_name, ", ".join(init)))


def details_initializer(writer, base, name, type_name, d, where):
    def value(key):
        if key not in d:
            return "nullptr"
        return writer.value(identifier(base, key), type_name, d[key], where)

    string_values = type_values = element_types = "nullptr"
    if d["values"]:
        if type_name == "ANARI_STRING":
            string_values = writer.string_list(d["values"])
        elif type_name == "ANARI_DATA_TYPE":
            type_values = writer.type_list(d["values"])
        else:
            fail(where + ": allowed values for a parameter of " + type_name)
    if d["elementType"]:
        element_types = writer.type_list(d["elementType"])
    source = d["sourceExtension"]
    return "{%s, %s, %s, %s, %s, %s, %s, %s, %s, %s}, // %s %s" % (
        c_string(d["description"]) if d["description"] else "nullptr",
        c_string(d["use"]) if d["use"] else "nullptr",
        "true" if d["required"] else "false",
        "noExtension" if source is None else str(source),
        value("default"), value("minimum"), value("maximum"),
        string_values, type_values, element_types, name, type_name)


def generate(directory, output):
    extensions = read_declared_extensions()
    types = TypeInfo(directory)
    fragments = load_fragments(directory, extensions)
    lists = {(t, s): pairs for t, s, pairs in read_parameter_lists()}
    writer = Writer(types)
    definitions = []

    for object_type, subtype, description, source in ENTRIES:
        types.check(object_type)
        pairs = lists.pop((object_type, subtype), None)
        if pairs is None:
            fail("no parameter list for %s %r" % (object_type, subtype))
        source_index = "noExtension"
        if source is not None:
            source_index = str(extensions.index("ANARI_" + source))
        base = identifier(object_type[len("ANARI_"):].lower(),
                          subtype if subtype else
                          ("empty" if subtype == "" else None))
        candidates = candidate_fragments(fragments, object_type, subtype)
        entry_descriptions = [o["description"] for _, o in candidates
                              if o.get("description") and
                              (subtype is None or o.get("name") == subtype)]
        if description and entry_descriptions and \
                description not in entry_descriptions:
            warn("%s %r: description differs from the definition files"
                 % (object_type, subtype))

        seen = set()
        parameter_lines = []
        detail_lines = []
        for name, type_name in pairs:
            types.check(type_name)
            if (name, type_name) in seen:
                fail("%s %r: %s %s twice" % (object_type, subtype, name,
                                             type_name))
            if seen and name in {n for n, _ in seen} and \
                    parameter_lines[-1][0] != name:
                fail("%s %r: the types of %s are not adjacent"
                     % (object_type, subtype, name))
            seen.add((name, type_name))
            where = "%s %r %s %s" % (object_type, subtype, name, type_name)
            own = OWN_PARAMETERS.get((object_type, subtype, name))
            if own is not None:
                d = own_details(own, object_type)
            else:
                d = json_details(candidates, name, type_name, where)
            if name == "name":
                d["description"] = NAME_DESCRIPTION
            multi = sum(1 for n, _ in pairs if n == name) > 1
            pair_base = identifier(base, name,
                                   type_name[len("ANARI_"):] if multi else "")
            parameter_lines.append((name, "{%s, %s}," % (c_string(name),
                                                         type_name)))
            detail_lines.append(details_initializer(
                writer, pair_base, name, type_name, d, where))

        writer.static(base + "_parameters",
                      "const ANARIParameter %s_parameters[] = {\n%s\n"
                      "{nullptr, ANARI_UNKNOWN}};"
                      % (base, "\n".join(l for _, l in parameter_lines)))
        writer.static(base + "_details",
                      "const ParameterDetails %s_details[] = {\n%s\n};"
                      % (base, "\n".join(detail_lines)))
        definitions.append(
            "{%s, %s, %s, %s, %s_parameters, %s_details, %d},"
            % (object_type,
               "nullptr" if subtype is None else c_string(subtype),
               c_string(description) if description else "nullptr",
               source_index, base, base, len(pairs)))

    if lists:
        fail("parameter lists without an entry: %r" % sorted(lists))

    subtype_statics = []
    subtype_rows = []
    for object_type, names in SUBTYPES:
        name = identifier(object_type[len("ANARI_"):].lower(), "subtypes")
        subtype_statics.append("const char *%s[] = {%s, nullptr};"
                               % (name, ", ".join(c_string(s) for s in names)))
        subtype_rows.append("{%s, %s}," % (object_type, name))

    channels = []
    for _, obj in fragments:
        if obj["type"] == "ANARI_FRAME":
            channels += [c for c in obj.get("channel", []) if c not in channels]

    text = []
    text.append("// Generated by generate_definitions.py from the ANARI "
                "definition files;\n// edit the generator or its inputs, "
                "not this file.\n")
    text.append('#include "DeclaredExtensions.h"\n'
                '#include "DefinitionTables.h"\n\n#include <limits>\n')
    text.append("namespace capture_device {\nnamespace definitions {\n")
    text.append("namespace {\n")
    text.append("\n\n".join(writer.statics))
    text.append("\n\n" + "\n".join(subtype_statics))
    text.append("\n} // namespace\n")
    text.append("const ObjectDefinition objectDefinitions[] = {\n%s\n};\n"
                % "\n".join(definitions))
    text.append("const size_t objectDefinitionCount = %d;\n" % len(ENTRIES))
    text.append("const SubtypeList subtypeLists[] = {\n%s\n};\n"
                % "\n".join(subtype_rows))
    text.append("const size_t subtypeListCount = %d;\n" % len(SUBTYPES))
    text.append("const char *const frameChannels[] = {%s, nullptr};\n"
                % ", ".join(c_string(c) for c in channels))
    text.append("const int32_t extensionIndexValues[] = {%s};\n"
                % ", ".join(str(i) for i in range(len(extensions))))
    text.append("static_assert(sizeof(extensionIndexValues) / "
                "sizeof(extensionIndexValues[0]) == declaredExtensionCount,\n"
                '"one index value per declared extension");\n')
    text.append("} // namespace definitions\n} // namespace capture_device\n")
    with open(output, "w") as f:
        f.write("\n".join(text))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__.strip().splitlines()[2])
    generate(sys.argv[1], sys.argv[2])
