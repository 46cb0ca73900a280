#pragma once

// Every blob that a capture names, checked whether the comparison reads it
// or not. Two arrays with the same blob name are taken as equal without
// reading either blob, so this is where a blob that is missing, of the
// wrong size or (when asked) damaged is found.

#include "CaptureModel.h"
#include "velcomp/Capture.h"

namespace anari::velcomp {

// Each blob that an array block of the model names must be supplied or exist
// as a regular file of exactly the size its array needs, which is found
// without reading it; with verify, its bytes must also hash to its name.
// Throws InvalidCapture naming the side and the blob.
void checkNamedBlobs(const Capture &capture, int side,
                     const detail::Model &model, bool verify);

} // namespace anari::velcomp
