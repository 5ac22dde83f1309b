// A fresh directory under /tmp for one test, removed with everything in it
// when the object goes away. Names are relative to the directory.
#pragma once

#include <string>

namespace mossgate::e2e {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& data) const;
  // The whole file; empty when it does not exist.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Copies the intro screens and the instructions that ship in game/.
  void InstallShippedTexts() const;

 private:
  std::string path_;
};

}  // namespace mossgate::e2e
