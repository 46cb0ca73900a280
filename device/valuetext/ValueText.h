#pragma once

// How values held in memory become text in a capture: type names, the prefix
// of object IDs, element layouts, numbers, tuples and quoted strings. All
// functions are pure and safe to call from any thread.

#include <anari/anari.h>

#include "capture_text/FloatText.h"
#include "capture_text/Layout.h"
#include "capture_text/ValueCodec.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace capture_device {

// One float text and one layout record serve the device and the comparison
// library, so a value in a difference reads exactly as in the capture.
using capture_text::formatFloat;
using capture_text::Layout;

// One component of an element, read from memory; its text is the value
// codec's, which the readers of captures read back.
using capture_text::ComponentValue;

// The enumerator name of a type in the ANARI standard, or "ANARI_UNKNOWN".
// Never null.
const char *typeName(ANARIDataType type);

// The prefix of an object ID ("geometry", "array1d", ...); "object" for any
// type without a prefix of its own.
const char *objectTypeName(ANARIDataType type);

// Kind, components per element and bytes per component; Other (0, 0) for
// types without a numeric layout.
Layout layoutOfType(ANARIDataType type);

// Component `index` of the element that starts at `element`. Reads
// layout.componentBytes bytes (8 for a width it does not know); nothing for
// Other.
ComponentValue readComponent(const Layout &layout, const void *element,
                             uint64_t index);

// A component's text; a bare component text for one value, "(a, b, ...)"
// otherwise.
using capture_text::componentText;
using capture_text::tupleText;

// The text of one whole element: "<opaque>" for Other, else the tuple of its
// components.
std::string elementText(const Layout &layout, const void *element);

// Appends elementText to `out`, avoiding a temporary string per element.
void appendElementText(std::string &out, const Layout &layout,
                       const void *element);

// The string in double quotes, with control bytes, quotes and backslashes
// escaped so that it stays on one line.
using capture_text::quoteString;

} // namespace capture_device
