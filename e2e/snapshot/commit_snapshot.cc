// Keeps the game files as every commit of a shared-play door leaves them,
// for the kill test: loaded with LD_PRELOAD into the door, it copies
// MOSSGATE.DAT, MOSSGATE.CLK and MOSSGATE.MSG into the folder named by
// MOSSGATE_SNAPSHOT_DIR (as 1.DAT, 1.CLK, 1.MSG, 2.DAT, ...) each time the
// door lets the game lock go, while it still holds it: so every copy is
// the state of one whole commit. A file that is missing is not copied.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int g_lock_fd = -1;
int g_commits = 0;
bool g_copying = false;

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool IsTheGameLock(int fd) {
  char link[4096];
  std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
  if (n <= 0) return false;
  link[n] = '\0';
  const char* name = "/MOSSGATE.LCK";
  size_t len = std::strlen(name);
  return static_cast<size_t>(n) >= len && std::strcmp(link + n - len, name) == 0;
}

void Copy(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  char buf[65536];
  ssize_t n;
  while (out >= 0 && (n = read(in, buf, sizeof buf)) > 0) {
    if (write(out, buf, static_cast<size_t>(n)) != n) break;
  }
  if (out >= 0) close(out);
  close(in);
}

void Snapshot() {
  const char* dir = std::getenv("MOSSGATE_SNAPSHOT_DIR");
  if (dir == nullptr) return;
  std::string base = std::string(dir) + "/" + std::to_string(++g_commits);
  for (const char* ext : {"DAT", "CLK", "MSG"}) Copy(std::string("MOSSGATE.") + ext, base + "." + ext);
}

}  // namespace

extern "C" {

int flock(int fd, int operation) {
  static auto next = Next<int (*)(int, int)>("flock");
  int result = next(fd, operation);
  if (result == 0 && (operation & LOCK_EX) != 0 && !g_copying && IsTheGameLock(fd)) g_lock_fd = fd;
  return result;
}

int close(int fd) {
  static auto next = Next<int (*)(int)>("close");
  if (fd == g_lock_fd && fd >= 0 && !g_copying) {
    g_copying = true;
    Snapshot();
    g_copying = false;
    g_lock_fd = -1;
  }
  return next(fd);
}

}  // extern "C"
