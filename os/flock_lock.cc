#include "os/flock_lock.h"

#include <fcntl.h>
#include <sys/file.h>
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

}  // namespace mossgate
