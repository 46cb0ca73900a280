#pragma once

// What kind of object a reference of a declared type may name.

#include "velcomp/CaptureModel.h"

#include <string>
#include <string_view>

namespace anari::velcomp {

// True when the object ID may stand in a reference of the object type
// typeName: its kind, the ID up to its '@', is the ID prefix of that type
// (ANARI_GEOMETRY geometry@3, ANARI_SPATIAL_FIELD spatialField@0), one of
// the array kinds for ANARI_ARRAY, anything for ANARI_OBJECT. An ID
// without '@' has no kind.
bool kindFitsType(std::string_view typeName, std::string_view id);

// The first reference of the capture, in file order, to an object of a kind
// its type does not allow, described for an error message ("the parameter
// 'surface' of world@0 refers to 'geometry@0' as an ANARI_ARRAY1D"); empty
// when every reference fits. Such a capture contradicts itself: which of the
// two is right cannot be told.
std::string contradictedReference(const detail::Model &model);

} // namespace anari::velcomp
