// The Win32 desktop layer in-process: real controls on a hidden window, a real child process
// on the shell, real files in a temporary folder, the dialogs answered by their hook.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "Controls.h"
#include "Dialogs.h"
#include "Files.h"
#include "Shell.h"
#include "Utf.h"

namespace quorvel::win {
namespace {

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    // A plain STATIC window without WS_VISIBLE is never shown; it only serves as the parent of the
    // controls and receives the shell's messages.
    parent =
        CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
  }
  void TearDown() override { DestroyWindow(parent); }
  HWND parent = nullptr;
};

std::wstring EditText(HWND edit) {
  // The +1 leaves room for the terminator that GetWindowTextW writes; resizing to its return value
  // drops it.
  std::wstring t(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  t.resize(static_cast<std::size_t>(GetWindowTextW(edit, t.data(), static_cast<int>(t.size()))));
  return t;
}

TEST_F(Desktop, TextAreaHoldsALongRunAndShowsLineEnds) {
  TextArea area;
  area.hwnd = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | ES_MULTILINE | WS_VSCROLL, 0, 0, 500, 300, parent, nullptr,
                              nullptr, nullptr);
  // A zero limit lifts the edit control's default cap, so the later 256 KB of text fits.
  SendMessageW(area.hwnd, EM_SETLIMITTEXT, 0, 0);
  area.SetText("start\n");
  // The é is split between two appends, and so is the \r from its \n, yet the text shows one é and
  // one line break; the lone \n after start also becomes \r\n.
  area.AppendText("caf\xC3");
  area.AppendText("\xA9 done\r");
  area.AppendText("\nnext");
  EXPECT_EQ(EditText(area.hwnd), L"start\r\ncaf\u00e9 done\r\nnext");

  // Far beyond the edit control's default limit, in 4 KB chunks of tool-like lines; the
  // time per 64 KB at two sizes shows whether appends grow with the text.
  std::string chunk;
  while (chunk.size() < 4096 - 64) chunk += "Writing block 0123456789abcdef at 0x0000 bytes 1 / 2 \r\n";
  double msPerStep[2] = {};
  const int steps[2] = {1, 4};  // 64 KB each
  for (int k = 0; k < 2; ++k) {
    area.SetText("");
    const auto t0 = std::chrono::steady_clock::now();
    // Steps 1 and 4 give 16 and 64 chunks; dividing the elapsed time by the step count gives ms
    // per 64 KB, so similar numbers mean appends do not slow down as the text grows.
    const int chunks = steps[k] * 16;
    for (int i = 0; i < chunks; ++i) area.AppendText(chunk);
    msPerStep[k] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / steps[k];
    // The chunk is ASCII with only \r\n line ends, so each byte is one UTF-16 unit and the length
    // must equal chunks times the chunk size exactly.
    EXPECT_EQ(static_cast<std::size_t>(GetWindowTextLengthW(area.hwnd)),
              static_cast<std::size_t>(chunks) * chunk.size());
  }
  std::printf("edit control appends: %.1f ms per 64 KB at 64 KB, %.1f ms per 64 KB at 256 KB\n", msPerStep[0],
              msPerStep[1]);
}

TEST_F(Desktop, ProgressBarKeepsTheValueWithinRange) {
  ProgressBar bar;
  bar.hwnd = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, 0, 0, 400, 20, parent, nullptr, nullptr, nullptr);
  // The control's range is set to the wrapper's 0..200 scale, so PBM_GETPOS shows the truncated
  // value.
  SendMessageW(bar.hwnd, PBM_SETRANGE32, 0, 200);
  struct {
    double set, read;
    int pos;
  } cases[] = {{9.125, 9.125, 9}, {250, 200, 200}, {-0.05, 0, 0}, {199.9, 199.9, 199}};
  for (const auto &c : cases) {
    bar.SetValue(c.set);
    EXPECT_DOUBLE_EQ(bar.Value(), c.read);
    EXPECT_EQ(SendMessageW(bar.hwnd, PBM_GETPOS, 0, 0), c.pos);
  }
}

TEST_F(Desktop, DialogHookAnswersBothBoxes) {
  std::vector<std::string> seen;
  int answer = IDOK;
  // The hook records each call and returns answer, so the test can change the reply between calls.
  SetDialogHook([&](const std::string &kind, const std::string &text) {
    seen.push_back(kind + ":" + text);
    return answer;
  });
  Dialogs d;
  d.owner = parent;
  d.ShowMessage("Update Failed");
  EXPECT_TRUE(d.ShowCautionOk("Controller Successfully Updated"));
  answer = IDCANCEL;
  // IDCANCEL differs from the OK id, so the caution counts as declined.
  EXPECT_FALSE(d.ShowCautionOk("Controller Successfully Updated"));
  // The hook is cleared before seen and answer, which the lambda holds by reference, go out of
  // scope.
  SetDialogHook(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"box:Update Failed", "ok:Controller Successfully Updated",
                                            "ok:Controller Successfully Updated"}));
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    // GetTempPathW ends with a backslash, so the name is appended directly; the process id keeps
    // concurrent runs apart.
    root = Narrow(tmp) + "quorvel files " + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(files.CreateFolder(root));
    ASSERT_TRUE(files.CreateFolder(root + "\\dest"));
  }
  void TearDown() override {
    // Every file a test may leave behind is deleted first, because RemoveDirectoryW removes only
    // empty folders; failed deletes of absent files are ignored.
    for (const char *f : {"\\a b.zafe_sup", "\\dest\\a b.zafe_sup", "\\t\xC3\xA4xt.txt"}) files.Delete(root + f);
    RemoveDirectoryW(Widen(root + "\\dest").c_str());
    RemoveDirectoryW(Widen(root).c_str());
  }
  Files files;
  std::string root;
};

TEST_F(FilesTest, TextCopyDeleteAndTests) {
  const std::string text = root + "\\t\xC3\xA4xt.txt";
  ASSERT_TRUE(files.WriteText(text, "C:\\\xC3\xA4 folder"));
  EXPECT_EQ(files.ReadText(text), std::optional<std::string>("C:\\\xC3\xA4 folder"));
  // CREATE_ALWAYS truncates the file, so no tail of the longer first text remains.
  ASSERT_TRUE(files.WriteText(text, "short"));  // made anew
  EXPECT_EQ(files.ReadText(text), std::optional<std::string>("short"));
  EXPECT_FALSE(files.ReadText(root + "\\missing.txt").has_value());
  EXPECT_TRUE(files.FileExists(text));
  EXPECT_FALSE(files.FileExists(root));
  EXPECT_TRUE(files.Exists(root));

  const std::string pkg = root + "\\a b.zafe_sup";
  ASSERT_TRUE(files.WriteText(pkg, "v1"));
  EXPECT_EQ(files.CopyInto(pkg, root + "\\dest"), CopyResult::Ok);
  EXPECT_EQ(files.CopyInto(pkg, root + "\\dest"), CopyResult::TargetExists);
  EXPECT_EQ(files.CopyInto(root + "\\missing.zafe_sup", root + "\\dest"), CopyResult::Failed);
  EXPECT_EQ(files.CopyInto(pkg, root + "\\no such folder"), CopyResult::Failed);
  EXPECT_TRUE(files.Delete(root + "\\dest\\a b.zafe_sup"));
  EXPECT_FALSE(files.Delete(root + "\\dest\\a b.zafe_sup"));
  EXPECT_FALSE(files.WorkingDirectory().empty());
  EXPECT_FALSE(files.AppDataFolder().empty());
  EXPECT_FALSE(files.DocumentsFolder().empty());
  EXPECT_FALSE(files.ApplicationsFolder().empty());
}

TEST_F(Desktop, ShellDeliversAllOutputOfAChildOnTheWindowThread) {
  constexpr UINT kOutput = WM_APP + 7;
  Shell shell(parent, kOutput);
  // cmd's echo writes to the pipe; the program path is quoted like the tool's.
  wchar_t sys[MAX_PATH];
  GetSystemDirectoryW(sys, MAX_PATH);
  const std::string cmd = Narrow(sys) + "\\cmd.exe";
  // With no space before &&, the first echo prints no trailing blank.
  shell.Execute(cmd, "/c echo first&& echo second");
  std::string all;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Only kOutput messages for parent are taken from the queue; the loop polls every 10 ms until
  // second appears or 20 seconds pass.
  while (all.find("second") == std::string::npos && std::chrono::steady_clock::now() < end) {
    MSG msg;
    if (PeekMessageW(&msg, parent, kOutput, kOutput, PM_REMOVE)) {
      all += shell.ReadAll();
    } else {
      Sleep(10);
    }
  }
  EXPECT_NE(all.find("first"), std::string::npos) << all;
  EXPECT_NE(all.find("second"), std::string::npos) << all;
  // A program that cannot start is not an error of the window.
  shell.Execute(".\\no\\such\\program.exe", "-x");
}

}  // namespace
}  // namespace quorvel::win
