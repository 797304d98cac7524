/*
 * Behaviour tests of Window1 driven through Rig: each test calls the handlers as the desktop layer
 * would and reads the fakes afterwards. They cover starting the tool and turning its output into
 * bar, task-bar and dialog changes; choosing a package, copying one whose path has a blank into
 * the app-data folder and deleting that copy on close; the remembered folder for the file dialog;
 * and the driver check with its installers. Event_Open is called first wherever task-bar reports
 * are checked, since only it creates the task bar.
 */
#include "Window1.h"

#include <gtest/gtest.h>

#include "Fakes.h"

namespace quorvel {
namespace {
using test::FakeFiles;
using test::Rig;
using Progress = std::pair<std::uint64_t, std::uint64_t>;

// ---- update run and output handler ----

TEST(UpdateRun, StartsToolWithQuotedPackageAndResetsTheView) {
  Rig r;
  r.window.Event_Open();
  r.window.UpdateFileName = "C:\\pkgs\\ctrl.zafe_sup";
  r.text.text = "old output";
  // A full bar from an earlier run must fall back to 2 when a new run starts.
  r.bar.value = 200;
  r.window.Update_btn_Pressed();
  ASSERT_EQ(r.shell.started.size(), 1u);
  EXPECT_EQ(r.shell.started[0].first, ".\\VUVArer\\VUVArer.exe");
  // The package path is quoted while the driver argument is passed as is.
  EXPECT_EQ(r.shell.started[0].second, "-p \"C:\\pkgs\\ctrl.zafe_sup\" -i .\\VUVArer\\zelpeak2.dll");
  EXPECT_EQ(r.text.text, "");
  EXPECT_EQ(r.bar.value, 2);
  EXPECT_EQ(r.taskbar.progress.back(), Progress(2, 200));
}

// Worked numbers: 1024 / 65536 of 200 is 3.125; on a base of 6 that is 9.125, the base drops by
// 0.1 to 5.9, and the task bar gets the truncated 9.
TEST(UpdateRun, ProgressKeywordsTable) {
  struct Case {
    const char *name;
    // offset is ProgressOffset and bar the bar's value before the first chunk.
    double offset, bar;  // before
    std::vector<std::string> chunks;
    // In "byte wins over erasing" the only "byte" is the last word, so no counts are read and the
    // bar shows the base 0; in "base fades" the first chunk gives 100.05 and a base of -0.05,
    // which then stays, so the second gives 99.95.
    double wantBar, wantOffset;
    std::uint64_t wantTask;
  } cases[] = {
      {"bytes, no base", 0, 2, {"byte 1024 / 65536 "}, 3.125, 0, 3},
      {"bytes on base 6", 6, 2, {"byte 1024 / 65536 "}, 9.125, 5.9, 9},
      {"capitals", 6, 2, {"BYTE 1024 / 65536 "}, 9.125, 5.9, 9},
      {"zero done shows the base", 6, 50, {"byte 0 / 65536 "}, 6, 6, 6},
      {"unusable counts show the base", 4, 50, {"bytes ?? / ?? "}, 4, 4, 4},
      {"open hex", 0, 2, {"open hex file\r\n"}, 6, 6, 6},
      {"OPEN HEX", 3, 2, {"OPEN HEX"}, 6, 6, 6},
      {"two sectors after open hex", 0, 2, {"open Hex", "Erasing sector 0", "erasing SECTOR 1"}, 10, 10, 10},
      {"byte wins over erasing", 0, 2, {"Erasing sector, 1024 / 65536 bytes"}, 0, 0, 0},
      {"only first byte evaluated", 0, 2, {"byte 1 / 2 byte 3 / 4 "}, 100, 0, 100},
      {"split keyword is not progress", 0, 2, {"Erasing sec", "tor"}, 2, 0, 2},
      {"no keyword", 1, 7, {"hello\r\n"}, 7, 1, 7},
      {"bar kept within 200", 6, 2, {"byte 65536 / 65536 "}, 200, 5.9, 200},
      {"base fades to below zero", 0.05, 2, {"byte 1 / 2 ", "byte 1 / 2 "}, 100 - 0.05, -0.05, 99},
  };
  for (const Case &c : cases) {
    Rig r;
    r.window.Event_Open();
    r.window.ProgressOffset = c.offset;
    r.bar.value = c.bar;
    for (const std::string &chunk : c.chunks) r.Chunk(chunk);
    EXPECT_NEAR(r.bar.value, c.wantBar, 1e-9) << c.name;
    EXPECT_NEAR(r.window.ProgressOffset, c.wantOffset, 1e-9) << c.name;
    // Update is never pressed here, so each report comes from a chunk.
    ASSERT_EQ(r.taskbar.progress.size(), c.chunks.size()) << c.name;
    EXPECT_EQ(r.taskbar.progress.back(), Progress(c.wantTask, 200)) << c.name;
    // Progress alone never shows a dialog.
    EXPECT_TRUE(r.dialogs.log.empty()) << c.name;
  }
}

TEST(UpdateRun, OutputIsAppendedUnchanged) {
  Rig r;
  r.window.Event_Open();
  r.window.Update_btn_Pressed();
  // The cut line and the bare line end reach the text area exactly as they came.
  r.Chunk("line 1\r\nli");
  r.Chunk("ne 2\n");
  // An empty chunk adds nothing.
  r.Chunk("");
  EXPECT_EQ(r.text.text, "line 1\r\nline 2\n");
}

// With pressOk true the bar is cleared after the success dialog, so the last task-bar report is 0;
// with it false the bar stays full at 200.
TEST(UpdateRun, Results) {
  struct Case {
    const char *name;
    std::vector<std::string> chunks;
    bool pressOk;
    // The dialogs with the bar and the task bar while shown: the task bar still shows the
    // run's start (2) until the box is closed.
    std::vector<std::string> log;
    double wantBar;
    std::uint64_t wantTask;
  } cases[] = {
      {"failure", {"Could not update system\r\n"}, true, {"box:Update Failed@0/2"}, 0, 0},
      {"failure in capitals", {"COULD NOT UPDATE SYSTEM"}, true, {"box:Update Failed@0/2"}, 0, 0},
      {"success confirmed", {"System update successful"}, true, {"ok:Controller Successfully Updated@200/2"}, 0, 0},
      {"success dismissed",
       {"system update successful"},
       false,
       {"ok:Controller Successfully Updated@200/2"},
       200,
       200},
      // Progress and the result in one chunk: the result is not lost.
      {"bytes then success",
       {"byte 10 / 10 done. System update successful"},
       true,
       {"ok:Controller Successfully Updated@200/2"},
       0,
       0},
      {"bytes then failure", {"byte 5 / 10 Could not update system"}, true, {"box:Update Failed@0/2"}, 0, 0},
      // A result cut in two by the pipe.
      {"split success", {"System upd", "ate successful\r\n"}, true, {"ok:Controller Successfully Updated@200/2"}, 0, 0},
      {"split failure", {"Could not up", "date system"}, true, {"box:Update Failed@0/2"}, 0, 0},
      // Once per run, failure before success.
      {"repeated",
       {"System update successful", "System update successful"},
       false,
       {"ok:Controller Successfully Updated@200/2"},
       200,
       200},
      {"both",
       {"Could not update system; System update successful"},
       false,
       {"box:Update Failed@0/2", "ok:Controller Successfully Updated@200/2"},
       200,
       200},
  };
  for (const Case &c : cases) {
    Rig r;
    r.window.Event_Open();
    r.window.UpdateFileName = "C:\\p.zafe_sup";
    r.window.Update_btn_Pressed();
    // Set after the run starts, so only the result dialogs see this answer.
    r.dialogs.pressOk = c.pressOk;
    for (const std::string &chunk : c.chunks) r.Chunk(chunk);
    // In "repeated" the second success is not shown, since the watcher reports each result once
    // per run; in "both" the failure box comes before the success dialog.
    EXPECT_EQ(r.dialogs.log, c.log) << c.name;
    EXPECT_EQ(r.bar.value, c.wantBar) << c.name;
    EXPECT_EQ(r.taskbar.progress.back(), Progress(c.wantTask, 200)) << c.name;
    // One report from the run start plus one after each chunk, whether or not it held a result.
    EXPECT_EQ(r.taskbar.progress.size(), 1 + c.chunks.size()) << c.name;  // once per chunk
  }
}

// Pressing Update again starts a new run for the result watcher, so a second success is reported;
// the default OK answer leaves the bar at 0.
TEST(UpdateRun, ANewRunReportsItsResultAgain) {
  Rig r;
  r.window.Event_Open();
  for (int run = 0; run < 2; ++run) {
    r.window.Update_btn_Pressed();
    // Each run starts at 2, also after the previous one ended at 0.
    EXPECT_EQ(r.bar.value, 2);
    r.Chunk("System update successful");
  }
  EXPECT_EQ(r.dialogs.cautions.size(), 2u);
  EXPECT_EQ(r.bar.value, 0);
}

TEST(UpdateRun, WithoutTaskBarTheWindowStillShowsProgress) {
  Rig r;
  // A window of its own whose task bar cannot be created because the binder returns no function;
  // r.window is left unused.
  Window1 w(Window1Parts{r.update, r.select, r.path, r.bar, r.text, r.shell, r.timer, r.dialogs, r.files, [&] {
                           return std::make_unique<TaskBar>(
                               nullptr, []() -> CoCreateInstanceFn { return nullptr; },
                               [&](const std::string &m) { r.dialogs.ShowMessage(m); });
                         }});
  // Without the driver folders the check must still arm the timer after the task-bar message.
  r.files.folders.clear();  // the driver check still runs after the failure
  w.Event_Open();
  EXPECT_EQ(r.dialogs.messages, std::vector<std::string>{"Failed to create TaskBar object"});
  EXPECT_EQ(r.timer.armed, 1);
  w.Update_btn_Pressed();
  r.shell.pending = "open Hex";
  w.CustomShell1_DataAvailable();
  // The window's own bar still moves, while the task-bar object made without a list ignores the
  // reports.
  EXPECT_EQ(r.bar.value, 6);
}

// ---- package choice, relocation and folder memory ----

const char *const kMemory = "C:\\Tools\\Quorvel\\Logs\\LastPath.txt";

// The start folder is the remembered one when it reads as a valid absolute path, else the working
// directory's parent; a memory file that exists but cannot be read leaves the documents folder,
// which then passes the check. For a drive root the parent is the root itself.
TEST(Select, InitialFolderFromMemoryFile) {
  struct Case {
    const char *name;
    bool present;
    bool readable;
    const char *content;
    const char *workDir;
    const char *wantInitial;
  } cases[] = {
      {"missing", false, true, "", "C:\\Tools\\Quorvel", "C:\\Tools"},
      {"valid", true, true, "D:\\pkgs\\v2", "C:\\Tools\\Quorvel", "D:\\pkgs\\v2"},
      {"with blank", true, true, "D:\\my pkgs", "C:\\Tools\\Quorvel", "D:\\my pkgs"},
      {"no valid path", true, true, "just words", "C:\\Tools\\Quorvel", "C:\\Tools"},
      {"empty", true, true, "", "C:\\Tools\\Quorvel", "C:\\Tools"},
      {"unreadable", true, false, "D:\\pkgs", "C:\\Tools\\Quorvel", "C:\\Users\\tech\\Documents"},
      {"drive root as working dir", false, true, "", "C:\\", "C:\\"},
  };
  for (const Case &c : cases) {
    Rig r;
    r.files.workDir = c.workDir;
    // Built the same way Window1 builds its memory path, so it also holds for the drive-root case.
    const std::string memory = JoinPath(c.workDir, "Logs\\LastPath.txt");
    if (c.present) r.files.files[FakeFiles::Key(memory)] = c.content;
    if (!c.readable) r.files.unreadable.insert(FakeFiles::Key(memory));
    r.window.Select_btn_Pressed();
    ASSERT_EQ(r.dialogs.fileDialogs.size(), 1u) << c.name;
    const OpenFileSettings &s = r.dialogs.fileDialogs[0];
    EXPECT_EQ(s.initialFolder, c.wantInitial) << c.name;
    EXPECT_EQ(s.title, "Select File");
    EXPECT_EQ(s.prompt, "Select An Update File");
    EXPECT_EQ(s.actionCaption, "Select Update File");
    EXPECT_EQ(s.cancelCaption, "Cancel");
    EXPECT_EQ(s.filterName, "zafe_sup");
    EXPECT_EQ(s.filterExtension, "zafe_sup");
    // Never set by Window1, so it stays empty.
    EXPECT_EQ(s.suggestedName, "");
    // The Logs folder is made when the memory file is missing.
    EXPECT_EQ(r.files.Exists(JoinPath(c.workDir, "Logs")), !c.present) << c.name;
  }
}

// A path without a blank is used where it is, and its folder is written to the memory file.
TEST(Select, ChoiceStatesAndMemory) {
  Rig r;
  r.files.files[FakeFiles::Key("D:\\pkgs\\v2.zafe_sup")] = "pkg";
  r.dialogs.choice = "D:\\pkgs\\v2.zafe_sup";
  r.window.Select_btn_Pressed();
  EXPECT_TRUE(r.update.enabled);
  EXPECT_TRUE(r.select.enabled);
  EXPECT_TRUE(r.path.visible);
  EXPECT_EQ(r.path.text, "D:\\pkgs\\v2.zafe_sup");
  EXPECT_EQ(r.window.UpdateFileName, "D:\\pkgs\\v2.zafe_sup");
  EXPECT_FALSE(r.window.RelocatedFile);
  ASSERT_NE(r.files.File(kMemory), nullptr);
  EXPECT_EQ(*r.files.File(kMemory), "D:\\pkgs");

  // Cancel: Update disabled, label hidden, name empty, memory kept.
  r.dialogs.choice.reset();
  // Cancelling shows the dialog in the remembered folder and clears the choice, but does not
  // rewrite the memory.
  r.window.Select_btn_Pressed();
  EXPECT_EQ(r.dialogs.fileDialogs.back().initialFolder, "D:\\pkgs");
  EXPECT_FALSE(r.update.enabled);
  EXPECT_FALSE(r.path.visible);
  EXPECT_TRUE(r.select.enabled);
  EXPECT_EQ(r.window.UpdateFileName, "");
  EXPECT_EQ(*r.files.File(kMemory), "D:\\pkgs");
}

// The copy already in the app-data folder makes the first copy report that the target exists; it
// is deleted and the copy made again, so it holds the new content.
TEST(Select, PackageWithBlankIsRelocatedAndDeletedOnClose) {
  Rig r;
  const std::string chosen = "D:\\my pkgs\\ctrl v2.zafe_sup";
  const std::string copy = "C:\\Users\\tech\\AppData\\Roaming\\ctrl v2.zafe_sup";
  r.files.files[FakeFiles::Key(chosen)] = "new";
  r.files.files[FakeFiles::Key(copy)] = "old copy";  // replaced
  r.dialogs.choice = chosen;
  r.window.Select_btn_Pressed();
  EXPECT_TRUE(r.window.RelocatedFile);
  EXPECT_EQ(r.window.UpdateFileName, copy);
  // The label keeps the user's path while the tool is given the copy.
  EXPECT_EQ(r.path.text, chosen);
  EXPECT_EQ(*r.files.File(copy), "new");
  // The memory holds the folder of the original, not of the copy.
  EXPECT_EQ(*r.files.File(kMemory), "D:\\my pkgs");
  r.window.Update_btn_Pressed();
  EXPECT_EQ(r.shell.started.back().second, "-p \"" + copy + "\" -i .\\VUVArer\\zelpeak2.dll");
  r.window.Event_Close();
  EXPECT_EQ(r.files.File(copy), nullptr);
  EXPECT_TRUE(r.dialogs.messages.empty());
}

// Choosing again resets RelocatedFile, so Close deletes only when the latest choice was copied.
TEST(Select, SecondChoiceWithoutBlankDeletesNothingOnClose) {
  Rig r;
  r.files.files[FakeFiles::Key("D:\\a b\\x.zafe_sup")] = "1";
  r.files.files[FakeFiles::Key("D:\\ab\\y.zafe_sup")] = "2";
  r.dialogs.choice = "D:\\a b\\x.zafe_sup";
  r.window.Select_btn_Pressed();
  EXPECT_TRUE(r.window.RelocatedFile);
  r.dialogs.choice = "D:\\ab\\y.zafe_sup";
  r.window.Select_btn_Pressed();
  EXPECT_FALSE(r.window.RelocatedFile);
  const std::size_t ops = r.files.ops.size();
  r.window.Event_Close();
  // No operation at all on close, not even a delete attempt.
  EXPECT_EQ(r.files.ops.size(), ops);
  // The earlier copy stays behind.
  EXPECT_NE(r.files.File("C:\\Users\\tech\\AppData\\Roaming\\x.zafe_sup"), nullptr);
}

// The copy path matches the chosen path when case is ignored, so nothing is copied or flagged even
// though the path has a blank.
TEST(Select, PackageAlreadyInTheAppDataFolderIsUsedWhereItIs) {
  Rig r;
  r.files.appData = "C:\\Users\\Tom Tech\\AppData\\Roaming";  // a user name with a blank
  const std::string chosen = "c:\\users\\tom tech\\appdata\\roaming\\ctrl.zafe_sup";
  r.files.files[FakeFiles::Key(chosen)] = "package";
  r.dialogs.choice = chosen;
  r.window.Select_btn_Pressed();
  ASSERT_NE(r.files.File(chosen), nullptr);  // the chosen package itself is never deleted
  EXPECT_FALSE(r.window.RelocatedFile);
  EXPECT_EQ(r.window.UpdateFileName, chosen);
  EXPECT_TRUE(r.update.enabled);
  EXPECT_TRUE(r.dialogs.messages.empty());
  // The memory keeps the chosen path's own spelling.
  EXPECT_EQ(*r.files.File(kMemory), "c:\\users\\tom tech\\appdata\\roaming");
  r.window.Event_Close();
  ASSERT_NE(r.files.File(chosen), nullptr);
  EXPECT_EQ(*r.files.File(chosen), "package");
}

// Relocation fails, so the window goes on with the original path, Update stays enabled and the
// memory file is not written.
TEST(Select, FailedCopyDeletesNothingAndIsReported) {
  Rig r;
  const std::string chosen = "D:\\my pkgs\\c.zafe_sup";
  const std::string copy = "C:\\Users\\tech\\AppData\\Roaming\\c.zafe_sup";
  r.files.files[FakeFiles::Key(chosen)] = "new";
  r.files.files[FakeFiles::Key(copy)] = "someone else's";
  r.files.copyFails.insert(FakeFiles::Key(chosen));
  r.dialogs.choice = chosen;
  r.window.Select_btn_Pressed();
  EXPECT_EQ(*r.files.File(copy), "someone else's");  // not deleted: the copy failed for another reason
  EXPECT_FALSE(r.window.RelocatedFile);
  EXPECT_EQ(r.window.UpdateFileName, chosen);
  EXPECT_TRUE(r.update.enabled);
  EXPECT_TRUE(r.path.visible);
  EXPECT_EQ(r.files.File(kMemory), nullptr);
  ASSERT_EQ(r.dialogs.messages.size(), 1u);
  EXPECT_EQ(r.dialogs.messages[0], "Could not copy " + chosen + " to C:\\Users\\tech\\AppData\\Roaming");
}

// Only the copy is deleted on close; when that fails the user is told its full path.
TEST(Select, CopyThatCannotBeDeletedIsReportedOnClose) {
  Rig r;
  const std::string chosen = "D:\\p\\a b.zafe_sup";
  r.files.files[FakeFiles::Key(chosen)] = "x";
  r.dialogs.choice = chosen;
  r.window.Select_btn_Pressed();
  r.files.deleteFails.insert(FakeFiles::Key(r.window.UpdateFileName));
  r.window.Event_Close();
  EXPECT_EQ(r.dialogs.messages,
            std::vector<std::string>{"Could not delete C:\\Users\\tech\\AppData\\Roaming\\a b.zafe_sup"});
}

// ---- PEAK driver check and installers ----

TEST(DriverCheck, TruthTable) {
  // A prompt is armed unless PCAN is in the applications folder, or in the other program folder
  // with the driver library present; the library alone is not enough, as the last row shows. With
  // an x86 applications folder the other one is plain Program Files.
  struct Case {
    const char *programs;
    bool first, other, library;
    bool prompt;
  } cases[] = {
      {"C:\\Program Files", true, false, false, false},      {"C:\\Program Files", false, false, false, true},
      {"C:\\Program Files", false, true, true, false},       {"C:\\Program Files", false, true, false, true},
      {"C:\\Program Files (x86)", false, true, true, false}, {"C:\\Program Files (x86)", false, false, true, true},
  };
  for (const Case &c : cases) {
    Rig r;
    r.files.folders.clear();
    r.files.programs = c.programs;
    const std::string other =
        ContainsNoCase(c.programs, "x86") ? "C:\\Program Files\\PCAN" : "C:\\Program Files (x86)\\PCAN";
    if (c.first) r.files.folders.insert(FakeFiles::Key(JoinPath(c.programs, "PCAN")));
    if (c.other) r.files.folders.insert(FakeFiles::Key(other));
    if (c.library) r.files.files[FakeFiles::Key(Window1::kDriverLibrary)] = "";
    r.window.Event_Open();
    EXPECT_EQ(r.timer.armed, c.prompt ? 1 : 0) << c.programs << c.first << c.other << c.library;
    // The prompt itself waits for the timer, so opening the window shows nothing.
    EXPECT_TRUE(r.dialogs.log.empty());
  }
}

// Installer paths in messages drop the leading dot folder and are joined to the working directory;
// failed starts share one box, one line each.
TEST(DriverCheck, InstallersAndDocuments) {
  const std::string first = ".\\pcan-usb\\Flash_Installer\\Setup.exe";
  const std::string second = ".\\pcan-usb\\PeakOemDrv.exe";
  const std::string doc1 = "C:\\Tools\\Quorvel\\Quorvel Resources\\RevedezUrizaveRarirezereda.pdf";
  const std::string doc2 = "C:\\Tools\\Quorvel\\Quorvel Resources\\PEAKInstallInstructions.pdf";
  const std::string cannotFirst = "Could not start C:\\Tools\\Quorvel\\pcan-usb\\Flash_Installer\\Setup.exe";
  const std::string cannotSecond = "Could not start C:\\Tools\\Quorvel\\pcan-usb\\PeakOemDrv.exe";
  struct Case {
    const char *name;
    bool ok;
    std::vector<std::string> docs;
    std::set<std::string> fail;
    std::vector<std::string> wantLog;  // dialogs after the prompt
  } cases[] = {
      {"both documents", true, {doc1, doc2}, {}, {}},
      {"no documents", true, {}, {}, {}},
      {"second document only", true, {doc2}, {}, {}},
      {"prompt closed", false, {doc1, doc2}, {}, {}},
      {"second installer fails", true, {doc1}, {second}, {"box:" + cannotSecond + "@0"}},
      {"both fail", true, {}, {first, second}, {"box:" + cannotFirst + "\n" + cannotSecond + "@0"}},
  };
  for (const Case &c : cases) {
    Rig r;
    // Only documents that exist are opened, first then second.
    for (const std::string &d : c.docs) r.files.files[FakeFiles::Key(d)] = "";
    r.shell.launchFails = c.fail;
    r.dialogs.pressOk = c.ok;
    r.window.PCAN_install_delay_Action();
    ASSERT_EQ(r.dialogs.cautions, std::vector<std::string>{Window1::kInstallPrompt}) << c.name;
    // The first log entry is the prompt; "@0" has no task-bar part since Event_Open was not
    // called.
    EXPECT_EQ(std::vector<std::string>(r.dialogs.log.begin() + 1, r.dialogs.log.end()), c.wantLog) << c.name;
    EXPECT_TRUE(r.shell.started.empty()) << c.name;  // not on the tool's shell
    if (!c.ok) {
      EXPECT_TRUE(r.shell.launched.empty()) << c.name;
      EXPECT_TRUE(r.files.opened.empty()) << c.name;
      continue;
    }
    // Both are tried, in order, also when the first cannot be started.
    EXPECT_EQ(r.shell.launched, (std::vector<std::string>{first, second})) << c.name;
    EXPECT_EQ(r.files.opened, c.docs) << c.name;
  }
}

// Pins the prompt text character for character, as users see it.
TEST(DriverCheck, PromptText) {
  EXPECT_STREQ(Window1::kInstallPrompt,
               "CAN Drivers are missing from you computer and will be installed now. If the installer does not "
               "automatically launch, start it by double clicking pcan-usb\\Flash_Installer\\Setup.exe and "
               "pcan-usb\\PeakOemDrv.exe within the Quorvel folder.");
}

}  // namespace
}  // namespace quorvel
