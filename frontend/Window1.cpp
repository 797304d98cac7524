#include "Window1.h"

#include <cmath>

#include "PathText.h"

namespace quorvel {

Window1::Window1(const Window1Parts &parts) : m(parts) {}

std::string Window1::ToolArguments(const std::string &package) {
  // Quoted, so that a file name cannot add options of its own to the tool's command line.
  return "-p " + QuoteArgument(package) + " -i " + kToolDriver;
}

void Window1::Event_Open() {
  if (m.makeTaskBar) {
    mTaskBar = m.makeTaskBar();
  }
  // PEAK driver check.
  const std::string programs = JoinPath(m.files.ApplicationsFolder(), "PCAN");
  if (m.files.Exists(programs)) {
    return;
  }
  const std::string other =
      ContainsNoCase(programs, "x86") ? "C:\\Program Files\\PCAN" : "C:\\Program Files (x86)\\PCAN";
  bool found = false;
  if (m.files.Exists(other)) {
    found = dllInstallCheck();
  }
  if (!found) {
    m.PCAN_install_delay.FireOnce();
  }
}

bool Window1::dllInstallCheck() { return m.files.FileExists(kDriverLibrary); }

void Window1::PCAN_install_delay_Action() {
  if (!m.dialogs.ShowCautionOk(kInstallPrompt)) {
    return;
  }
  // The installers need administrator rights: they are started as the shell does, so that
  // Windows asks for them. One that cannot be started is named, so that the user can start
  // it by hand.
  std::string failed;
  for (const char *installer : {kFirstInstaller, kSecondInstaller}) {
    if (!m.CustomShell1.Launch(installer)) {
      failed += (failed.empty() ? "" : "\n") + std::string("Could not start ") + InstallerPath(installer);
    }
  }
  if (!failed.empty()) {
    m.dialogs.ShowMessage(failed);
  }
  OpenPDF(kFirstDocument);
  OpenPDF(kSecondDocument);
}

std::string Window1::InstallerPath(const char *installer) {
  const std::string relative = installer;
  return JoinPath(m.files.WorkingDirectory(), relative.compare(0, 2, ".\\") == 0 ? relative.substr(2) : relative);
}

void Window1::OpenPDF(const std::string &relativePath) {
  const std::string path = JoinPath(m.files.WorkingDirectory(), relativePath);
  if (m.files.Exists(path)) {
    m.files.OpenWithApp(path);
  }
}

void Window1::Update_btn_Pressed() {
  m.TextArea1.SetText("");
  mResults.StartRun();
  m.CustomShell1.Execute(kToolProgram, ToolArguments(UpdateFileName));
  m.ProgressBar1.SetValue(2);
  ReportTaskBar();
}

void Window1::ApplyProgressKeywords(const std::string &chunk) {
  IProgressBar &bar = m.ProgressBar1;
  if (const ByteCounts counts = ParseByteCounts(chunk); counts.found) {
    if (counts.total > 0 && counts.done > 0) {
      bar.SetValue(static_cast<double>(counts.done) / static_cast<double>(counts.total) * 200.0 + ProgressOffset);
      if (ProgressOffset > 0) {
        ProgressOffset -= 0.1;
      }
    } else {
      bar.SetValue(ProgressOffset);
    }
  } else if (ContainsNoCase(chunk, "open Hex")) {
    bar.SetValue(6);
    ProgressOffset = bar.Value();
  } else if (ContainsNoCase(chunk, "Erasing sector")) {
    bar.SetValue(bar.Value() + 2);
    ProgressOffset = bar.Value();
  }
}

void Window1::CustomShell1_DataAvailable() {
  const std::string chunk = m.CustomShell1.ReadAll();
  m.TextArea1.AppendText(chunk);
  ApplyProgressKeywords(chunk);
  // The results are looked for in every chunk, after its progress: a chunk that also carries
  // byte counts, or a keyword that the pipe cut in two, must not hide how the run ended.
  const ResultWatcher::Found found = mResults.Feed(chunk);
  if (found.failed) {
    m.ProgressBar1.SetValue(0);
    m.dialogs.ShowMessage("Update Failed");
  }
  if (found.succeeded) {
    m.ProgressBar1.SetValue(m.ProgressBar1.Maximum());
    if (m.dialogs.ShowCautionOk("Controller Successfully Updated")) {
      m.ProgressBar1.SetValue(0);
    }
  }
  // The task bar follows once the result box is closed, whatever the chunk held.
  ReportTaskBar();
}

void Window1::ReportTaskBar() {
  if (mTaskBar) {
    mTaskBar->SetProgressValue(static_cast<std::int64_t>(std::trunc(m.ProgressBar1.Value())), m.ProgressBar1.Maximum());
  }
}

void Window1::Select_btn_Pressed() {
  IFiles &files = m.files;
  const std::string workDir = files.WorkingDirectory();
  const std::string memory = JoinPath(workDir, kMemoryFile);
  std::string initial = ParentFolder(workDir);
  if (files.Exists(memory)) {
    std::string candidate = files.DocumentsFolder();
    if (std::optional<std::string> text = files.ReadText(memory)) {
      candidate = *text;
    }
    if (IsValidNativePath(candidate)) {
      initial = candidate;
    }
  } else {
    const std::string logs = JoinPath(workDir, "Logs");
    if (!files.Exists(logs)) {
      files.CreateFolder(logs);
    }
  }

  OpenFileSettings settings;
  settings.title = "Select File";
  settings.prompt = "Select An Update File";
  settings.actionCaption = "Select Update File";
  settings.cancelCaption = "Cancel";
  settings.filterName = "zafe_sup";
  settings.filterExtension = "zafe_sup";
  settings.initialFolder = initial;
  const std::optional<std::string> chosen = m.dialogs.ChooseFile(settings);

  m.Update_btn.SetEnabled(false);
  m.SelectPath_lbl.SetVisible(false);
  if (!chosen) {
    UpdateFileName.clear();
    RelocatedFile = false;
    return;
  }
  UpdateFileName = *chosen;
  RelocatedFile = false;
  m.SelectPath_lbl.SetText(UpdateFileName);
  m.SelectPath_lbl.SetVisible(true);
  m.Update_btn.SetEnabled(true);

  if (UpdateFileName.find(' ') != std::string::npos && !Relocate(*chosen)) {
    return;
  }
  files.WriteText(memory, ParentFolder(*chosen));
}

bool Window1::Relocate(const std::string &chosen) {
  IFiles &files = m.files;
  const std::string appData = files.AppDataFolder();
  const std::string copy = JoinPath(appData, FileNameOf(chosen));
  if (copy.size() == chosen.size() && FindNoCase(copy, chosen) == 0) {
    return true;  // already there: no copy of our own, and nothing to delete (it is the package)
  }
  CopyResult result = files.CopyInto(chosen, appData);
  // An older copy of the same name is replaced; any other failure is reported.
  if (result == CopyResult::TargetExists && files.Delete(copy)) {
    result = files.CopyInto(chosen, appData);
  }
  if (result != CopyResult::Ok) {
    m.dialogs.ShowMessage("Could not copy " + chosen + " to " + appData);
    return false;
  }
  RelocatedFile = true;
  UpdateFileName = copy;
  return true;
}

void Window1::Event_Close() {
  if (!RelocatedFile) {
    return;
  }
  if (!m.files.Delete(UpdateFileName)) {
    m.dialogs.ShowMessage("Could not delete " + UpdateFileName);
  }
}

}  // namespace quorvel
