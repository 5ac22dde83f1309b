#include "os/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace mossgate {

namespace {

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Every file the door writes is opened without following a symbolic link
// in its place: a link planted in the game folder (the door may run as
// root) must not lead a write anywhere else. ELOOP names such a link.
constexpr int kWriteFlags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW;

// Writes data to a file opened with flags, then closes it; the first error.
int WriteFile(const std::string& name, int flags, std::string_view data) {
  int fd = ::open(name.c_str(), flags | kWriteFlags, 0666);
  if (fd < 0) return errno;
  int err = WriteAll(fd, data);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

std::string DirectoryOf(const std::string& name) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

int SyncDirectory(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  // Some file systems cannot sync a directory; the rename stands anyway.
  if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
  ::close(fd);
  return err;
}

timespec Now() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

}  // namespace

FileStamp StampOf(const struct stat& st, const timespec& now) {
  auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.modified_ns = ns(st.st_mtim);
  stamp.changed_ns = ns(st.st_ctim);
  // A clock tick is at most 10 ms; a file whose times lie in the future
  // (a clock set back, another machine's) is never settled.
  int64_t since = ns(now) - std::max(stamp.modified_ns, stamp.changed_ns);
  stamp.settled = since > kSettledNs;
  return stamp;
}

int PosixFiles::Read(const std::string& name, std::string& out) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  out.clear();
  // Straight into out, as much as the file holds now: one read for a file
  // of a known size. What is added meanwhile is left to the next reader.
  struct stat st {};
  size_t known = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0;
  int err = 0;
  size_t used = 0;
  for (;;) {
    if (known != 0 && used == known) break;
    if (out.size() == used) out.resize(known != 0 ? known : std::max<size_t>(4096, used * 2));
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  ::close(fd);
  out.resize(err == 0 ? used : 0);
  return err;
}

PosixFiles::~PosixFiles() {
  for (const Held& h : held_) ::close(h.fd);
}

void PosixFiles::DropHeld(std::vector<Held>::iterator held) {
  ::close(held->fd);
  held_.erase(held);
}

int PosixFiles::Peek(const std::string& name, FileStamp& stamp, size_t offset, size_t size,
                     std::string& out) {
  out.clear();
  struct stat st {};
  if (size == 0) {
    // The stamp alone: a stat of the name.
    if (::stat(name.c_str(), &st) != 0) return errno;
    stamp = StampOf(st, Now());
    return 0;
  }
  auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.name == name; });
  if (held == held_.end()) return PeekAnew(name, stamp, offset, size, out);
  if (::stat(name.c_str(), &st) != 0 || st.st_dev != held->device || st.st_ino != held->inode) {
    // Gone or replaced: the name leads elsewhere now.
    DropHeld(held);
    return PeekAnew(name, stamp, offset, size, out);
  }
  stamp = StampOf(st, Now());
  return ReadHeld(*held, offset, size, out);
}

int PosixFiles::PeekOpened(const std::string& name, FileStamp& stamp, size_t offset, size_t size,
                           std::string& out) {
  out.clear();
  auto held = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.name == name; });
  if (held != held_.end()) DropHeld(held);
  return PeekAnew(name, stamp, offset, size, out);
}

int PosixFiles::PeekAnew(const std::string& name, FileStamp& stamp, size_t offset, size_t size,
                         std::string& out) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return err;
  }
  stamp = StampOf(st, Now());
  // A handful: the game file is looked at again and again, anything else
  // seldom.
  constexpr size_t kHeldMax = 4;
  if (held_.size() == kHeldMax) DropHeld(held_.begin());
  held_.push_back({name, fd, st.st_dev, st.st_ino});
  return ReadHeld(held_.back(), offset, size, out);
}

int PosixFiles::ReadHeld(const Held& held, size_t offset, size_t size, std::string& out) {
  out.resize(size);
  ssize_t n = 0;
  while (size > 0 && (n = ::pread(held.fd, out.data(), size, static_cast<off_t>(offset))) < 0 &&
         errno == EINTR) {
  }
  int err = n < 0 ? errno : 0;
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return err;
}

int PosixFiles::Replace(const std::string& name, std::string_view data) {
  // A name of our own that no other writer uses; retried if it is taken.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = name + std::string(kCopyMark) + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), kWriteFlags | O_EXCL, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) return errno;
  }
  struct stat old {};
  bool there = ::lstat(name.c_str(), &old) == 0;
  if (there && S_ISLNK(old.st_mode)) {
    // Replaced, the link would go unseen; the sysop is told of it instead.
    ::close(fd);
    ::unlink(temp.c_str());
    return ELOOP;
  }
  if (there && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);

  int err = WriteAll(fd, data);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), name.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return err;
  }
  return SyncDirectory(DirectoryOf(name));
}

int PosixFiles::Write(const std::string& name, std::string_view data) {
  return WriteFile(name, O_TRUNC, data);
}

int PosixFiles::Append(const std::string& name, std::string_view data) {
  int fd = ::open(name.c_str(), kWriteFlags | O_APPEND, 0666);
  if (fd < 0) return errno;
  struct stat before {};
  bool sized = ::fstat(fd, &before) == 0;
  int err = WriteAll(fd, data);
  // A full disk part way: cut the file back, so that a record is whole or
  // absent and never shifts the ones after it.
  if (err != 0 && sized) (void)::ftruncate(fd, before.st_size);
  if (::close(fd) != 0 && err == 0) err = errno;
  return err;
}

int PosixFiles::Remove(const std::string& name) { return ::unlink(name.c_str()) == 0 ? 0 : errno; }

int PosixFiles::Rename(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool PosixFiles::IsLink(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool PosixFiles::Exists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

int PosixFiles::MakeDirectory(const std::string& path) {
  return ::mkdir(path.c_str(), 0755) == 0 ? 0 : errno;
}

std::vector<std::string> PosixFiles::List(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mossgate
