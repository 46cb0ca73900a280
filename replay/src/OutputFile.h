#pragma once

// Files written into a directory the tool fills itself. Each file is made
// new under a temporary name beside its place (never following a link) and
// renamed onto it once complete, so that a link planted at an output name is
// replaced, never written through, and a reader never sees half a file. A
// regular file at the name is replaced; anything else there (a link, a
// directory, a pipe) is in the way and an error.

#include <cstddef>
#include <string>

namespace capture_replay {

// An open directory, held by its descriptor so that the names in it are
// resolved where it was opened, whatever is renamed meanwhile.
class OutputDirectory
{
public:
  OutputDirectory() = default;
  OutputDirectory(const OutputDirectory &) = delete;
  OutputDirectory &operator=(const OutputDirectory &) = delete;
  ~OutputDirectory();

  // The directory the user named, created with its parents when missing; a
  // link to a directory is followed, as the user gave it.
  bool open(const std::string &path, std::string &error);
  // The subdirectory `name` of parent, created when missing; it must be a
  // directory itself, not a link to one.
  bool openSubdirectory(const OutputDirectory &parent, const std::string &name,
                        std::string &error);

  int descriptor() const { return m_fd; }
  const std::string &path() const { return m_path; }

private:
  int m_fd{-1};
  std::string m_path; // for messages
};

// One file being written into an OutputDirectory; it appears under its name
// only by commit().
class OutputFile
{
public:
  OutputFile() = default;
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;
  // Removes the temporary file unless it was committed.
  ~OutputFile();

  bool create(const OutputDirectory &dir, const std::string &name,
              std::string &error);
  bool write(const void *data, size_t size, std::string &error);
  // Closes the file and renames it onto its name.
  bool commit(std::string &error);

  const std::string &path() const { return m_path; }

private:
  void discard();

  const OutputDirectory *m_dir{nullptr};
  std::string m_name;
  std::string m_temporary;
  std::string m_path; // for messages
  int m_fd{-1};
};

// Writes size bytes as the file `name` of dir.
bool writeOutputFile(const OutputDirectory &dir, const std::string &name,
                     const void *data, size_t size, std::string &error);

} // namespace capture_replay
