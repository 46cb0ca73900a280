#pragma once

#include "velcomp/Capture.h"

#include <string>

namespace anari::velcomp::detail {

// readCaptureFile for a capture that is to be compared with one whose text is
// `like`: when the file holds exactly that text, `same` is set and the
// capture's text is left empty instead of holding a second copy.
bool readCaptureFileLike(const std::string &path, const std::string &like,
                         Capture &capture, bool &same, std::string &error,
                         uint64_t maxBytes = kDefaultMaxCaptureBytes);

} // namespace anari::velcomp::detail
