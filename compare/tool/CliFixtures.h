#pragma once

// Small captures for the velcomp command-line tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace velcomp_cli_test {

// A camera with one float and a world of two surfaces told apart by id.
inline const char *const baseCapture = R"(anari-capture 2

device {
  extensions ANARI_STRING_LIST []
}

calls {
  total 2
  anariRenderFrame 1
  anariSetParameter 1
}

frame@0 {
  camera ANARI_CAMERA camera@0
  world ANARI_WORLD world@0
}

camera@0 "perspective" {
  aspect ANARI_FLOAT32 1
}

world@0 {
  surface ANARI_ARRAY1D array1d@0
}

array1d@0 {
  elementType ANARI_SURFACE
  dimensions (2)
  data [
    surface@0
    surface@1
  ]
}

surface@0 {
  id ANARI_UINT32 1
}

surface@1 {
  id ANARI_UINT32 2
}
)";

inline std::string replaced(std::string text, const std::string &from,
                            const std::string &to)
{
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// A directory of its own under the temporary directory, removed at the end.
class ScratchDir
{
public:
  explicit ScratchDir(const std::string &name)
      : m_path(std::filesystem::temp_directory_path() /
               (name + "_" + std::to_string(::getpid())))
  {
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
  }
  ~ScratchDir() { std::filesystem::remove_all(m_path); }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;

  const std::filesystem::path &path() const { return m_path; }

  // Writes a file below the directory, making its directories; returns its
  // path.
  std::string write(const std::string &relative, const std::string &text) const
  {
    const std::filesystem::path file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file.string();
  }

private:
  std::filesystem::path m_path;
};

} // namespace velcomp_cli_test
