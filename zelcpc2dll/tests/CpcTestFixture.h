// Shared fixture of the driver tests: a temporary working folder and Windows directory, the
// stand-in vendor library served through the binding's loader, and the message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CPCLib.h"
#include "fakecpc/FakeCpc.h"
#include "zelcpc2.h"
#include "zelplat/msgbox.h"
#include "zelplat/windirs.h"
#include "zeltest/boxrecorder.h"
#include "zeltest/tempdir.h"
#include "zeltest/windowsdirguard.h"

namespace zelcpc2test {

namespace fs = std::filesystem;

// Serves the stand-in library; can refuse the load or lack one entry point.
class C_FakeLoader final : public I_CPCLibLoader {
 public:
  // Counts every attempt, refused ones included, and remembers the requested file name. A
  // successful load hands out the address of token_ as the library handle and raises held.
  void *Load(const char *fileName) override {
    ++loads;
    lastName = fileName;
    if (refuse) {
      return nullptr;
    }
    ++held;
    return &token_;
  }
  void *FindEntry(void *library, const char *name) override {
    ++lookups;
    if (library != &token_ || missing.count(name) != 0) {
      return nullptr;
    }
    return FakeCpc_EntryByName(name);
  }
  void Release(void *library) override {
    // held returns to 0 only when each successful Load is matched by exactly one Release; TearDown
    // checks this.
    EXPECT_EQ(library, &token_);
    ++releases;
    --held;
  }

  bool refuse = false;
  std::set<std::string> missing;
  int loads = 0;
  int lookups = 0;
  int releases = 0;
  // Loads minus releases; a nonzero value at the end of a test means the binding kept the library.
  int held = 0;
  std::string lastName;

 private:
  int token_ = 0;
};

inline std::vector<std::string> FakeLog() {
  // Asks for the log length with a null buffer first, then copies the log into a buffer one byte
  // longer and drops that byte afterwards.
  std::string text(static_cast<size_t>(FakeCpc_GetLog(nullptr, 0)) + 1, '\0');
  FakeCpc_GetLog(text.data(), static_cast<std::int32_t>(text.size()));
  text.resize(text.size() - 1);
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Splits the log on newlines, one logged vendor call per line, in the form the tests compare
  // against.
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

inline std::string ReadFile(const fs::path &p) { return zeltest::ReadBytes(p); }

class CpcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = folder_.Path();
    fs::create_directories(base_ / "cwd");
    fs::create_directories(base_ / "win");
    oldCwd_ = fs::current_path();
    // Each test works in its own current folder under a fresh temporary folder, so a zelcpc2.ini
    // written by one test is never seen by another.
    fs::current_path(base_ / "cwd");
#ifndef _WIN32
    // Outside Windows, the Windows directory is redirected into the test's own folder. On Windows
    // the real directory is used, which is why any cpcconf.ini there is removed both before and
    // after each test.
    windowsDirGuard_ = std::make_unique<zeltest::WindowsDirGuard>((base_ / "win").string());
#endif
    windowsDir_ = zelplat::GetWindowsDirectory();
    fs::remove(fs::path(windowsDir_) / "cpcconf.ini");
    FakeCpc_Reset();
    // The fake loader is installed before CAN_Exit and the settings read, so none of these steps
    // can reach the system loader. The previous loader is put back in TearDown.
    previousLoader_ = CPCLib_SetLoader(&loader);
    CAN_Exit();
    zelcpc2::AccessConfigFile(zelcpc2::kIniFileName, zelcpc2::kIniModeRead);  // no file: the defaults
    // Reset a second time so that each test starts with an empty log, whatever the steps above may
    // have logged.
    FakeCpc_Reset();
    // Recording starts only now, so boxes shown during the setup steps are not counted.
    boxes_ = std::make_unique<zeltest::BoxRecorder>();
  }

  void TearDown() override {
    // Closes any channel the test left open while the fake loader is still installed, so the
    // release is counted before held is checked.
    CAN_Exit();
    boxes_.reset();
    CPCLib_SetLoader(previousLoader_);
    EXPECT_EQ(loader.held, 0) << "the library is still held";
    std::error_code ec;
    fs::remove(fs::path(windowsDir_) / "cpcconf.ini", ec);
    fs::current_path(oldCwd_);
#ifndef _WIN32
    windowsDirGuard_.reset();
#endif
  }

  void WriteCpcConf(const std::string &text) const {
    std::ofstream(fs::path(windowsDir_) / "cpcconf.ini", std::ios::binary) << text;
  }
  void WriteIni(const std::string &text) const {
    std::ofstream(base_ / "cwd" / "zelcpc2.ini", std::ios::binary) << text;
  }
  fs::path IniPath() const { return base_ / "cwd" / "zelcpc2.ini"; }

  std::vector<std::uint8_t> InitParams() const {
    // Room for 16 bytes, which covers the 13 bytes that cpcparams::kSize allows zelcpc2 to touch.
    std::vector<std::uint8_t> p(16);
    FakeCpc_GetInitParams(p.data());
    return p;
  }

  C_FakeLoader loader;
  // The texts and the captions of the boxes shown so far.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const zeltest::BoxRecorder::Box &box : boxes_->Records()) texts.push_back(box.text);
    return texts;
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (const zeltest::BoxRecorder::Box &box : boxes_->Records()) captions.push_back(box.caption);
    return captions;
  }
  std::unique_ptr<zeltest::BoxRecorder> boxes_;
  zeltest::TempDir folder_;
  fs::path base_;
  std::string windowsDir_;

 private:
  fs::path oldCwd_;
#ifndef _WIN32
  std::unique_ptr<zeltest::WindowsDirGuard> windowsDirGuard_;  // the Windows directory of the test
#endif
  I_CPCLibLoader *previousLoader_ = nullptr;
};

}  // namespace zelcpc2test
