#include "os/flock_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <string>

namespace mossgate {

FlockLock::~FlockLock() {
  if (fd_ >= 0) close(fd_);
}

void FlockLock::Unlock() {
  // Closing the descriptor drops the lock.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int FlockLock::TryLock() {
  if (fd_ >= 0) return 0;
  // Close-on-exec: a program started from the sysop's shell must not keep
  // the game locked after the door has ended. A link in the lock file's
  // place is not followed (ELOOP): the door creates no file through it.
  int fd = open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    int err = errno == EAGAIN ? EWOULDBLOCK : errno;
    close(fd);
    return err;
  }
  fd_ = fd;
  return 0;
}

namespace {

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The nodes that wait for the lock hold the game folder itself shared
// (flock on the directory, so no file more): while any waits, a node that
// comes for the lock does not take it past them but waits its turn among
// them, and one that has just let it go cannot take it straight back.
class WaitingRoom {
 public:
  explicit WaitingRoom(const std::string& dir) : fd_(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~WaitingRoom() {
    if (fd_ >= 0) close(fd_);
  }
  WaitingRoom(const WaitingRoom&) = delete;
  WaitingRoom& operator=(const WaitingRoom&) = delete;

  bool Occupied() {
    if (fd_ < 0) return false;
    if (Flock(LOCK_EX | LOCK_NB) != 0) return true;
    Flock(LOCK_UN);
    return false;
  }
  // Fails only for the moment another node looks whether the room is
  // empty; the waiter tries again at its next round.
  bool Enter() { return fd_ < 0 || Flock(LOCK_SH | LOCK_NB) == 0; }

 private:
  int Flock(int op) {
    while (flock(fd_, op) != 0) {
      if (errno != EINTR) return errno;
    }
    return 0;
  }
  int fd_;
};

}  // namespace

int FlockLock::Lock(int wait_ms) {
  if (fd_ >= 0) return 0;
  WaitingRoom room(DirectoryOf(path_));
  if (!room.Occupied()) {
    int err = TryLock();
    if (err != EWOULDBLOCK) return err;
  }
  bool inside = room.Enter();
  int fd = open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return errno;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  // Every waiter sleeps for a time drawn afresh each round from the same
  // span, so that none has better chances the longer it waits or the
  // sooner it came.
  std::minstd_rand draw(static_cast<uint32_t>(start.tv_nsec) ^ static_cast<uint32_t>(getpid()));
  std::uniform_int_distribution<long> pause_us(kMinPauseUs, kMaxPauseUs);
  // A node that joins the waiters tries only after a pause, as they do.
  for (;;) {
    timespec pause{0, pause_us(draw) * 1000};
    nanosleep(&pause, nullptr);
    if (!inside) inside = room.Enter();
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return 0;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      int err = errno;
      close(fd);
      return err;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long waited_ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited_ms >= wait_ms) {
      close(fd);
      return ETIMEDOUT;
    }
  }
}

int PosixProcesses::Self() { return static_cast<int>(getpid()); }

namespace {
std::string ReadProcFile(const std::string& path);
}  // namespace

bool PosixProcesses::Running(int id) {
  if (id <= 0) return false;
  if (kill(static_cast<pid_t>(id), 0) != 0 && errno != EPERM) return false;
  // A zombie has ended: only its parent has not reaped it yet. The state
  // is the field after the command name, which ends at the last ')'.
  std::string stat = ReadProcFile(proc_ + "/" + std::to_string(id) + "/stat");
  size_t name_end = stat.rfind(')');
  return !(name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] == 'Z');
}

namespace {

// A short file of /proc whole, or "" when it cannot be read.
std::string ReadProcFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  std::string data;
  char buf[512];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) data.clear();
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

bool AllOf(const std::string& word, const char* allowed) {
  return !word.empty() && word.find_first_not_of(allowed) == std::string::npos;
}

}  // namespace

bool PosixProcesses::SameProgram(int id) {
  if (id <= 0) return false;
  auto link = [&](const std::string& of) {
    char buf[4096];
    ssize_t n = readlink((proc_ + "/" + of + "/exe").c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  };
  std::string mine = link("self"), theirs = link(std::to_string(id));
  if (!mine.empty() && !theirs.empty()) return mine == theirs;
  std::string my_name = ReadProcFile(proc_ + "/self/comm"),
              their_name = ReadProcFile(proc_ + "/" + std::to_string(id) + "/comm");
  if (my_name.empty() || their_name.empty()) return true;
  return my_name == their_name;
}

std::string PosixProcesses::Identity(int id) {
  if (id <= 0) return "";
  std::string boot = ReadProcFile(proc_ + "/sys/kernel/random/boot_id");
  while (!boot.empty() && (boot.back() == '\n' || boot.back() == ' ')) boot.pop_back();
  if (!AllOf(boot, "0123456789abcdef-")) return "";
  // The command name in parentheses may hold blanks and parentheses of
  // its own; the fields after the last ')' start with the third, the
  // state, and the start time is the 22nd.
  std::string stat = ReadProcFile(proc_ + "/" + std::to_string(id) + "/stat");
  size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return "";
  // Split by hand: a string stream would page in the library's stream
  // and locale code, some 500 KB of resident memory for one number.
  size_t at = name_end + 1;
  for (int i = 3; i <= 22; ++i) {
    at = stat.find_first_not_of(' ', at);
    if (at == std::string::npos) return "";
    size_t end = std::min(stat.find_first_of(" \n", at), stat.size());
    if (i == 22) {
      std::string field = stat.substr(at, end - at);
      return !field.empty() && AllOf(field, "0123456789") ? field + "@" + boot : "";
    }
    at = end;
  }
  return "";
}

}  // namespace mossgate
