#pragma once

// A scratch directory of capture files for each test, with an empty
// "captures/blobs" in it, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace velcomp_test {

class ScratchFiles : public testing::Test
{
protected:
  void SetUp() override
  {
    const testing::TestInfo *test =
        testing::UnitTest::GetInstance()->current_test_info();
    m_dir = std::filesystem::temp_directory_path() /
            ("velcomp-" + std::to_string(getpid()) + "-" +
             test->test_suite_name() + "-" + test->name());
    std::filesystem::create_directories(m_dir / "captures" / "blobs");
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  // Writes a file below the directory; its path.
  std::string write(const std::string &relative, const std::string &content)
  {
    const std::filesystem::path path = m_dir / relative;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::filesystem::path m_dir;
};

} // namespace velcomp_test
