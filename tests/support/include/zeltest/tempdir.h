// A fresh temporary folder for a test, and small file helpers.
#pragma once

#include <filesystem>
#include <string>

namespace zeltest {

// A new, empty folder under the system's temporary folder, removed with everything in it when
// the object goes. MakeCurrent() makes it the process's current folder until then.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::filesystem::path &Path() const { return path_; }
  // The path of a name inside the folder.
  std::string File(const std::string &name) const;
  void Write(const std::string &name, const std::string &bytes) const;
  std::string Read(const std::string &name) const;

  void MakeCurrent();

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;  // the current folder before MakeCurrent, else empty
};

void WriteBytes(const std::filesystem::path &path, const std::string &bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path &path);
// The number of entries in a folder.
int CountEntries(const std::filesystem::path &folder);

}  // namespace zeltest
