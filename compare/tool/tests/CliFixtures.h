#pragma once

// Small captures for the velcomp command-line tests.

#include "ScratchDir.h"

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

using capture_testing::ScratchDir;

} // namespace velcomp_cli_test
