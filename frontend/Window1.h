// The update window's behaviour: update runs and their output, the package choice with its
// folder memory, the driver check and the task-bar progress. The desktop layer creates the
// controls and calls the handlers on the window's one user-interface thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Desktop.h"
#include "TaskBar.h"
#include "UpdateOutput.h"

namespace quorvel {

struct Window1Parts {
  IButton &Update_btn;
  IButton &Select_btn;
  ILabel &SelectPath_lbl;
  IProgressBar &ProgressBar1;
  ITextArea &TextArea1;
  IShell &CustomShell1;
  ITimer &PCAN_install_delay;
  IDialogs &dialogs;
  IFiles &files;
  std::function<std::unique_ptr<TaskBar>()> makeTaskBar;
};

class Window1 {
 public:
  static constexpr const char *kToolProgram = ".\\VUVArer\\VUVArer.exe";
  static constexpr const char *kToolDriver = ".\\VUVArer\\zelpeak2.dll";
  static constexpr const char *kMemoryFile = "Logs\\LastPath.txt";
  static constexpr const char *kDriverLibrary = "C:\\Windows\\SysWOW64\\CanApi2.dll";
  static constexpr const char *kFirstInstaller = ".\\pcan-usb\\Flash_Installer\\Setup.exe";
  static constexpr const char *kSecondInstaller = ".\\pcan-usb\\PeakOemDrv.exe";
  static constexpr const char *kFirstDocument = "Quorvel Resources\\RevedezUrizaveRarirezereda.pdf";
  static constexpr const char *kSecondDocument = "Quorvel Resources\\PEAKInstallInstructions.pdf";
  static constexpr const char *kInstallPrompt =
      "CAN Drivers are missing from you computer and will be installed now. If the installer does not "
      "automatically launch, start it by double clicking pcan-usb\\Flash_Installer\\Setup.exe and "
      "pcan-usb\\PeakOemDrv.exe within the Quorvel folder.";

  explicit Window1(const Window1Parts &parts);

  void Event_Open();
  void Event_Close();
  void Update_btn_Pressed();
  void CustomShell1_DataAvailable();
  void Select_btn_Pressed();
  void PCAN_install_delay_Action();

  bool dllInstallCheck();
  void OpenPDF(const std::string &relativePath);

  // The tool's argument text for a package.
  static std::string ToolArguments(const std::string &package);

  std::unique_ptr<TaskBar> mTaskBar;
  std::string UpdateFileName;
  double ProgressOffset = 0.0;
  bool RelocatedFile = false;

 private:
  void ApplyProgressKeywords(const std::string &chunk);
  void ReportTaskBar();
  bool Relocate(const std::string &chosen);
  // Full path of an installer, for the user to find it.
  std::string InstallerPath(const char *installer);

  Window1Parts m;
  ResultWatcher mResults;
};

}  // namespace quorvel
