#pragma once

// A scratch directory of capture files for each test, with an empty
// "captures/blobs" in it, removed afterwards.

#include "ScratchDir.h"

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
    std::filesystem::create_directories(m_dir / "captures" / "blobs");
  }

  // Writes a file below the directory; its path.
  std::string write(const std::string &relative, const std::string &content)
  {
    return m_scratch.write(relative, content);
  }

  capture_testing::ScratchDir m_scratch{"velcomp"};
  std::filesystem::path m_dir = m_scratch.path();
};

} // namespace velcomp_test
