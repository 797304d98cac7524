// A real INI file in a fresh temporary folder for the interpreter tests, removed again after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "zeltest/tempdir.h"

namespace cmontest {

// The file is zeltcp.ini in the test's own folder.
class IniFileTest : public ::testing::Test {
 protected:
  explicit IniFileTest(const char *) {}

  void WriteFile(const std::string &text) { zeltest::WriteBytes(path_, text); }
  std::string ReadFile() { return zeltest::ReadBytes(path_); }

  zeltest::TempDir folder_;
  std::filesystem::path dir_ = folder_.Path();
  std::string path_ = folder_.File("zeltcp.ini");
};

}  // namespace cmontest
