// Fakes of the desktop layer: controls that remember their state, a shell that records what
// it was asked to run and hands out scripted output, scripted dialogs and an in-memory disk.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "Desktop.h"
#include "PathText.h"
#include "TaskBar.h"
#include "Window1.h"

namespace quorvel::test {

// Starts disabled; Rig turns on only the select button.
struct FakeButton : IButton {
  bool enabled = false;
  void SetEnabled(bool e) override { enabled = e; }
  bool Enabled() const override { return enabled; }
};

struct FakeLabel : ILabel {
  std::string text;
  bool visible = false;
  void SetText(const std::string &t) override { text = t; }
  std::string Text() const override { return text; }
  void SetVisible(bool v) override { visible = v; }
  bool Visible() const override { return visible; }
};

// Every value goes through ClampProgress with the same 200 that Maximum reports, so a scaled count
// past the end is held as a real bar would hold it: byte 65536 / 65536 on a base of 6 gives 206,
// stored as 200.
struct FakeProgress : IProgressBar {
  double value = 0;
  void SetValue(double v) override { value = ClampProgress(v, 200); }
  double Value() const override { return value; }
  int Maximum() const override { return 200; }
};

struct FakeText : ITextArea {
  std::string text;
  void SetText(const std::string &t) override { text = t; }
  void AppendText(const std::string &t) override { text += t; }
};

// started records Execute calls as (program, arguments) pairs and launched records Launch calls,
// so tests can tell the tool run from the installer starts.
struct FakeShell : IShell {
  std::vector<std::pair<std::string, std::string>> started;
  std::vector<std::string> launched;  // every program asked for, in order
  std::set<std::string> launchFails;  // programs that cannot be started
  std::string pending;
  void Execute(const std::string &program, const std::string &arguments) override {
    started.emplace_back(program, arguments);
  }
  // Hands out the pending text and leaves it empty, so each chunk is read once and a read with no
  // new output returns an empty string.
  std::string ReadAll() override { return std::exchange(pending, std::string()); }
  bool Launch(const std::string &program) override {
    launched.push_back(program);
    return launchFails.count(program) == 0;
  }
};

struct FakeTimer : ITimer {
  // Counts FireOnce calls; the fake never fires, so tests call PCAN_install_delay_Action
  // themselves.
  int armed = 0;
  void FireOnce() override { ++armed; }
};

struct FakeDialogs : IDialogs {
  std::vector<std::string> messages;  // simple boxes, in order
  std::vector<std::string> cautions;  // OK dialogs, in order
  bool pressOk = true;                // answer of the OK dialogs
  std::optional<std::string> choice;  // answer of the open-file dialog
  std::vector<OpenFileSettings> fileDialogs;
  // Each entry is "box:" or "ok:", the text, "@" and Bar(), which shows whether the bar had
  // already changed when the dialog appeared.
  std::vector<std::string> log;  // every dialog, with what the bar and the task bar showed then
  const IProgressBar *bar = nullptr;
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> *task = nullptr;

  void ShowMessage(const std::string &text) override {
    messages.push_back(text);
    log.push_back("box:" + text + "@" + Bar());
  }
  bool ShowCautionOk(const std::string &text) override {
    cautions.push_back(text);
    log.push_back("ok:" + text + "@" + Bar());
    return pressOk;
  }
  std::optional<std::string> ChooseFile(const OpenFileSettings &settings) override {
    fileDialogs.push_back(settings);
    return choice;
  }
  // "<bar>" and, once the task bar was set, "/<task-bar value>".
  std::string Bar() const {
    // The bar value is cut to a whole number, so 9.125 shows as 9.
    std::string b = bar ? std::to_string(static_cast<int>(bar->Value())) : "?";
    // Only the last task-bar report is shown; in a result dialog after a run start it still reads
    // 2, because the window reports to the task bar only after its dialogs.
    if (task && !task->empty()) b += "/" + std::to_string(task->back().first);
    return b;
  }
};

// Windows paths, compared without regard to letter case.
struct FakeFiles : IFiles {
  std::string workDir = "C:\\Tools\\Quorvel";
  std::string programs = "C:\\Program Files";
  std::string documents = "C:\\Users\\tech\\Documents";
  std::string appData = "C:\\Users\\tech\\AppData\\Roaming";
  std::set<std::string> folders;
  std::map<std::string, std::string> files;
  std::set<std::string> unreadable;
  std::set<std::string> copyFails;  // sources whose copy fails (not because of the target)
  std::set<std::string> deleteFails;
  std::vector<std::string> opened;
  std::vector<std::string> ops;

  // Lower-cases the path, so all maps and sets here are keyed without regard to case; ops and
  // opened keep the path as given.
  static std::string Key(std::string p) {
    for (char &c : p) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return p;
  }
  std::string WorkingDirectory() override { return workDir; }
  std::string ApplicationsFolder() override { return programs; }
  std::string DocumentsFolder() override { return documents; }
  std::string AppDataFolder() override { return appData; }
  // True for a folder or a file, while FileExists looks at files only.
  bool Exists(const std::string &p) override { return folders.count(Key(p)) || files.count(Key(p)); }
  bool FileExists(const std::string &p) override { return files.count(Key(p)) != 0; }
  bool CreateFolder(const std::string &p) override {
    ops.push_back("mkdir " + p);
    folders.insert(Key(p));
    return true;
  }
  CopyResult CopyInto(const std::string &file, const std::string &folder) override {
    const std::string target = JoinPath(folder, FileNameOf(file));
    ops.push_back("copy " + file);
    // The source is checked before the target, so a failing source reports Failed even when a file
    // of that name already exists, and Window1 then deletes nothing.
    if (copyFails.count(Key(file)) || !files.count(Key(file))) return CopyResult::Failed;
    // An existing target is never overwritten; the caller must delete it and copy again.
    if (files.count(Key(target))) return CopyResult::TargetExists;
    files[Key(target)] = files[Key(file)];
    return CopyResult::Ok;
  }
  bool Delete(const std::string &p) override {
    ops.push_back("delete " + p);
    if (deleteFails.count(Key(p))) return false;
    return files.erase(Key(p)) != 0;
  }
  std::optional<std::string> ReadText(const std::string &p) override {
    // Missing and unreadable files both give no text, so Window1 keeps its documents-folder
    // default.
    if (unreadable.count(Key(p)) || !files.count(Key(p))) return std::nullopt;
    return files[Key(p)];
  }
  bool WriteText(const std::string &p, const std::string &text) override {
    // Always succeeds and needs no folder, so the memory file can be written even when Logs was
    // never created.
    files[Key(p)] = text;
    return true;
  }
  void OpenWithApp(const std::string &p) override { opened.push_back(p); }
  // Lets a test read a file, or check that it is gone, by any spelling of its path; null when it
  // is not there.
  std::string *File(const std::string &p) {
    auto it = files.find(Key(p));
    return it == files.end() ? nullptr : &it->second;
  }
};

// Records SetProgressValue calls; counts references.
struct FakeTaskbarList : TaskbarList3 {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
  void *lastWindow = nullptr;
  // Starts at one, so an object handed out without AddRef reaches zero after a single Release.
  int refs = 1;
  std::int32_t QueryInterface(const Guid &, void **) override { return -1; }
  std::uint32_t AddRef() override { return static_cast<std::uint32_t>(++refs); }
  std::uint32_t Release() override { return static_cast<std::uint32_t>(--refs); }
  std::int32_t HrInit() override { return 0; }
  std::int32_t AddTab(void *) override { return 0; }
  std::int32_t DeleteTab(void *) override { return 0; }
  std::int32_t ActivateTab(void *) override { return 0; }
  std::int32_t SetActiveAlt(void *) override { return 0; }
  std::int32_t MarkFullscreenWindow(void *, std::int32_t) override { return 0; }
  std::int32_t SetProgressValue(void *w, std::uint64_t done, std::uint64_t total) override {
    lastWindow = w;
    progress.emplace_back(done, total);
    return 0;
  }
};

// A window with all fakes wired in; the task bar is backed by `taskbar`.
struct Rig {
  // The fakes are declared before window, so they are built before Window1Parts takes references
  // to them.
  FakeButton update, select;
  FakeLabel path;
  FakeProgress bar;
  FakeText text;
  FakeShell shell;
  FakeTimer timer;
  FakeDialogs dialogs;
  FakeFiles files;
  FakeTaskbarList taskbar;
  Window1 window;

  // Create is a plain function pointer and cannot capture, so the list it hands out is passed
  // through this static, set by the factory just before each TaskBar is made.
  static inline FakeTaskbarList *current = nullptr;
  static std::int32_t Create(const Guid *, void *, std::uint32_t, const Guid *, void **out) {
    current->AddRef();
    *out = static_cast<TaskbarList3 *>(current);
    return 0;
  }

  Rig()
      : window(Window1Parts{update, select, path, bar, text, shell, timer, dialogs, files, [this] {
                              current = &taskbar;
                              return std::make_unique<TaskBar>(
                                  reinterpret_cast<void *>(0x1234), [] { return &Rig::Create; },
                                  [this](const std::string &m) { dialogs.ShowMessage(m); });
                            }}) {
    select.enabled = true;
    dialogs.bar = &bar;
    dialogs.task = &taskbar.progress;
    // With this folder Event_Open finds the drivers at once and arms no timer; the driver tests
    // clear folders to take it away.
    files.folders.insert(FakeFiles::Key(files.programs + "\\PCAN"));  // drivers present
  }
  void Chunk(const std::string &c) {
    // Plays one pipe chunk: fills the shell's output, then calls the handler the desktop layer
    // would call.
    shell.pending = c;
    window.CustomShell1_DataAvailable();
  }
};

}  // namespace quorvel::test
