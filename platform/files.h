// File seam over the game directory. Every call reports failure as the
// operating system's error number (0 for success) and never throws, so the
// caller decides whether a failure is guarded or fatal.
#pragma once

#include <cerrno>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

// What follows a file's name in the name of the copy Replace writes first.
inline constexpr std::string_view kCopyMark = ".new-";

class Files {
 public:
  virtual ~Files() = default;
  // Reads the whole file into out. ENOENT when it does not exist.
  virtual int Read(const std::string& name, std::string& out) = 0;
  // Replaces the file as a whole: a crash at any moment leaves either the
  // old content or the new one (and perhaps the new one's copy, named NAME
  // followed by kCopyMark, beside it: RemoveLeftoverCopies).
  virtual int Replace(const std::string& name, std::string_view data) = 0;
  // Creates or truncates the file and writes data (for files that other
  // programs read, where a partial write is acceptable).
  virtual int Write(const std::string& name, std::string_view data) = 0;
  // Appends data, creating the file when it does not exist.
  virtual int Append(const std::string& name, std::string_view data) = 0;
  virtual int Remove(const std::string& name) = 0;
  // Renames over an existing target in one step.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Exists(const std::string& name) = 0;
  // The names in a directory: dir is "" for the working directory or a
  // path ending in "/". Empty when it cannot be read.
  virtual std::vector<std::string> List(const std::string& dir) {
    (void)dir;
    return {};
  }
  // Creates a directory; EEXIST when something of that name is there.
  virtual int MakeDirectory(const std::string& path) {
    (void)path;
    return ENOSYS;
  }
};

// Removes the copies that a crash in the middle of Replace left beside the
// named files. Call with the files to oneself (the game lock held).
inline void RemoveLeftoverCopies(Files& files, std::initializer_list<std::string_view> names) {
  for (const std::string& entry : files.List("")) {
    for (std::string_view name : names) {
      if (entry.size() > name.size() + kCopyMark.size() && entry.compare(0, name.size(), name) == 0 &&
          entry.compare(name.size(), kCopyMark.size(), kCopyMark) == 0) {
        files.Remove(entry);
      }
    }
  }
}

}  // namespace mossgate
