#pragma once

// Files for tests: a directory of a test's own, removed with everything in it
// at the end, and whole-file writing and reading.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace capture_testing {

// Writes bytes to path, making the directories above it; false if the file
// could not be written in full.
inline bool writeFile(const std::filesystem::path &path, std::string_view bytes)
{
  std::error_code ignored;
  if (path.has_parent_path())
    std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  return bool(out.flush());
}

inline std::string readFile(const std::filesystem::path &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A fresh directory under the temporary directory; its name starts with the
// prefix and is unique among tests running at the same time.
class ScratchDir
{
public:
  explicit ScratchDir(const std::string &prefix = "anari-capture-test")
  {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX"))
            .string();
    if (!mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a scratch directory " + pattern);
    m_path = pattern;
  }
  ~ScratchDir()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::filesystem::path &path() const { return m_path; }
  std::filesystem::path operator/(const std::filesystem::path &relative) const
  {
    return m_path / relative;
  }

  // Writes a file below the directory, making its directories; its path.
  std::string write(const std::string &relative, std::string_view bytes) const
  {
    const std::filesystem::path file = m_path / relative;
    writeFile(file, bytes);
    return file.string();
  }

private:
  std::filesystem::path m_path;
};

} // namespace capture_testing
