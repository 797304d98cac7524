// What the window logic needs of the desktop layer: controls, the child-process shell, the
// timer, dialogs and the file system. The Win32 layer implements these; tests use fakes.
// All texts are UTF-8; paths are Windows paths.
#pragma once

#include <optional>
#include <string>

namespace quorvel {

class IButton {
 public:
  virtual ~IButton() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

class ILabel {
 public:
  virtual ~ILabel() = default;
  virtual void SetText(const std::string &text) = 0;
  virtual std::string Text() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
};

// Holds a double; values are kept within 0..Maximum() (see ClampProgress) and read back as kept.
class IProgressBar {
 public:
  virtual ~IProgressBar() = default;
  virtual void SetValue(double value) = 0;
  virtual double Value() const = 0;
  virtual int Maximum() const = 0;
};

inline double ClampProgress(double value, int maximum) { return value < 0 ? 0 : (value > maximum ? maximum : value); }

class ITextArea {
 public:
  virtual ~ITextArea() = default;
  virtual void SetText(const std::string &text) = 0;
  virtual void AppendText(const std::string &text) = 0;
};

// Runs programs asynchronously without a time-out; their standard output and error arrive
// as an output event on the window's thread.
class IShell {
 public:
  virtual ~IShell() = default;
  // program: path relative to the working directory; arguments: the rest of the command line.
  virtual void Execute(const std::string &program, const std::string &arguments) = 0;
  // All output received since the previous read.
  virtual std::string ReadAll() = 0;
  // Starts a program (path relative to the working directory) as the Windows shell does: in
  // a window of its own, after the elevation prompt when it needs administrator rights; its
  // output is not read. False when it could not be started (missing, elevation refused).
  virtual bool Launch(const std::string &program) = 0;
};

class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual void FireOnce() = 0;  // fires one time, one period from now
};

struct OpenFileSettings {
  std::string title;
  std::string prompt;
  std::string actionCaption;
  std::string cancelCaption;
  std::string suggestedName;
  std::string filterName;
  std::string filterExtension;
  std::string initialFolder;
};

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // The simple message box; returns when the user closed it.
  virtual void ShowMessage(const std::string &text) = 0;
  // Modal dialog with the caution icon and one button "OK": true when that button was
  // pressed, false when the dialog was closed any other way.
  virtual bool ShowCautionOk(const std::string &text) = 0;
  // Modal open-file dialog for a single file; nothing when cancelled.
  virtual std::optional<std::string> ChooseFile(const OpenFileSettings &settings) = 0;
};

enum class CopyResult { Ok, TargetExists, Failed };

class IFiles {
 public:
  virtual ~IFiles() = default;
  virtual std::string WorkingDirectory() = 0;
  virtual std::string ApplicationsFolder() = 0;
  virtual std::string DocumentsFolder() = 0;
  virtual std::string AppDataFolder() = 0;
  virtual bool Exists(const std::string &path) = 0;      // file or folder
  virtual bool FileExists(const std::string &path) = 0;  // a file, not a folder
  virtual bool CreateFolder(const std::string &path) = 0;
  // Copies file into folder under its own name; never overwrites.
  virtual CopyResult CopyInto(const std::string &file, const std::string &folder) = 0;
  virtual bool Delete(const std::string &path) = 0;
  // Whole file as UTF-8 text (a BOM is not expected); nothing when it cannot be read.
  virtual std::optional<std::string> ReadText(const std::string &path) = 0;
  // Creates the file anew with exactly this text (UTF-8, no BOM).
  virtual bool WriteText(const std::string &path, const std::string &text) = 0;
  // Opens the file with its associated application, brought to the front.
  virtual void OpenWithApp(const std::string &path) = 0;
};

}  // namespace quorvel
