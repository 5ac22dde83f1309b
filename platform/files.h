// File seam over the game directory. Every call reports failure as the
// operating system's error number (0 for success) and never throws, so the
// caller decides whether a failure is guarded or fatal.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mossgate {

// What follows a file's name in the name of the copy Replace writes first.
inline constexpr std::string_view kCopyMark = ".new-";

// What a look at a file tells without reading it: two stamps of one name
// that differ mean the file changed between the looks. Equal stamps prove
// nothing unless the earlier one is settled: file times are only as fine as
// the system's clock tick, and a file replaced may get the number of one
// gone before, so a change within a tick of the earlier look could leave
// the stamp as it was.
struct FileStamp {
  uint64_t device = 0, inode = 0, size = 0;
  int64_t modified_ns = 0, changed_ns = 0;
  // The file had last changed well before the look: any later change
  // shows in its times.
  bool settled = false;

  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified_ns == o.modified_ns &&
           changed_ns == o.changed_ns;
  }
};

// Every call is pure virtual, so that a wrapper forwards each one or does
// not compile; an error number is never dropped without a word.
class Files {
 public:
  virtual ~Files() = default;
  // Reads the whole file into out, reusing its storage. ENOENT when it does
  // not exist; out is untouched when the file cannot be opened and empty
  // after any other failure.
  [[nodiscard]] virtual int Read(const std::string& name, std::string& out) = 0;
  // The file's stamp, and up to size bytes of it at offset into out (fewer
  // at its end), both from the same file. A look may be answered from an
  // opening kept since an earlier look. ENOSYS where there are no stamps.
  [[nodiscard]] virtual int Peek(const std::string& name, FileStamp& stamp, size_t offset, size_t size,
                                 std::string& out) = 0;
  // As Peek, from an opening of the file made now, even where a look may
  // be answered from an earlier one: on a network file system only an
  // opening is sure to see what another machine stored.
  [[nodiscard]] virtual int PeekOpened(const std::string& name, FileStamp& stamp, size_t offset, size_t size,
                                       std::string& out) = 0;
  // Write, Replace and Append fail with ELOOP where a symbolic link stands
  // in the file's place, and write nothing through it.
  // Replaces the file as a whole: a crash at any moment leaves either the
  // old content or the new one (and perhaps the new one's copy, named NAME
  // followed by kCopyMark, beside it: RemoveLeftoverCopies).
  [[nodiscard]] virtual int Replace(const std::string& name, std::string_view data) = 0;
  // Creates or truncates the file and writes data (for files that other
  // programs read, where a partial write is acceptable).
  [[nodiscard]] virtual int Write(const std::string& name, std::string_view data) = 0;
  // Appends data, creating the file when it does not exist.
  [[nodiscard]] virtual int Append(const std::string& name, std::string_view data) = 0;
  [[nodiscard]] virtual int Remove(const std::string& name) = 0;
  // Renames over an existing target in one step.
  [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Exists(const std::string& name) = 0;
  // Whether the name is a symbolic link (which no write follows).
  virtual bool IsLink(const std::string& name) = 0;
  // The names in a directory: dir is "" for the working directory or a
  // path ending in "/". Empty when it cannot be read.
  virtual std::vector<std::string> List(const std::string& dir) = 0;
  // Creates a directory; EEXIST when something of that name is there.
  [[nodiscard]] virtual int MakeDirectory(const std::string& path) = 0;
};

// The copies that a crash in the middle of Replace left beside the named
// files (paths, each relative to the working directory or absolute).
inline std::vector<std::string> FindLeftoverCopies(Files& files, const std::vector<std::string>& paths) {
  std::vector<std::string> found;
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string_view name = std::string_view(path).substr(dir.size());
    for (const std::string& entry : files.List(dir)) {
      if (entry.size() > name.size() + kCopyMark.size() && entry.compare(0, name.size(), name) == 0 &&
          entry.compare(name.size(), kCopyMark.size(), kCopyMark) == 0) {
        found.push_back(dir + entry);
      }
    }
  }
  return found;
}

// Removes them. Call with the files to oneself (the game lock held): every
// replace of them is made under the lock, so any copy then is left over.
inline void RemoveLeftoverCopies(Files& files, const std::vector<std::string>& paths) {
  for (const std::string& copy : FindLeftoverCopies(files, paths)) (void)files.Remove(copy);
}

}  // namespace mossgate
