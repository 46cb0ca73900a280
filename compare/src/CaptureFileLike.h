#pragma once

#include "velcomp/Capture.h"
#include "velcomp/DiffResult.h"

#include <string>

namespace anari::velcomp::detail {

// readCaptureFile that also tells the kind of its error: a limit of this
// tool (the size, the memory) or an unreadable file.
bool readCaptureFile(const std::string &path, Capture &capture,
                     std::string &error, ErrorKind &kind, uint64_t maxBytes);

// The same for a capture that is to be compared with one whose text is
// `like`: when the file holds exactly that text, `same` is set and the
// capture's text is left empty instead of holding a second copy.
bool readCaptureFileLike(const std::string &path, const std::string &like,
                         Capture &capture, bool &same, std::string &error,
                         ErrorKind &kind,
                         uint64_t maxBytes = kDefaultMaxCaptureBytes);

} // namespace anari::velcomp::detail
