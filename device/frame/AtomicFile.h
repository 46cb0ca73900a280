#pragma once

// Writes a whole file so that a file under its final name is always complete:
// the bytes go to a temporary file in the same directory, which is renamed
// into place only after it was written and closed. A process killed or a
// disk filling up mid-write leaves at most a stray temporary file, never a
// truncated file under the final name.

#include <cstddef>
#include <string>
#include <utility>

namespace capture_device {

// Replaces any existing file at path. Returns 0, or on failure the errno
// value of the step that failed; the temporary file is removed then.
int writeFileAtomically(const std::string &path, const void *bytes,
                        size_t count);

// A file written before its final name is known: its bytes go to a fresh
// temporary file in a directory, which place() then renames into place. A
// draft never placed is removed with the object.
class DraftFile
{
public:
  explicit DraftFile(std::string directory);
  DraftFile(const DraftFile &) = delete;
  DraftFile &operator=(const DraftFile &) = delete;
  ~DraftFile();

  // Creates the directory when missing and writes the temporary file.
  // Returns 0, or on failure the errno value of the step that failed; there
  // is no draft then.
  int write(const void *bytes, size_t count);
  // Renames the written draft to path, replacing any file there. Returns 0,
  // or on failure an errno value; the draft stays then.
  int place(const std::string &path);

private:
  std::string directory;
  std::string temporaryPath; // empty: nothing written, or placed
};

// Removes the temporary files in directory that processes which no longer
// exist left behind (they were killed mid-write). Files of live processes
// and every other file stay.
void removeStaleTemporaries(const std::string &directory);

} // namespace capture_device
