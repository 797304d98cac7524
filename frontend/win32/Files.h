// Special folders and file operations of the Win32 desktop layer.
#pragma once

#include "Desktop.h"

namespace quorvel::win {

// The Win32 implementation of IFiles. MainWindow owns one as a member and hands it by reference to
// Window1 through Window1Parts, so it must outlive the Window1 object.
class Files : public IFiles {
 public:
  std::string WorkingDirectory() override;
  std::string ApplicationsFolder() override;
  std::string DocumentsFolder() override;
  std::string AppDataFolder() override;
  bool Exists(const std::string &path) override;
  bool FileExists(const std::string &path) override;
  bool CreateFolder(const std::string &path) override;
  CopyResult CopyInto(const std::string &file, const std::string &folder) override;
  bool Delete(const std::string &path) override;
  std::optional<std::string> ReadText(const std::string &path) override;
  bool WriteText(const std::string &path, const std::string &text) override;
  void OpenWithApp(const std::string &path) override;
};

}  // namespace quorvel::win
