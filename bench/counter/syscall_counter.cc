// Counts a program's calls of the system calls that move and wait for a
// line's bytes, for the benchmarks: loaded with LD_PRELOAD, it passes every
// call on to the C library and adds one to its count in the file named by
// MOSSGATE_COUNT_FILE.
#include "bench/counter/syscall_counter.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <stdarg.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

using mossgate::bench::SyscallCounts;

namespace {

// Stays null when the variable is unset or the file cannot be opened or mapped; the wrappers then
// still pass calls on, uncounted.
SyscallCounts* g_counts = nullptr;

// Runs as the library is loaded, normally before main. Calls made earlier than this are not
// counted.
__attribute__((constructor)) void MapCounts() {
  const char* path = getenv(mossgate::bench::kCountFileVariable);
  if (path == nullptr) return;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  // MAP_SHARED makes the additions visible to whoever else maps the file. The file must already
  // exist and hold a whole SyscallCounts: it is opened without O_CREAT, and nothing here sets its
  // size.
  void* p = mmap(nullptr, sizeof(SyscallCounts), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping outlives the descriptor, so the program does not carry an extra open file.
  close(fd);
  if (p != MAP_FAILED) g_counts = static_cast<SyscallCounts*>(p);
}

// The member pointer picks the counter. The addition is atomic because threads, and children
// forked with the mapping, may add at once; relaxed order is enough, as no other data depends on a
// count.
void Count(std::atomic<uint64_t> SyscallCounts::*which) {
  if (g_counts) (g_counts->*which).fetch_add(1, std::memory_order_relaxed);
}

// RTLD_NEXT looks past this library for the next definition of the name; calling the name directly
// would come back to the wrapper and recurse without end. The cast is unchecked, so F must match
// the real signature.
template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// The lookup runs once, at the first call, and later calls reuse the pointer. Counting comes
// before the call, so calls that fail or block are included, and errno is left as the real
// function set it.
ssize_t write(int fd, const void* buf, size_t n) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  Count(&SyscallCounts::writes);
  return next(fd, buf, n);
}

// One call adds one, however many buffers it carries.
ssize_t writev(int fd, const iovec* iov, int cnt) {
  static auto next = Next<ssize_t (*)(int, const iovec*, int)>("writev");
  Count(&SyscallCounts::writes);
  return next(fd, iov, cnt);
}

ssize_t send(int fd, const void* buf, size_t n, int flags) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, int)>("send");
  Count(&SyscallCounts::writes);
  return next(fd, buf, n, flags);
}

ssize_t sendto(int fd, const void* buf, size_t n, int flags, const sockaddr* to, socklen_t len) {
  static auto next = Next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
  Count(&SyscallCounts::writes);
  return next(fd, buf, n, flags, to, len);
}

ssize_t sendmsg(int fd, const msghdr* msg, int flags) {
  static auto next = Next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
  Count(&SyscallCounts::writes);
  return next(fd, msg, flags);
}

ssize_t read(int fd, void* buf, size_t n) {
  static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  Count(&SyscallCounts::reads);
  return next(fd, buf, n);
}

ssize_t readv(int fd, const iovec* iov, int cnt) {
  static auto next = Next<ssize_t (*)(int, const iovec*, int)>("readv");
  Count(&SyscallCounts::reads);
  return next(fd, iov, cnt);
}

ssize_t pread(int fd, void* buf, size_t n, off_t at) {
  static auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  Count(&SyscallCounts::reads);
  return next(fd, buf, n, at);
}

// A separate symbol from pread: without its own wrapper, calls by this name would go uncounted.
ssize_t pread64(int fd, void* buf, size_t n, off64_t at) {
  static auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  Count(&SyscallCounts::reads);
  return next(fd, buf, n, at);
}

ssize_t recv(int fd, void* buf, size_t n, int flags) {
  static auto next = Next<ssize_t (*)(int, void*, size_t, int)>("recv");
  Count(&SyscallCounts::reads);
  return next(fd, buf, n, flags);
}

ssize_t recvfrom(int fd, void* buf, size_t n, int flags, sockaddr* from, socklen_t* len) {
  static auto next = Next<ssize_t (*)(int, void*, size_t, int, sockaddr*, socklen_t*)>("recvfrom");
  Count(&SyscallCounts::reads);
  return next(fd, buf, n, flags, from, len);
}

ssize_t recvmsg(int fd, msghdr* msg, int flags) {
  static auto next = Next<ssize_t (*)(int, msghdr*, int)>("recvmsg");
  Count(&SyscallCounts::reads);
  return next(fd, msg, flags);
}

// A poll that returns at once counts the same as one that sleeps; the time spent waiting is not
// recorded.
int poll(pollfd* fds, nfds_t n, int timeout) {
  static auto next = Next<int (*)(pollfd*, nfds_t, int)>("poll");
  Count(&SyscallCounts::polls);
  return next(fds, n, timeout);
}

int ppoll(pollfd* fds, nfds_t n, const timespec* timeout, const sigset_t* mask) {
  static auto next = Next<int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*)>("ppoll");
  Count(&SyscallCounts::polls);
  return next(fds, n, timeout, mask);
}

int select(int n, fd_set* r, fd_set* w, fd_set* e, timeval* timeout) {
  static auto next = Next<int (*)(int, fd_set*, fd_set*, fd_set*, timeval*)>("select");
  Count(&SyscallCounts::polls);
  return next(n, r, w, e, timeout);
}

int pselect(int n, fd_set* r, fd_set* w, fd_set* e, const timespec* timeout, const sigset_t* mask) {
  static auto next =
      Next<int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*)>("pselect");
  Count(&SyscallCounts::polls);
  return next(n, r, w, e, timeout, mask);
}

// Adds one per wait, not per event: a call that returns ten events still counts once.
int epoll_wait(int ep, epoll_event* events, int max, int timeout) {
  static auto next = Next<int (*)(int, epoll_event*, int, int)>("epoll_wait");
  Count(&SyscallCounts::polls);
  return next(ep, events, max, timeout);
}

int epoll_pwait(int ep, epoll_event* events, int max, int timeout, const sigset_t* mask) {
  static auto next = Next<int (*)(int, epoll_event*, int, int, const sigset_t*)>("epoll_pwait");
  Count(&SyscallCounts::polls);
  return next(ep, events, max, timeout, mask);
}

// The request decides what the third argument means, so it is carried through as one pointer-sized
// value and never looked at.
int ioctl(int fd, unsigned long request, ...) {
  static auto next = Next<int (*)(int, unsigned long, void*)>("ioctl");
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  Count(&SyscallCounts::ioctls);
  return next(fd, request, arg);
}

}  // extern "C"
