#pragma once

// Writes a whole file so that a file under its final name is always complete:
// the bytes go to a temporary file in the same directory, which is renamed
// into place only after it was written and closed. A process killed or a
// disk filling up mid-write leaves at most a stray temporary file, never a
// truncated file under the final name.

#include <cstddef>
#include <string>

namespace capture_device {

// Replaces any existing file at path. On failure the temporary file is
// removed and false is returned.
bool writeFileAtomically(const std::string &path, const void *bytes,
                         size_t count);

} // namespace capture_device
