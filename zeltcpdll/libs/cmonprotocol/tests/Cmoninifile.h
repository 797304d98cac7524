// A real INI file in a fresh temporary folder for the interpreter tests, removed again after
// each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace cmontest {

// The folder is named after the prefix and the test; the file is zeltcp.ini in it.
class IniFileTest : public ::testing::Test {
 protected:
  explicit IniFileTest(const char *prefix) : prefix_(prefix) {}

  void SetUp() override {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() / (prefix_ + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "zeltcp.ini").string();
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void WriteFile(const std::string &text) {
    std::ofstream out(path_, std::ios::binary);
    out << text;
  }
  std::string ReadFile() {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string prefix_;
  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace cmontest
