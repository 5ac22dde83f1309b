#include "os/flock_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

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
  // the game locked after the door has ended.
  int fd = open(path_.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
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

int FlockLock::Lock(int wait_ms) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  long pause_us = 100;
  for (;;) {
    int err = TryLock();
    if (err != EWOULDBLOCK) return err;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long waited_ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited_ms >= wait_ms) return ETIMEDOUT;
    timespec pause{0, pause_us * 1000};
    nanosleep(&pause, nullptr);
    if (pause_us < 4000) pause_us *= 2;
  }
}

int PosixProcesses::Self() { return static_cast<int>(getpid()); }

bool PosixProcesses::Running(int id) {
  if (id <= 0) return false;
  return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace mossgate
