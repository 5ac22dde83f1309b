// The file seam over the working directory. Names are paths relative to it
// (or absolute). Errors come back as errno values, never as exceptions.
#pragma once

#include <sys/stat.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace mossgate {

// How long after its last change a file's stamp is settled: well past a
// clock tick, and past the small differences between the clocks of a
// file server and its clients.
constexpr int64_t kSettledNs = 1000000000;
// The stamp of a file of these attributes, looked at at now.
FileStamp StampOf(const struct stat& st, const timespec& now);

class PosixFiles : public Files {
 public:
  PosixFiles() = default;
  PosixFiles(const PosixFiles&) = delete;
  PosixFiles& operator=(const PosixFiles&) = delete;
  ~PosixFiles() override;

  int Read(const std::string& name, std::string& out) override;
  // A file whose bytes were looked at is kept open, so that a look again
  // is a stat of the name and a read from the open file when the name
  // still leads to it. Held open, its inode number cannot pass to a file
  // that replaces it, so a replacement always shows in the stamp. A look
  // for the stamp alone is a stat.
  int Peek(const std::string& name, FileStamp& stamp, size_t offset, size_t size, std::string& out) override;
  int PeekOpened(const std::string& name, FileStamp& stamp, size_t offset, size_t size,
                 std::string& out) override;
  // Writes a temporary file beside the target, syncs it, renames it over
  // the target and syncs the directory. On any failure the temporary file
  // is removed and the target keeps its old content. Write, Append and
  // Replace never follow a symbolic link in the target's place: ELOOP.
  int Replace(const std::string& name, std::string_view data) override;
  int Write(const std::string& name, std::string_view data) override;
  // On a failure part way the file is cut back to its old length.
  int Append(const std::string& name, std::string_view data) override;
  int Remove(const std::string& name) override;
  int Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& name) override;
  bool IsLink(const std::string& name) override;
  // The names in dir ("" for the working directory, else a path ending in
  // "/"), sorted, without "." and ".."; empty when it cannot be read.
  std::vector<std::string> List(const std::string& dir) override;
  int MakeDirectory(const std::string& path) override;

 private:
  struct Held {
    std::string name;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  };
  // The files looked at, a few at most, the first looked at first to go.
  std::vector<Held> held_;
  void DropHeld(std::vector<Held>::iterator held);
  // Opens the file, looks and keeps it open.
  int PeekAnew(const std::string& name, FileStamp& stamp, size_t offset, size_t size, std::string& out);
  int ReadHeld(const Held& held, size_t offset, size_t size, std::string& out);
};

}  // namespace mossgate
